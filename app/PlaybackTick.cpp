#include "app/MainWindow.h"

#include <QSlider>
#include <QWidget>

void MainWindow::stopPlayback()
{
    for (Page* page : {static_cast<Page*>(radio.get()), static_cast<Page*>(textures.get()),
                       static_cast<Page*>(model.get()), static_cast<Page*>(clips.get())})
        page->reset();
    showPlaying(player, false);
    player.timeSlider->setValue(0);
}

void MainWindow::togglePlayback()
{
    if (shown)
        shown->togglePlayback();
}

void MainWindow::seekTo(int milliseconds)
{
    if (shown)
        shown->seek(milliseconds);
}

void MainWindow::tick()
{
    if (player.playerBar->isHidden() || !shown)
        return;
    showProgress(player, shown->tick(player.timeSlider->isSliderDown()));
}
