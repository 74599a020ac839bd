#pragma once

#include <QImage>
#include <QString>

// Whether the file at path is a regular file that starts with a clump chunk, as a DFF does.
bool startsWithClump(const QString& path);

// The thumbnail of the DFF model at path: its first variant drawn by the scene renderer from the
// front three-quarter view on a transparent background, textured from NAME.txd beside it when
// that reads, cropped to the model and scaled so that its longer side is size pixels (at most
// MaxModelThumbnail). Throws std::runtime_error with the user's message when the model cannot be
// read or shows nothing.
QImage modelThumbnail(const QString& path, int size);

inline constexpr int MaxModelThumbnail = 1024;
