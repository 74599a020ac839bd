#pragma once

#include "models/Model.h"
#include "renderware/ChunkFraming.h"

#include <QByteArray>
#include <QList>

#include <optional>

// A whole DFF file: an optional UV Animation Dictionary, the clumps laid end to end (at least
// one), and whatever follows the last of them, kept as read.
struct ModelFile {
    std::optional<Chunk> uvAnimations;
    QList<Model> clumps;
    QByteArray trailing;
};

inline constexpr int MaxModelVariants = 64;

// Reads every top-level clump: the list ends where fewer than a chunk header's bytes remain or
// the next chunk is not a Clump; "Too many DFF variants" past MaxModelVariants.
ModelFile readModelFile(const QByteArray& bytes);
// The file's bytes from the value: an unedited file comes back byte for byte.
QByteArray writeModelFile(const ModelFile& file);
