#pragma once

#include <QString>

class Dialogs;
class QWidget;

// The "Save a copy" dialog with the single filter for ext (lower case, no dot); the chosen
// path, with "." + ext appended when it has another suffix, or empty when cancelled.
QString askSaveCopyPath(Dialogs& dialogs, QWidget* parent, const QString& suggested, const QString& ext);
