/*
 * Builds the archive pane from top to bottom: title, filtered list, then two rows of buttons, and
 * returns pointers to the parts its users need.
 */
#include "app/ArchivePane.h"

#include "app/FilteredList.h"
#include "app/WidgetFactory.h"

#include <QBoxLayout>
#include <QLabel>
#include <QListWidget>

ArchivePane buildArchivePane()
{
    ArchivePane pane;
    QVBoxLayout* layout = nullptr;
    pane.archivePane = makeColumn(layout);
    pane.archivePane->hide();
    pane.archiveTitle = makeLabel(QStringLiteral("ARCHIVE"));
    layout->addWidget(pane.archiveTitle);
    const FilteredList lists = addFilteredList(layout, QStringLiteral("Filter files or extensions"));
    pane.archiveFilter = lists.filter;
    pane.archiveList = lists.list;
    pane.archiveList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Buttons are taken by position, so the indexes below must follow the order of the labels
    // here.
    const QList<QPushButton*> edits = addButtonRow(layout, {QStringLiteral("Add"), QStringLiteral("Replace")});
    pane.addButton = edits[0];
    pane.replaceButton = edits[1];
    const QList<QPushButton*> outs = addButtonRow(layout, {QStringLiteral("Extract"), QStringLiteral("Remove")});
    pane.extractButton = outs[0];
    pane.removeButton = outs[1];
    return pane;
}
