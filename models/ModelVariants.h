#pragma once

#include "models/Model.h"

#include <QByteArray>
#include <QList>

inline constexpr int MaxModelVariants = 64;

// Every top-level clump of a DFF file in file order (at least one), with skin offsets
// absolute within the whole file.
QList<Model> readModelVariants(const QByteArray& bytes);
