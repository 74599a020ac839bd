#include "app/MainWindow.h"

#include <QSlider>
#include <QWidget>

void MainWindow::stopPlayback()
{
    // Every page lets go of what it showed; a page of several rows resets once.
    QList<Page*> reset;
    for (const PageRoute& route : pageRoutes)
        if (!reset.contains(route.page.get())) {
            route.page->reset();
            reset.append(route.page.get());
        }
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
