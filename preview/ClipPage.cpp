// The clip page: a block of an animation package played on the model the View holds.
#include "app/MainWindow.h"

#include "animations/AnimationClip.h"
#include "models/Pose.h"
#include "preview/View.h"
#include "renderware/Require.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include <exception>

void MainWindow::showClip(const AssetBlock& block)
{
    try {
        view->clip = readClip(block.data);
        view->playbackTime = 0.0f;
        previewStack->setCurrentWidget(view);
        modelBar->show();
        playerBar->show();
        weightsButton->hide();
        alignButton->hide();
        int matched = 0;
        evaluatePose(view->model, view->clip, 0.0f, &matched);
        QString footer = QStringLiteral("%1 of %2 tracks matched    •    Drag to orbit    •    Scroll to zoom")
                             .arg(matched)
                             .arg(view->clip.tracks.size());
        if (view->clip.skippedEndpointKeys != 0)
            footer += QStringLiteral(" • %1 invalid endpoint keys skipped in preview").arg(view->clip.skippedEndpointKeys);
        footerLabel->setText(footer);
        view->update();
        animationClock.restart();
        // A clip that drives nothing waits paused.
        animationPlaying = matched > 0;
        playButton->setText(animationPlaying ? QStringLiteral("Pause") : QStringLiteral("Play"));
    } catch (const std::exception& error) {
        previewLabel->setText(errorMessage(error));
    }
}
