// The clip page: a block of an animation package played on the model the model page holds.
#include "app/ClipPage.h"

#include "app/ClipFrames.h"
#include "app/MainWindow.h"
#include "app/ModelPage.h"
#include "models/Pose.h"
#include "renderware/CountText.h"
#include "renderware/Require.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <exception>

// Builds the page in the order its parts depend on each other: the step actions, then the bar
// whose buttons follow them, then the connections. The speed and loop controls write straight into
// the playback state, which the next tick reads.
ClipPage::ClipPage(MainWindow& shell, ModelPage& model)
    : shell(shell)
    , model(model)
{
    // tickClip restarts this clock to learn the time gone by, which needs a clock that is already
    // running.
    clip.animationClock.start();
    toAnp3 = new QAction(QStringLiteral("Save as San Andreas ANP3…"), this);
    toAnp3->setEnabled(false);
    toAnp3->setToolTip(QStringLiteral(
        "Open an IFP or select one in an IMG. Writes the package to a new file in the San Andreas layout; clips "
        "opened from ANP3 and not edited keep their bytes."));
    connect(toAnp3, &QAction::triggered, this, [this] { this->shell.guarded([this] { saveShownAsAnp3(); }); });

    const auto stepAction = [this](const QString& text, const QKeySequence& key, const QString& tip, int direction) {
        auto* made = new QAction(text, this);
        made->setShortcut(key);
        made->setToolTip(tip);
        // Plain state: no dialog can come from it.
        connect(made, &QAction::triggered, this, [this, direction] { step(direction); });
        return made;
    };
    actions.stepBack = stepAction(QStringLiteral("Previous frame"), QKeySequence(Qt::Key_Comma),
                                  QStringLiteral("One frame back (,)"), -1);
    actions.stepForward = stepAction(QStringLiteral("Next frame"), QKeySequence(Qt::Key_Period),
                                     QStringLiteral("One frame forward (.)"), 1);
    clipBar = buildClipBar(actions);
    // Reached from anywhere in the window while the bar is on show, so the keys mean nothing on
    // other pages; a filter line takes its own comma and full stop.
    for (QAction* action : {actions.stepBack, actions.stepForward}) {
        action->setShortcutContext(Qt::WindowShortcut);
        clipBar.clipBar->addAction(action);
    }
    connect(clipBar.speedCombo, &QComboBox::currentIndexChanged, this,
            [this] { clip.speed = clipBar.speedCombo->currentData().toDouble(); });
    connect(clipBar.loopCheck, &QCheckBox::toggled, this, [this](bool checked) { clip.loop = checked; });
    connect(clipBar.rootMotionCheck, &QCheckBox::toggled, this, [this](bool checked) { this->model.setRootMotion(checked); });
    showRootMotion();
}

// Names the shown package in a single string. An archived entry is the document path, a line break
// and the entry name in lower case, so PED.IFP in anim.img gives anim.img, a break and ped.ifp,
// and the entry name's letter case makes no difference.
QString ClipPage::shownPackage() const
{
    const Document& document = shell.openDocument();
    if (document.currentKind != QLatin1String("ifp"))
        return {};
    // A standalone package is its file; one in an archive is the archive's and its entry's.
    if (document.archive.archivePath.isEmpty())
        return document.documentPath;
    return document.documentPath + QLatin1Char('\n') + shownEntryName(document).toLower();
}

void ClipPage::enableExport(bool enabled)
{
    toAnp3->setEnabled(enabled);
}

void ClipPage::showBlock(const AssetBlock& block)
{
    const PreviewArea& preview = shell.previewArea();
    try {
        // Read first: a clip that cannot be read throws here, before the model, the pages or the
        // playback have been touched.
        const AnimationClip animation = readClip(block.data);
        // The model is settled before the matches are counted and the clip started, since both
        // work on whatever model the session then holds.
        model.keepModelFor(shell.openDocument().documentPath, shownPackage());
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
        clipBar.clipBar->show();
        // The root motion box and the counter read the session, so they come after startClip has
        // put the clip there.
        showRootMotion();
        showPosition();
    } catch (const std::exception& error) {
        // The error ends as text in the preview, so it goes no further than this page.
        preview.previewLabel->setText(errorMessage(error));
    }
}

// Leaves playback paused and the model with an empty clip; hiding the bar also silences the comma
// and full stop keys, which belong to it.
void ClipPage::reset()
{
    stopClip(clip, model);
    clipBar.clipBar->hide();
}

void ClipPage::togglePlayback()
{
    toggleClip(clip, model);
    showPosition();
}

// Moves the clip without changing whether it plays. Only the counter is redrawn; the slider is
// left to the caller.
void ClipPage::seek(int milliseconds)
{
    seekClip(model, milliseconds);
    showFrame();
}

// Runs the clock-driven step and returns the progress instead of setting the slider, which is left
// to the caller. While the slider is held the clip stands still, but the button and the counter
// are still refreshed.
PlaybackProgress ClipPage::tick(bool sliderHeld)
{
    const PlaybackProgress progress = tickClip(clip, model, sliderHeld);
    // Without looping the clip may have stopped at its end.
    showPlaying(shell.playerBar(), clip.animationPlaying);
    showFrame();
    return progress;
}

void ClipPage::advance(qint64 elapsedMs)
{
    advanceClipBy(clip, model, elapsedMs);
    showPosition();
}

void ClipPage::step(int direction)
{
    stepClip(clip, model, direction);
    showPosition();
}

void ClipPage::showPosition()
{
    showPlaying(shell.playerBar(), clip.animationPlaying);
    showProgress(shell.playerBar(), clipProgress(model));
    showFrame();
}

void ClipPage::showFrame()
{
    clipBar.frameLabel->setText(frameCounterText(model.session().time(), model.session().clip().duration));
}

// Runs once at construction and again for each clip shown. The box's check mark is left alone, so
// the user's choice carries over to the next clip that moves the root.
void ClipPage::showRootMotion()
{
    const bool moves = model.session().movesRoot();
    clipBar.rootMotionCheck->setEnabled(moves);
    clipBar.rootMotionCheck->setToolTip(
        moves ? QStringLiteral("Off: the character walks on the spot, its root held where the clip starts it")
              : QStringLiteral("This clip does not move the model's root"));
}
