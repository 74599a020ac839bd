#include "app/MainWindow.h"

#include "animations/AnimationClip.h"
#include "preview/View.h"
#include "renderware/Require.h"
#include "renderware/BlockList.h"
#include "textures/DictionaryGame.h"
#include "textures/TextureImage.h"

#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>

namespace {

const QSize IconSize(42, 42);

} // namespace

void MainWindow::refreshBlockPanel(int row)
{
    // No selection handler may run against a half-built list.
    const bool wasBlocked = blockList->blockSignals(true);
    blockFilter->clear();
    blockList->clear();

    const bool dictionary = package.isDictionary();
    const QString kind = !dictionary ? package.name
                         : isSanAndreasDictionary(package) ? QStringLiteral("TEXTURES  •  SA / newer PC")
                                                           : QStringLiteral("TEXTURES  •  VC / D3D8");
    blockTitle->setText(kind + QStringLiteral("  /  ") + QString::number(package.blocks.size()));
    toViceCityAction->setEnabled(dictionary);
    toSanAndreasAction->setEnabled(dictionary);
    renameBlockButton->setVisible(!dictionary);

    for (const AssetBlock& block : package.blocks) {
        auto* item = new QListWidgetItem(block.name, blockList);
        if (!dictionary)
            continue;
        try {
            const QImage image = textureToImage(block.data);
            item->setIcon(QIcon(QPixmap::fromImage(image.scaled(IconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
        } catch (const std::exception&) {
            // One bad texture must not hide the others.
            item->setToolTip(QStringLiteral("Unsupported image"));
        }
    }

    blockList->setCurrentRow(row);
    showBlock(row);
    blockList->blockSignals(wasBlocked);
}

void MainWindow::showBlock(int row)
{
    stopPlayback();
    previewImage = QImage();
    previewLabel->clear();
    footerLabel->clear();
    previewStack->setCurrentWidget(previewLabel);
    modelBar->hide();
    playerBar->hide();
    const QString entryName = currentIndex >= 0 ? archive.entries[currentIndex].name : QString();
    if (row < 0 || row >= package.blocks.size()) {
        // Without this the label would go on naming a block that was removed or filtered out.
        infoLabel->setText(entryName);
        return;
    }

    const AssetBlock& block = package.blocks[row];
    infoLabel->setText(entryName + QStringLiteral("   /   ") + block.name);
    if (!package.isDictionary()) {
        showClip(block);
        return;
    }

    try {
        const QImage image = textureToImage(block.data);
        // Decoding succeeded, so the native struct's platform byte is there to read.
        const int platform = std::uint8_t(block.data.at(24));
        previewImage = image;
        fitPreviewImage();
        footerLabel->setText(QStringLiteral("%1 × %2 px    •    %3 bytes    •    PC D3D%4")
                                 .arg(image.width())
                                 .arg(image.height())
                                 .arg(block.data.size())
                                 .arg(platform));
    } catch (const std::exception& error) {
        previewImage = QImage();
        previewLabel->clear();
        previewLabel->setText(errorMessage(error));
    }
}

void MainWindow::showClip(const AssetBlock& block)
{
    try {
        const AnimationClip clip = readClip(block.data);
        view->clip.duration = clip.duration;
        view->playbackTime = 0.0;
        previewStack->setCurrentWidget(view);
        modelBar->show();
        playerBar->show();
        weightsButton->hide();
        alignButton->hide();
        // Frames that found a track. The View holds no model yet, and with no model no frame
        // matches and the clip waits paused.
        const int matched = 0;
        QString footer = QStringLiteral("%1 of %2 tracks matched    •    Drag to orbit    •    Scroll to zoom")
                             .arg(matched)
                             .arg(clip.tracks.size());
        if (clip.skippedEndpointKeys != 0)
            footer += QStringLiteral(" • %1 invalid endpoint keys skipped in preview").arg(clip.skippedEndpointKeys);
        footerLabel->setText(footer);
        view->update();
        animationClock.restart();
        animationPlaying = matched > 0;
        playButton->setText(animationPlaying ? QStringLiteral("Pause") : QStringLiteral("Play"));
    } catch (const std::exception& error) {
        previewLabel->setText(errorMessage(error));
    }
}

void MainWindow::storePackage(const BlockList& edited, int row)
{
    // Serialising first means a refused package changes nothing.
    const QByteArray bytes = serialisePackage(edited);
    ImgEntry entry;
    entry.name = archive.entries[currentIndex].name;
    entry.data = bytes;
    archive.entries[currentIndex] = entry;
    package = edited;
    markModified();
    refreshBlockPanel(row);
    statusBar()->showMessage(QStringLiteral("Updated in memory. Save updates the open file. Save as… creates a copy."));
}
