#pragma once

#include "archive/ImgArchive.h"

// Writes every entry of the archive, in its own layout, as a brand-new .img at path (and,
// for the Vice City layout, its companion .dir). Never overwrites a file; on failure
// removes what it created and rethrows.
void writeImgArchive(const ImgArchive& archive, const QString& path);
