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
    auto* row1 = new QHBoxLayout;
    layout->addLayout(row1);
    pane.addButton = addButton(row1, QStringLiteral("Add"));
    pane.replaceButton = addButton(row1, QStringLiteral("Replace"));
    auto* row2 = new QHBoxLayout;
    layout->addLayout(row2);
    pane.extractButton = addButton(row2, QStringLiteral("Extract"));
    pane.removeButton = addButton(row2, QStringLiteral("Remove"));
    return pane;
}
