#include "app/MainWindow.h"

#include <QSlider>
#include <QWidget>

namespace {

bool showsClip(const Document& document)
{
    return document.currentKind == QLatin1String("ifp");
}

} // namespace

void MainWindow::stopPlayback()
{
    stopClip(clipPlayback);
    stopAudio(audio);
    showPlaying(player, false);
    player.timeSlider->setValue(0);
}

void MainWindow::togglePlayback()
{
    if (showsClip(document)) {
        toggleClip(clipPlayback);
        showPlaying(player, clipPlayback.animationPlaying);
    } else {
        // The button's text follows on the next tick.
        toggleAudio(audio);
    }
}

void MainWindow::seekTo(int milliseconds)
{
    if (showsClip(document))
        seekClip(clipPlayback, milliseconds);
    else
        seekAudio(audio, milliseconds);
}

void MainWindow::tick()
{
    if (player.playerBar->isHidden())
        return;
    if (showsClip(document)) {
        showProgress(player, tickClip(clipPlayback, player.timeSlider->isSliderDown()));
    } else {
        showPlaying(player, audioPlaying(audio));
        showProgress(player, audioProgress(audio));
    }
}
