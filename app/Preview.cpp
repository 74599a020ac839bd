#include "app/MainWindow.h"

#include "app/Adf.h"
#include "app/Playback.h"
#include "renderware/Require.h"
#include "preview/View.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStatusBar>

#include <exception>

void MainWindow::showEntry(int index)
{
    // The alignment reference goes with every new entry.
    alignPanel->hide();
    stopPlayback();

    currentIndex = index;
    currentKind = index < 0 ? QString() : QFileInfo(archive.entries[index].name).suffix().toLower();

    package = BlockList();
    toViceCityAction->setEnabled(false);
    toSanAndreasAction->setEnabled(false);
    previewImage = QImage();
    blockPane->hide();
    modelBar->hide();
    playerBar->hide();
    previewLabel->clear();
    footerLabel->clear();
    previewStack->setCurrentIndex(0);
    infoLabel->setText(index < 0 ? QString() : archive.entries[index].name);
    if (index < 0)
        return;

    const ImgEntry& entry = archive.entries[index];
    const QString where = archive.archivePath.isEmpty()
        ? QStringLiteral("Standalone")
        : QStringLiteral("Entry %1 of %2").arg(index + 1).arg(archive.entries.size());
    statusBar()->showMessage(QStringLiteral("%1   •   %2 bytes").arg(where).arg(entry.size ? entry.size : entry.data.size()));

    try {
        if (currentKind == QLatin1String("txd") || currentKind == QLatin1String("ifp")) {
            const QByteArray bytes = readEntryData(archive, index);
            BlockList parsed = splitPackage(bytes);
            require(parsed.isDictionary() == (currentKind == QLatin1String("txd")),
                    QStringLiteral("Content does not match extension"));
            package = parsed;
            if (bytes.startsWith("ANP3"))
                statusBar()->showMessage(QStringLiteral("ANP3 input • Edited or exported clips use Vice City ANPK."));
            blockPane->show();
            refreshBlockPanel(package.blocks.isEmpty() ? -1 : 0);
        } else if (currentKind == QLatin1String("dff")) {
            readEntryData(archive, index);
            previewLabel->setText(QStringLiteral("Model preview is not available yet\n\nUse Extract to save a copy"));
        } else if (currentKind != QLatin1String("adf") && currentKind != QLatin1String("mp3")) {
            previewLabel->setText(QStringLiteral("Raw entry\n\nUse Extract to save a copy"));
        } else {
            const QByteArray bytes = readEntryData(archive, index);
            audioBuffer.setData(currentKind == QLatin1String("adf") ? decodeAdf(bytes) : bytes);
            audioBuffer.open(QIODevice::ReadOnly);
            // The URL only tells the player the stream is MP3.
            mediaPlayer.setSourceDevice(&audioBuffer, QUrl(QStringLiteral("file:///radio.mp3")));
            previewLabel->setText(QStringLiteral("VICE CITY   /   RADIO\n\n") + entry.name);
            playerBar->show();
            footerLabel->setText(QStringLiteral("Save as… converts ") + currentKind.toUpper() + QStringLiteral(" to ")
                                 + (currentKind == QLatin1String("adf") ? QStringLiteral("MP3") : QStringLiteral("ADF")));
        }
    } catch (const std::exception& error) {
        previewLabel->setText(errorMessage(error));
    }
}

void MainWindow::stopPlayback()
{
    animationPlaying = false;
    playButton->setText(QStringLiteral("Play"));
    mediaPlayer.stop();
    mediaPlayer.setSourceDevice(nullptr, QUrl());
    audioBuffer.close();
    audioBuffer.setData(QByteArray());
    view->clip = View::Clip();
    view->playbackTime = 0.0;
    view->update();
    timeSlider->setValue(0);
}

void MainWindow::togglePlayback()
{
    if (currentKind != QLatin1String("ifp")) {
        // The button's text follows on the next tick.
        if (mediaPlayer.playbackState() == QMediaPlayer::PlayingState)
            mediaPlayer.pause();
        else
            mediaPlayer.play();
        return;
    }
    animationPlaying = !animationPlaying;
    animationClock.restart();
    playButton->setText(animationPlaying ? QStringLiteral("Pause") : QStringLiteral("Play"));
}

void MainWindow::seekTo(int milliseconds)
{
    if (currentKind != QLatin1String("ifp")) {
        mediaPlayer.setPosition(milliseconds);
        return;
    }
    view->playbackTime = milliseconds * 0.001;
    view->update();
}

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
