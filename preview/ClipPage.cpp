#include "app/MainWindow.h"

#include "animations/AnimationClip.h"
#include "preview/View.h"
#include "renderware/Require.h"

#include <QLabel>
#include <QPushButton>

#include <exception>

void MainWindow::showClip(const AssetBlock& block)
{
    try {
        const AnimationClip clip = readClip(block.data);
        showPreviewPage(PreviewPage::View);
        player.playerBar->show();
        models.weightsButton->hide();
        models.alignButton->hide();
        // Frames that found a track. The View holds no model yet, and with no model no frame
        // matches and the clip waits paused.
        const int matched = 0;
        QString footer = QStringLiteral("%1 of %2 tracks matched    •    Drag to orbit    •    Scroll to zoom")
                             .arg(matched)
                             .arg(clip.tracks.size());
        if (clip.skippedEndpointKeys != 0)
            footer += QStringLiteral(" • %1 invalid endpoint keys skipped in preview").arg(clip.skippedEndpointKeys);
        preview.footerLabel->setText(footer);
        startClip(clipPlayback, clip.duration, matched > 0);
        showPlaying(player, clipPlayback.animationPlaying);
    } catch (const std::exception& error) {
        preview.previewLabel->setText(errorMessage(error));
    }
}
