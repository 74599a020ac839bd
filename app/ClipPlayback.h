#pragma once

#include "animations/AnimationClip.h"
#include "app/PlayerBar.h"

#include <QElapsedTimer>

class ModelPage;

// An animation clip playing on the model page: its session holds the clip and its time, this
// the playing flag and the clock that advances it.
struct ClipPlayback {
    bool animationPlaying = false;
    QElapsedTimer animationClock;
};

// Puts animation on the model page at its start; it plays when play is set.
void startClip(ClipPlayback& clip, ModelPage& model, const AnimationClip& animation, bool play);
// Stops and takes the clip off the model page.
void stopClip(ClipPlayback& clip, ModelPage& model);
void toggleClip(ClipPlayback& clip);
void seekClip(ModelPage& model, int milliseconds);
// Advances a playing clip by the time since the last tick, unless the user holds the slider.
PlaybackProgress tickClip(ClipPlayback& clip, ModelPage& model, bool sliderHeld);
