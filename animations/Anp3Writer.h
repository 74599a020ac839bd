#pragma once

#include "renderware/BlockList.h"

#include <QByteArray>

#include <optional>

// How the keys of an ANP3 package are written: each clip as it was read (clips that never were
// ANP3 compressed, as the game's own packages are), or every clip packed or as floats.
enum class Anp3Keys { AsRead, Compressed, Uncompressed };

// A package of ANPK clip blocks as an ANP3 file. A block still holding what it was read from
// an ANP3 record, with that record's compression, is written back byte for byte (a renamed one
// with its new name); the others are written from their clip, packed keys rounded to nearest.
// Every limit is checked before anything is built; nothing is returned on failure.
QByteArray writeAnp3(const BlockList& package, Anp3Keys keys);

// Whether a block read from an ANP3 package had packed keys; empty for any other block.
std::optional<bool> anp3Compressed(const AssetBlock& block);
