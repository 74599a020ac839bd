#pragma once

#include "animations/AnimationClip.h"
#include "app/PlayerBar.h"

#include <QElapsedTimer>

class View;

// An animation clip playing on the View: the View holds the clip and its time, this the
// playing flag and the clock that advances it.
struct ClipPlayback {
    View* view = nullptr;
    bool animationPlaying = false;
    QElapsedTimer animationClock;
};

// Puts animation on the View at its start; it plays when play is set.
void startClip(ClipPlayback& clip, const AnimationClip& animation, bool play);
// Stops and takes the clip off the View.
void stopClip(ClipPlayback& clip);
void toggleClip(ClipPlayback& clip);
void seekClip(ClipPlayback& clip, int milliseconds);
// Advances a playing clip by the time since the last tick, unless the user holds the slider.
PlaybackProgress tickClip(ClipPlayback& clip, bool sliderHeld);
