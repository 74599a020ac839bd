/*
 * Builds the block pane from top to bottom: title, package rename button, filtered list, then two
 * rows of buttons. The widgets land in the layout in the order of the calls, and the returned
 * struct holds plain pointers to them for the caller to use.
 */
#include "app/BlockPane.h"

#include "app/FilteredList.h"
#include "app/TextureIcons.h"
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
    pane.blockList->setIconSize(QSize(TextureIconSide, TextureIconSide));
    // Export takes several blocks at once; every other action acts on the current one.
    pane.blockList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const QList<QPushButton*> imports = addButtonRow(layout, {QStringLiteral("Import"), QStringLiteral("Replace")});
    // Buttons come back in the order of their labels, so these indices must follow any change to
    // the label lists.
    pane.importButton = imports[0];
    pane.replaceButton = imports[1];
    const QList<QPushButton*> edits =
        addButtonRow(layout, {QStringLiteral("Export"), QStringLiteral("Rename"), QStringLiteral("Remove")});
    pane.exportButton = edits[0];
    pane.renameButton = edits[1];
    pane.removeButton = edits[2];
    return pane;
}
