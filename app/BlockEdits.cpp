#include "app/MainWindow.h"

#include "app/NameRules.h"
#include "renderware/BlockList.h"

#include <QListWidget>

#include <algorithm>

void MainWindow::removeBlock()
{
    const int row = blocks.blockList->currentRow();
    if (row < 0)
        return;
    const QString name = document.package.blocks[row].name;
    if (dialogs().question(this, QStringLiteral("Remove"), QStringLiteral("Remove ") + name + QStringLiteral("?"),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton)
        != QMessageBox::Yes)
        return;
    BlockList edited = document.package;
    edited.blocks.removeAt(row);
    storePackage(edited, std::min(row, int(edited.blocks.size()) - 1));
}

void MainWindow::renameSelectedBlock()
{
    const int row = blocks.blockList->currentRow();
    if (row < 0)
        return;
    const std::optional<QString> name =
        dialogs().text(this, QStringLiteral("Rename"), QStringLiteral("Entry name"), document.package.blocks[row].name);
    if (!name)
        return;
    validateBlockName(document.package, *name, row);
    BlockList edited = document.package;
    renameBlock(edited, row, *name);
    storePackage(edited, row);
}

void MainWindow::renamePackage()
{
    const std::optional<QString> name =
        dialogs().text(this, QStringLiteral("Rename"), QStringLiteral("Internal block name"), document.package.name);
    if (!name)
        return;
    validateName(*name, 19);
    BlockList edited = document.package;
    edited.name = *name;
    storePackage(edited, blocks.blockList->currentRow());
}
