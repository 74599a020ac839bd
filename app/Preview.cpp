/*
 * Switches the preview from one entry to another. showEntry drops what the previous entry left,
 * records the new index and kind, then looks up a page by that kind. An entry without a route gets
 * a plain message, a page that takes whole entries is handed the index, and the rest are split
 * into blocks for the block panel. An exception on the way becomes text on the label.
 */
#include "app/MainWindow.h"

#include "animations/IfpLayout.h"
#include "archive/Package.h"
#include "renderware/CountText.h"
#include "renderware/Require.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>

#include <algorithm>
#include <exception>

void MainWindow::resetPreview()
{
    stopPlayback();
    preview.previewLabel->clear();
    preview.footerLabel->clear();
    player.playerBar->hide();
    showPreviewPage(PreviewPage::Label);
}

void MainWindow::showPreviewPage(PreviewPage page)
{
    preview.previewStack->setCurrentIndex(int(page));
    model->bar().modelBar->setVisible(page == PreviewPage::View);
}

// The pointer leads into pageRoutes, so it holds only while that list is unchanged. The comparison
// is case-sensitive, and null means that no page handles the suffix.
const PageRoute* MainWindow::routeFor(const QString& suffix) const
{
    for (const PageRoute& route : pageRoutes)
        if (route.suffix == suffix)
            return &route;
    return nullptr;
}

void MainWindow::showEntry(int index, int blockRow)
{
    // What belongs to the previous entry goes first: the package and its conversions, the
    // block pane, and (in the reset) whatever the pages held.
    cancelIcons(icons);
    document.package = BlockList();
    textures->enableConversions(false);
    clips->enableExport(false);
    blocks.blockPane->hide();
    // Another entry's blocks start unfiltered.
    if (index != document.currentIndex)
        blocks.blockFilter->clear();
    resetPreview();

    // Set only now, because the filter check above compares against the previous index, and before
    // the pages run, because they read the index and kind from the document.
    document.currentIndex = index;
    document.currentKind = index < 0 ? QString() : entryKind(document.archive, index);
    const PageRoute* route = routeFor(document.currentKind);
    shown = route ? route->page.get() : nullptr;
    preview.infoLabel->setText(shownEntryName(document));
    if (index < 0) {
        // The status bar follows what is shown: no entry, no entry's size.
        if (!document.archive.entries.isEmpty())
            statusBar()->showMessage(countText(document.archive.entries.size(), "entry", "entries") + QStringLiteral("   •   none selected"));
        return;
    }

    const ImgEntry& entry = document.archive.entries.at(index);
    const QString where = document.archive.archivePath.isEmpty()
        ? QStringLiteral("Standalone")
        : QStringLiteral("Entry %1 of %2").arg(index + 1).arg(document.archive.entries.size());
    // A zero size falls back to the length of the data held in memory.
    statusBar()->showMessage(where + QStringLiteral("   •   ") + countText(entry.size ? entry.size : entry.data.size(), "byte", "bytes"));

    try {
        if (!route) {
            preview.previewLabel->setText(QStringLiteral("Raw entry\n\nUse Extract to save a copy"));
        } else if (route->input == PageInput::Entry) {
            route->page->showEntry(index);
        } else {
            const QByteArray bytes = readEntryData(document.archive, index);
            BlockList parsed = splitPackage(bytes);
            // Both sides are booleans: a dictionary under a suffix routed to another block input
            // is refused, and so is the reverse.
            require(parsed.isDictionary() == (route->input == PageInput::Dictionary),
                    QStringLiteral("Content does not match extension"));
            document.package = parsed;
            if (bytes.startsWith(IfpTag::Anp3))
                statusBar()->showMessage(QStringLiteral(
                    "ANP3 input • Edited or exported clips use Vice City ANPK; use Tools › Save as San Andreas ANP3… to "
                    "keep this layout"));
            blocks.blockPane->show();
            // Keeps the wanted row inside the new list: row 5 of 3 blocks becomes 2, and an empty
            // list gives -1.
            refreshBlockPanel(std::min(blockRow, int(document.package.blocks.size()) - 1));
        }
    } catch (const std::exception& error) {
        preview.previewLabel->setText(errorMessage(error));
    }
}
