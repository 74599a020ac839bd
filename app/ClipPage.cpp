// The clip page: a block of an animation package played on the model the model page holds.
#include "app/ClipPage.h"

#include "app/MainWindow.h"
#include "app/ModelPage.h"
#include "models/Pose.h"
#include "renderware/CountText.h"
#include "renderware/Require.h"

#include <QAction>
#include <QLabel>

#include <exception>

ClipPage::ClipPage(MainWindow& shell, ModelPage& model)
    : shell(shell)
    , model(model)
{
    clip.animationClock.start();
    toAnp3 = new QAction(QStringLiteral("Save as San Andreas ANP3…"), this);
    toAnp3->setEnabled(false);
    toAnp3->setToolTip(QStringLiteral(
        "Open an IFP or select one in an IMG. Writes the package to a new file in the San Andreas layout; clips "
        "opened from ANP3 and not edited keep their bytes."));
    connect(toAnp3, &QAction::triggered, this, [this] { this->shell.guarded([this] { saveShownAsAnp3(); }); });
}

void ClipPage::enableExport(bool enabled)
{
    toAnp3->setEnabled(enabled);
}

void ClipPage::showBlock(const AssetBlock& block)
{
    const PreviewArea& preview = shell.previewArea();
    try {
        const AnimationClip animation = readClip(block.data);
        model.setPlayedPackage(shell.openDocument().package);
        shell.showPreviewPage(PreviewPage::View);
        shell.playerBar().playerBar->show();
        model.hideEntryTools();
        // Frames of the shown model that found a track; the pose itself is not needed.
        int matched = 0;
        evaluatePose(model.session().model(), animation, 0.0f, &matched);
        QString footer = QStringLiteral("%1 of %2 matched    •    Drag to orbit    •    Scroll to zoom")
                             .arg(matched)
                             .arg(countText(animation.tracks.size(), "track", "tracks"));
        if (animation.skippedEndpointKeys != 0)
            footer += QStringLiteral(" • %1 skipped in preview")
                          .arg(countText(animation.skippedEndpointKeys, "invalid endpoint key", "invalid endpoint keys"));
        preview.footerLabel->setText(footer);
        // A clip that drives nothing waits paused.
        startClip(clip, model, animation, matched > 0);
        showPlaying(shell.playerBar(), clip.animationPlaying);
    } catch (const std::exception& error) {
        preview.previewLabel->setText(errorMessage(error));
    }
}

void ClipPage::reset()
{
    stopClip(clip, model);
}

void ClipPage::togglePlayback()
{
    toggleClip(clip);
    showPlaying(shell.playerBar(), clip.animationPlaying);
}

void ClipPage::seek(int milliseconds)
{
    seekClip(model, milliseconds);
}

PlaybackProgress ClipPage::tick(bool sliderHeld)
{
    return tickClip(clip, model, sliderHeld);
}
