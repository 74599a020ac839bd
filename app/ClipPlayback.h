#pragma once

#include "animations/AnimationClip.h"
#include "app/PlayerBar.h"

#include <QElapsedTimer>

class ModelPage;

// An animation clip playing on the model page: its session holds the clip and its time, this
// the playing flag, the clock that advances it and how it plays (the clip bar's speed and
// loop).
struct ClipPlayback {
    bool animationPlaying = false;
    QElapsedTimer animationClock;
    double speed = 1.0;
    bool loop = true; // off: playback stops at the clip's end
};

// Puts animation on the model page at its start; it plays when play is set.
void startClip(ClipPlayback& clip, ModelPage& model, const AnimationClip& animation, bool play);
// Stops and takes the clip off the model page.
void stopClip(ClipPlayback& clip, ModelPage& model);
// Play or pause; a clip that stopped at its end without looping plays again from its start.
void toggleClip(ClipPlayback& clip, ModelPage& model);
void seekClip(ModelPage& model, int milliseconds);
// Pauses and moves one frame back (step -1) or forward (1), held within the clip.
void stepClip(ClipPlayback& clip, ModelPage& model, int step);
// Advances a playing clip by elapsedMs of play at its speed; reaching the end without looping
// stops it there.
void advanceClipBy(ClipPlayback& clip, ModelPage& model, qint64 elapsedMs);
// Advances a playing clip by the time since the last tick, unless the user holds the slider.
PlaybackProgress tickClip(ClipPlayback& clip, ModelPage& model, bool sliderHeld);
// Where the clip on the model page stands, for the slider.
PlaybackProgress clipProgress(const ModelPage& model);
