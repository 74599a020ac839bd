#pragma once

#include <QImage>
#include <QList>

// Level 0 (the image as ARGB32) and every smaller level down to 1 x 1, each half the size of
// the one before (rounded down, at least 1). Levels are box-filtered from the previous level in
// linear light with colour weighted by alpha, so dark fringes and darkening never creep in.
QList<QImage> mipChain(const QImage& image);
