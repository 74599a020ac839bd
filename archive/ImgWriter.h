#pragma once

#include "archive/ImgArchive.h"
#include "renderware/Progress.h"

// Writes every entry of the archive, in its own layout, as a brand-new .img at path (and,
// for the Vice City layout, its companion .dir). Never overwrites a file; on failure
// removes what it created and rethrows. Reports the step "Writing entries" in bytes and
// stops between entries when cancelled (throwing Cancelled, with nothing left behind).
void writeImgArchive(const ImgArchive& archive, const QString& path, Progress& progress = noProgress());

inline const QString WritingEntriesStep = QStringLiteral("Writing entries");
