#pragma once

#include "archive/ImgArchive.h"

// Saves the archive to target (its own path when empty) without ever writing into the
// files there: writes a complete archive into a staging folder beside the target, reads it
// back and compares every entry, swaps the files in by renames (undone in reverse order if
// one fails) and reloads the archive from the target. On failure the archive is unchanged.
void saveArchiveStaged(ImgArchive& archive, const QString& target = {});
