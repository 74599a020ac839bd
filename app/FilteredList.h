#pragma once

#include <QString>

class QBoxLayout;
class QLineEdit;
class QListWidget;

// A filter line above a list: typing hides every row whose text does not contain the
// filter text, ignoring case. Used by the window's panes and by the list chooser dialog.
struct FilteredList {
    QLineEdit* filter = nullptr;
    QListWidget* list = nullptr;
};

// Creates the pair, adds both to layout and connects the filter.
FilteredList addFilteredList(QBoxLayout* layout, const QString& placeholder);

// Hides the rows not matching text and deselects them; a hidden current row leaves nothing
// selected.
void applyFilter(QListWidget* list, const QString& text);

// Applies text to a refilled list; returns row, or -1 when the filter hides it.
int keepFiltered(QListWidget* list, const QString& text, int row);
