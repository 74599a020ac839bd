#include "app/MainWindow.h"

#include "animations/IfpLayout.h"
#include "archive/Package.h"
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
    previewImage = QImage();
    preview.previewLabel->clear();
    preview.footerLabel->clear();
    player.playerBar->hide();
    showPreviewPage(PreviewPage::Label);
}

void MainWindow::showPreviewPage(PreviewPage page)
{
    preview.previewStack->setCurrentIndex(int(page));
    models.modelBar->setVisible(page == PreviewPage::View);
}

void MainWindow::showEntry(int index, int blockRow)
{
    // What belongs to the previous entry goes first: the alignment reference, the package and
    // its conversions, the block pane.
    clearReference();
    cancelIcons(icons);
    document.package = BlockList();
    header.toViceCityAction->setEnabled(false);
    header.toSanAndreasAction->setEnabled(false);
    header.toAnp3Action->setEnabled(false);
    blocks.blockPane->hide();
    // Another entry's blocks start unfiltered.
    if (index != document.currentIndex)
        blocks.blockFilter->clear();
    resetPreview();

    document.currentIndex = index;
    document.currentKind = index < 0 ? QString() : entryKind(document.archive, index);
    const QString& kind = document.currentKind;
    preview.infoLabel->setText(shownEntryName(document));
    if (index < 0) {
        // The status bar follows what is shown: no entry, no entry's size.
        if (!document.archive.entries.isEmpty())
            statusBar()->showMessage(QStringLiteral("%1 entries   •   none selected").arg(document.archive.entries.size()));
        return;
    }

    const ImgEntry& entry = document.archive.entries.at(index);
    const QString where = document.archive.archivePath.isEmpty()
        ? QStringLiteral("Standalone")
        : QStringLiteral("Entry %1 of %2").arg(index + 1).arg(document.archive.entries.size());
    statusBar()->showMessage(QStringLiteral("%1   •   %2 bytes").arg(where).arg(entry.size ? entry.size : entry.data.size()));

    try {
        if (kind == QLatin1String("txd") || kind == QLatin1String("ifp")) {
            const QByteArray bytes = readEntryData(document.archive, index);
            BlockList parsed = splitPackage(bytes);
            require(parsed.isDictionary() == (kind == QLatin1String("txd")),
                    QStringLiteral("Content does not match extension"));
            document.package = parsed;
            if (bytes.startsWith(IfpTag::Anp3))
                statusBar()->showMessage(QStringLiteral(
                    "ANP3 input • Edited or exported clips use Vice City ANPK; use Tools › Save as San Andreas ANP3… to "
                    "keep this layout"));
            blocks.blockPane->show();
            refreshBlockPanel(std::min(blockRow, int(document.package.blocks.size()) - 1));
        } else if (kind == QLatin1String("dff")) {
            loadModelVariants(entry.name, readEntryData(document.archive, index));
            showPreviewPage(PreviewPage::View);
            models.weightsButton->show();
            models.alignButton->show();
            preview.footerLabel->setText(QStringLiteral("Drag to orbit   •   Scroll to zoom   •   Align for SA to VC transfer"));
        } else if (kind == QLatin1String("adf") || kind == QLatin1String("mp3")) {
            showRadio(index);
        } else {
            preview.previewLabel->setText(QStringLiteral("Raw entry\n\nUse Extract to save a copy"));
        }
    } catch (const std::exception& error) {
        preview.previewLabel->setText(errorMessage(error));
    }
}
