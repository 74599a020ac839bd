/*
 * Plays ADF and MP3 entries through one media player and drives the shared player bar. showEntry
 * loads the audio, the bar's actions are passed on to the playback helpers, and each tick reports
 * state and position back.
 */
#include "app/RadioPage.h"

#include "app/MainWindow.h"
#include "archive/ImgArchive.h"
#include "audio/Adf.h"

#include <QLabel>
#include <QStatusBar>

RadioPage::RadioPage(MainWindow& shell)
    : shell(shell)
{
    // Playback errors arrive by signal, outside any try block around showEntry, so they go to the
    // status bar. Passing this as context ends the connection with the page.
    connect(&playback.mediaPlayer, &QMediaPlayer::errorOccurred, this,
            [&shell](QMediaPlayer::Error, const QString& errorString) { shell.statusBar()->showMessage(errorString); });
}

void RadioPage::showEntry(int index)
{
    const Document& document = shell.openDocument();
    const QString& kind = document.currentKind;
    const QByteArray bytes = readEntryData(document.archive, index);
    loadAudio(playback, kind == QLatin1String("adf") ? decodeAdf(bytes) : bytes);
    const PreviewArea& preview = shell.previewArea();
    preview.previewLabel->setText(QStringLiteral("VICE CITY   /   RADIO\n\n") + document.archive.entries.at(index).name);
    shell.playerBar().playerBar->show();
    preview.footerLabel->setText(QStringLiteral("Save as… converts ") + kind.toUpper() + QStringLiteral(" to ")
                                 + (kind == QLatin1String("adf") ? QStringLiteral("MP3") : QStringLiteral("ADF")));
}

void RadioPage::reset()
{
    stopAudio(playback);
}

void RadioPage::togglePlayback()
{
    // The button's text follows on the next tick.
    toggleAudio(playback);
}

void RadioPage::seek(int milliseconds)
{
    seekAudio(playback, milliseconds);
}

// The held flag is not needed here, as showProgress itself leaves a held slider alone.
PlaybackProgress RadioPage::tick(bool)
{
    showPlaying(shell.playerBar(), audioPlaying(playback));
    return audioProgress(playback);
}
