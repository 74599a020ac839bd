#include "app/MainWindow.h"

#include "app/Playback.h"
#include "preview/View.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>

void MainWindow::tick()
{
    if (playerBar->isHidden())
        return;
    const bool animation = currentKind == QLatin1String("ifp");
    qint64 duration = 0;
    qint64 position = 0;
    if (animation && animationPlaying && view->clip.duration > 0.0 && !timeSlider->isSliderDown()) {
        view->playbackTime = advanceClip(view->playbackTime, animationClock.restart(), view->clip.duration);
        view->update();
    } else {
        // Restarting here keeps a paused or held clip from jumping when it resumes.
        animationClock.restart();
    }
    if (animation) {
        duration = clipMilliseconds(view->clip.duration);
        position = clipMilliseconds(view->playbackTime);
    } else {
        playButton->setText(mediaPlayer.playbackState() == QMediaPlayer::PlayingState ? QStringLiteral("Pause")
                                                                                       : QStringLiteral("Play"));
        duration = mediaPlayer.duration();
        position = mediaPlayer.position();
    }
    timeSlider->setMaximum(int(duration));
    if (!timeSlider->isSliderDown())
        timeSlider->setValue(int(position));
    timeLabel->setText(playbackTimeText(position, duration));
}
