#pragma once

#include "archive/ImgArchive.h"

#include <QString>

// Where a model's textures are: the dictionary with the model's base name and ".txd", in the
// same archive for an entry, in the same folder for a standalone file; names in any case.

// Index of the archive's dictionary for the model entry named modelEntryName; -1 when none.
qsizetype findModelDictionary(const ImgArchive& archive, const QString& modelEntryName);

// Path of the dictionary beside the model file at modelPath; empty when there is none.
QString findModelDictionaryFile(const QString& modelPath);
