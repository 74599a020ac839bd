#include "app/MainWindow.h"

#include "app/FilteredList.h"
#include "textures/DictionaryGame.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>

void MainWindow::refreshBlockPanel(int row)
{
    const BlockList& package = document.package;
    // No selection handler may run against a half-built list.
    const QSignalBlocker blocker(blocks.blockList);
    cancelIcons(icons);
    blocks.blockList->clear();

    const bool dictionary = package.isDictionary();
    const QString kind = !dictionary ? package.name
                         : isSanAndreasDictionary(package) ? QStringLiteral("TEXTURES  •  SA / newer PC")
                                                           : QStringLiteral("TEXTURES  •  VC / D3D8");
    blocks.blockTitle->setText(kind + QStringLiteral("  /  ") + QString::number(package.blocks.size()));
    textures->enableConversions(dictionary);
    clips->enableExport(!dictionary);
    blocks.renameBlockButton->setVisible(!dictionary);

    for (const AssetBlock& block : package.blocks)
        blocks.blockList->addItem(block.name);

    // The filter typed stays through edits; a row it hides is not shown.
    row = keepFiltered(blocks.blockList, blocks.blockFilter->text(), row);
    blocks.blockList->setCurrentRow(row);
    // The selected texture shows before any icon is made.
    showBlock(row);
    if (dictionary)
        queueIcons(icons, package.blocks);
}

void MainWindow::showBlock(int row)
{
    resetPreview();
    const BlockList& package = document.package;
    const QString entryName = shownEntryName(document);
    if (row < 0 || row >= package.blocks.size()) {
        // Without this the label would go on naming a block that was removed or filtered out.
        preview.infoLabel->setText(entryName);
        return;
    }

    const AssetBlock& block = package.blocks[row];
    preview.infoLabel->setText(entryName + QStringLiteral("   /   ") + block.name);
    if (shown)
        shown->showBlock(block);
}

void MainWindow::storePackage(const QString& editName, const BlockList& edited, int row)
{
    edit(editName, [&] {
        commitPackage(document, edited);
        setModified(true);
        refreshBlockPanel(row);
    });
    statusBar()->showMessage(QStringLiteral("Updated in memory. Save updates the open file. Save as… creates a copy."));
}
