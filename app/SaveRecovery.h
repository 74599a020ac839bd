#pragma once

#include <QString>

class Dialogs;
class QStatusBar;
class QWidget;

// Before an archive opens: removes the staging folders beside it that hold only an
// unfinished new copy (saying so in the status bar first), and when an interrupted save left
// the archive missing or incomplete, offers to put its previous version back; then offers to
// remove the folders nothing needs any more, showing their sizes. Returns what it
// said in the status bar, for the window to show again once the archive is on screen.
QString recoverInterruptedSaves(Dialogs& dialogs, QWidget* parent, QStatusBar* status, const QString& imgPath);
