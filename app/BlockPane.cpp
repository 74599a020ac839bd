#include "app/BlockPane.h"

#include "app/FilteredList.h"
#include "app/WidgetFactory.h"

#include <QBoxLayout>
#include <QLabel>
#include <QListWidget>

BlockPane buildBlockPane()
{
    BlockPane pane;
    QVBoxLayout* layout = nullptr;
    pane.blockPane = makeColumn(layout);
    pane.blockPane->hide();
    pane.blockTitle = makeLabel(QString());
    layout->addWidget(pane.blockTitle);
    pane.renameBlockButton = addButton(layout, QStringLiteral("Rename block…"));
    const FilteredList lists = addFilteredList(layout, QStringLiteral("Filter entries"));
    pane.blockFilter = lists.filter;
    pane.blockList = lists.list;
    pane.blockList->setIconSize(QSize(42, 42));
    auto* row1 = new QHBoxLayout;
    layout->addLayout(row1);
    pane.importButton = addButton(row1, QStringLiteral("Import"));
    pane.replaceButton = addButton(row1, QStringLiteral("Replace"));
    auto* row2 = new QHBoxLayout;
    layout->addLayout(row2);
    pane.exportButton = addButton(row2, QStringLiteral("Export"));
    pane.renameButton = addButton(row2, QStringLiteral("Rename"));
    pane.removeButton = addButton(row2, QStringLiteral("Remove"));
    return pane;
}
