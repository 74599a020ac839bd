/*
 * Edits the shown package's blocks and name on the user's word. Each method asks first, changes a
 * copy of the package and hands it to storePackage with the text that names the edit and the row
 * to select afterwards. A dismissed dialog returns before the copy is made, so the document stays
 * as it was.
 */
#include "app/MainWindow.h"

#include "animations/PackageNames.h"
#include "app/NamePrompt.h"
#include "archive/NameRules.h"
#include "archive/Package.h"

#include <QListWidget>

#include <algorithm>

void MainWindow::removeBlock()
{
    const int row = blocks.blockList->currentRow();
    if (row < 0)
        return;
    const QString name = document.package.blocks[row].name;
    if (dialogs().question(this, QStringLiteral("Remove"), QStringLiteral("Remove ") + name + QStringLiteral("?"),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    BlockList edited = document.package;
    edited.blocks.removeAt(row);
    // The row after the removed one moves up into the selection; a removed last row falls back by
    // one. Of 3 blocks, removing row 1 asks for row 1 again and removing row 2 asks for row 1;
    // removing a sole block gives -1, no selection.
    storePackage(QStringLiteral("Remove ") + blockNoun(document.package), edited,
                 std::min(row, int(edited.blocks.size()) - 1));
}

void MainWindow::renameSelectedBlock()
{
    const int row = blocks.blockList->currentRow();
    if (row < 0)
        return;
    const std::optional<QString> name =
        askValidName(dialogs(), this, QStringLiteral("Rename"), QStringLiteral("Entry name"),
                     document.package.blocks[row].name,
                     [this, row](const QString& typed) { validateBlockName(document.package, typed, row); });
    if (!name)
        return;
    BlockList edited = document.package;
    renameBlock(edited, row, *name);
    storePackage(QStringLiteral("Rename ") + blockNoun(document.package), edited, row);
}

void MainWindow::renamePackage()
{
    const std::optional<QString> name =
        askValidName(dialogs(), this, QStringLiteral("Rename"), QStringLiteral("Internal block name"),
                     document.package.name, [](const QString& typed) { validateName(typed, PackageNameLongest); });
    if (!name)
        return;
    BlockList edited = document.package;
    edited.name = *name;
    storePackage(QStringLiteral("Rename package"), edited, blocks.blockList->currentRow());
}
