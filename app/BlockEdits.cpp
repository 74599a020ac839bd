#include "app/MainWindow.h"

#include "archive/NameRules.h"
#include "renderware/BlockList.h"

#include <QListWidget>

#include <algorithm>

void MainWindow::removeBlock()
{
    const int row = blockList->currentRow();
    if (row < 0)
        return;
    const QString name = package.blocks[row].name;
    if (dialogs().question(this, QStringLiteral("Remove"), QStringLiteral("Remove ") + name + QStringLiteral("?"),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton)
        != QMessageBox::Yes)
        return;
    BlockList edited = package;
    edited.blocks.removeAt(row);
    storePackage(edited, std::min(row, int(edited.blocks.size()) - 1));
}

void MainWindow::renameSelectedBlock()
{
    const int row = blockList->currentRow();
    if (row < 0)
        return;
    const std::optional<QString> name =
        dialogs().text(this, QStringLiteral("Rename"), QStringLiteral("Entry name"), package.blocks[row].name);
    if (!name)
        return;
    validateBlockName(package, *name, row);
    BlockList edited = package;
    renameBlock(edited, row, *name);
    storePackage(edited, row);
}

void MainWindow::renamePackage()
{
    const std::optional<QString> name =
        dialogs().text(this, QStringLiteral("Rename"), QStringLiteral("Internal block name"), package.name);
    if (!name)
        return;
    validateName(*name, 19);
    BlockList edited = package;
    edited.name = *name;
    storePackage(edited, blockList->currentRow());
}
