// The clip page: a block of an animation package played on the model the View holds.
#include "app/MainWindow.h"

#include "animations/AnimationClip.h"
#include "models/Pose.h"
#include "preview/View.h"
#include "renderware/Require.h"

#include <QLabel>
#include <QPushButton>

#include <exception>

void MainWindow::showClip(const AssetBlock& block)
{
    try {
        const AnimationClip clip = readClip(block.data);
        playedPackage = document.package;
        showPreviewPage(PreviewPage::View);
        player.playerBar->show();
        models.weightsButton->hide();
        models.alignButton->hide();
        // Frames of the shown model that found a track; the pose itself is not needed.
        int matched = 0;
        evaluatePose(preview.view->model, clip, 0.0f, &matched);
        QString footer = QStringLiteral("%1 of %2 tracks matched    •    Drag to orbit    •    Scroll to zoom")
                             .arg(matched)
                             .arg(clip.tracks.size());
        if (clip.skippedEndpointKeys != 0)
            footer += QStringLiteral(" • %1 invalid endpoint keys skipped in preview").arg(clip.skippedEndpointKeys);
        preview.footerLabel->setText(footer);
        // A clip that drives nothing waits paused.
        startClip(clipPlayback, clip, matched > 0);
        showPlaying(player, clipPlayback.animationPlaying);
    } catch (const std::exception& error) {
        preview.previewLabel->setText(errorMessage(error));
    }
}
