#pragma once

#include "archive/ImgArchive.h"

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QStringList>

class Dialogs;
class QLineEdit;
class QListWidget;
class QPushButton;

// The modal picker behind chooseFromList: a filtered list of names, row 0 current, and
// "Choose" (the default button) beside "Cancel". Searching keeps the first visible match
// current. Choosing (button, Enter or double click) accepts only while the current item
// exists and is not hidden by the filter.
class ListChooser : public QDialog {
public:
    ListChooser(QWidget* parent, const QStringList& names, const QString& title);

    // Accepts the dialog when an item is current and visible; otherwise does nothing.
    void choose();

    QLineEdit* filter = nullptr;
    QListWidget* list = nullptr;
    QPushButton* chooseButton = nullptr;
    QPushButton* cancelButton = nullptr;
};

// Lets the user pick one of names; the chosen row, or -1 when the dialog was closed.
// Throws "No matching entries" when names is empty.
int chooseFromList(Dialogs& dialogs, QWidget* parent, const QStringList& names, const QString& title);

struct ChosenEntry {
    QByteArray bytes; // empty when the user cancelled
    QString name;
};

// Lets the user pick an entry of archive whose lower-case suffix is suffix, and reads it.
ChosenEntry chooseArchiveEntry(Dialogs& dialogs, QWidget* parent, const ImgArchive& archive, const QString& suffix);
