#pragma once

#include "app/PlayerBar.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QByteArray>
#include <QMediaPlayer>

// Radio audio: the player reads MP3 bytes held in memory. Declaration order is the reverse
// of the teardown order: the player goes before the buffer and the output it uses.
struct AudioPlayback {
    AudioPlayback() { mediaPlayer.setAudioOutput(&audioOutput); }

    QAudioOutput audioOutput;
    QBuffer audioBuffer;
    QMediaPlayer mediaPlayer;
};

// Hands mp3 to the player, stopped at the start.
void loadAudio(AudioPlayback& audio, const QByteArray& mp3);
// Stops and lets go of the bytes.
void stopAudio(AudioPlayback& audio);
void toggleAudio(AudioPlayback& audio);
void seekAudio(AudioPlayback& audio, int milliseconds);
bool audioPlaying(const AudioPlayback& audio);
PlaybackProgress audioProgress(const AudioPlayback& audio);
