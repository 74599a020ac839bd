#pragma once

#include "app/Dialogs.h"

#include <QString>

class QWidget;

// The "Save a copy" dialog with the single filter for ext (lower case, no dot); the chosen
// path, with "." + ext appended when it has another suffix, or empty when cancelled. existing
// says whether the dialog asks before an existing file is chosen.
QString askSaveCopyPath(Dialogs& dialogs, QWidget* parent, const QString& suggested, const QString& ext,
                        ExistingFile existing = ExistingFile::DialogAsks);
