/*
 * Plays MP3 bytes from memory: loading opens a buffer over them and makes it the player's source,
 * the calls between steer and read the player, and stopping undoes the loading in reverse order.
 */
#include "app/AudioPlayback.h"

#include <QUrl>

void loadAudio(AudioPlayback& audio, const QByteArray& mp3)
{
    audio.audioBuffer.setData(mp3);
    audio.audioBuffer.open(QIODevice::ReadOnly);
    // The URL only tells the player the stream is MP3.
    audio.mediaPlayer.setSourceDevice(&audio.audioBuffer, QUrl(QStringLiteral("file:///radio.mp3")));
}

void stopAudio(AudioPlayback& audio)
{
    audio.mediaPlayer.stop();
    // The player lets go of the buffer before it is closed and emptied, so it is not left reading
    // a closed device.
    audio.mediaPlayer.setSourceDevice(nullptr, QUrl());
    audio.audioBuffer.close();
    audio.audioBuffer.setData(QByteArray());
}

void toggleAudio(AudioPlayback& audio)
{
    if (audioPlaying(audio))
        audio.mediaPlayer.pause();
    else
        audio.mediaPlayer.play();
}

void seekAudio(AudioPlayback& audio, int milliseconds)
{
    audio.mediaPlayer.setPosition(milliseconds);
}

bool audioPlaying(const AudioPlayback& audio)
{
    return audio.mediaPlayer.playbackState() == QMediaPlayer::PlayingState;
}

PlaybackProgress audioProgress(const AudioPlayback& audio)
{
    return {audio.mediaPlayer.position(), audio.mediaPlayer.duration()};
}
