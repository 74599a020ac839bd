/*
 * Builds the window's top row and returns pointers to the controls the window needs later. Nothing
 * is connected here: the caller wires up the buttons and actions and enables them as the document
 * changes. Undo, Redo, Save and Save as start disabled, because there is no document or edit yet.
 */
#include "app/HeaderBar.h"

#include "app/WidgetFactory.h"

#include <QAction>
#include <QBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

HeaderBar buildHeaderBar(QBoxLayout* layout, double devicePixelRatio, const QList<QAction*>& conversions)
{
    HeaderBar bar;
    auto* logo = new QLabel;
    logo->setAccessibleName(QStringLiteral("KLVN logo"));
    logo->setFixedSize(44, 44);
    // The size is in logical pixels; the ratio picks the sharper image for it, so 44 at a ratio of
    // 1.5 asks for 66 device pixels.
    logo->setPixmap(QIcon(QStringLiteral(":/KLVN.png")).pixmap(QSize(44, 44), devicePixelRatio));
    layout->addWidget(logo);
    QLabel* brand = makeLabel(QStringLiteral("KLVN"));
    brand->setObjectName(QStringLiteral("brand"));
    layout->addWidget(brand);
    layout->addWidget(makeLabel(QStringLiteral("Kelvane"), false));
    layout->addStretch();

    bar.openButton = addButton(layout, QStringLiteral("Open…"));
    // Set after the label because Qt drops a button's shortcut when its text changes. Code that
    // relabels one of these buttons has to set its shortcut again.
    bar.openButton->setShortcut(QKeySequence(QKeySequence::Open));

    bar.toolsButton = addButton(layout, QStringLiteral("Tools"));
    bar.toolsButton->setObjectName(QStringLiteral("tools"));
    // setMenu does not take ownership, so the button is made the menu's parent to delete it in
    // time.
    auto* toolsMenu = new QMenu(bar.toolsButton);
    // Qt menus do not show action tooltips by default; without this the thumbnail hint below would
    // stay unseen.
    toolsMenu->setToolTipsVisible(true);
    // Renamed after the edit they act on while there is one.
    bar.undoAction = toolsMenu->addAction(QStringLiteral("Undo"));
    bar.undoAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    bar.undoAction->setEnabled(false);
    bar.redoAction = toolsMenu->addAction(QStringLiteral("Redo"));
    bar.redoAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    bar.redoAction->setEnabled(false);
    toolsMenu->addSeparator();
    // The conversion actions still belong to whoever made them; the menu only lists them.
    toolsMenu->addActions(conversions);
    toolsMenu->addSeparator();
    bar.thumbnailsAction = toolsMenu->addAction(QStringLiteral("TXD thumbnails in Explorer"));
    bar.thumbnailsAction->setCheckable(true);
    bar.thumbnailsAction->setToolTip(
        QStringLiteral("Show the first texture for this Windows account. Keep the thumbnail DLL in this folder."));
    bar.toolsButton->setMenu(toolsMenu);

    bar.saveButton = addButton(layout, QStringLiteral("Save"));
    bar.saveButton->setObjectName(QStringLiteral("primary"));
    // setModified switches this on and off with the document's modified flag. While disabled, the
    // button ignores its shortcut too.
    bar.saveButton->setEnabled(false);
    bar.saveButton->setShortcut(QKeySequence(QKeySequence::Save));
    bar.saveButton->setToolTip(QStringLiteral("Save changes to the open file (Ctrl+S)"));

    bar.saveAsButton = addButton(layout, QStringLiteral("Save as…"));
    bar.saveAsButton->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    bar.saveAsButton->setToolTip(QStringLiteral("Save under a new name (Ctrl+Shift+S)"));
    bar.saveAsButton->setEnabled(false); // until a document is open
    return bar;
}
