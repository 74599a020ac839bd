#pragma once

#include "app/Dialogs.h"

#include <QString>

class MainWindow;
class QWidget;

// The "Save a copy" dialog with the single filter for ext (lower case, no dot); the chosen
// path, with "." + ext appended when it has another suffix, or empty when cancelled. existing
// says whether the dialog asks before an existing file is chosen. When it does, an appended
// name that is taken, which the dialog never saw, is asked about here; a Cancel there returns
// empty and says "Save cancelled".
QString askSaveCopyPath(MainWindow& window, const QString& suggested, const QString& ext,
                        ExistingFile existing = ExistingFile::DialogAsks);

// Whether a write may go to path after the save dialog returned chosen and asked about it
// itself: a path the dialog never saw (chosen with a suffix added) that exists gets one question.
bool mayReplaceUnasked(Dialogs& dialogs, QWidget* parent, const QString& chosen, const QString& path);

// The question before files are replaced: Yes or Cancel, Cancel the default; true for Yes.
bool confirmReplace(Dialogs& dialogs, QWidget* parent, const QString& title, const QString& text);
