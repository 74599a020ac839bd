#pragma once

#include <QtGlobal>

class QLabel;
class QPushButton;
class QSlider;
class QWidget;

// Play button, time slider and time text, shared by radio audio and animation clips.
struct PlayerBar {
    QWidget* playerBar = nullptr;
    QPushButton* playButton = nullptr;
    QSlider* timeSlider = nullptr;
    QLabel* timeLabel = nullptr;
};

// Built hidden, with pageRow (the controls of one page that plays, shown by that page) under
// the play button, slider and time.
PlayerBar buildPlayerBar(QWidget* pageRow);
// Fixes the Play button to the width of its wider text; call once the bar is in the styled window.
void fixPlayButtonWidth(const PlayerBar& bar);

// Where a source stands, as the tick shows it.
struct PlaybackProgress {
    qint64 positionMs = 0;
    qint64 durationMs = 0;
};

// Moves the slider (unless the user holds it) and writes the time text.
void showProgress(const PlayerBar& bar, const PlaybackProgress& progress);
// "Pause" while playing, else "Play".
void showPlaying(const PlayerBar& bar, bool playing);
