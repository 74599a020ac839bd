#include "app/ClipPlayback.h"

#include "app/Playback.h"
#include "preview/View.h"

void startClip(ClipPlayback& clip, const AnimationClip& animation, bool play)
{
    clip.view->clip = animation;
    clip.view->playbackTime = 0.0f;
    clip.view->update();
    clip.animationClock.restart();
    clip.animationPlaying = play;
}

void stopClip(ClipPlayback& clip)
{
    clip.animationPlaying = false;
    clip.view->clip = AnimationClip();
    clip.view->playbackTime = 0.0f;
    clip.view->update();
}

void toggleClip(ClipPlayback& clip)
{
    clip.animationPlaying = !clip.animationPlaying;
    clip.animationClock.restart();
}

void seekClip(ClipPlayback& clip, int milliseconds)
{
    clip.view->playbackTime = float(milliseconds * 0.001);
    clip.view->update();
}

PlaybackProgress tickClip(ClipPlayback& clip, bool sliderHeld)
{
    View& view = *clip.view;
    if (clip.animationPlaying && view.clip.duration > 0.0 && !sliderHeld) {
        view.playbackTime = float(advanceClip(view.playbackTime, clip.animationClock.restart(), view.clip.duration));
        view.update();
    } else {
        // Restarting here keeps a paused or held clip from jumping when it resumes.
        clip.animationClock.restart();
    }
    return {clipMilliseconds(view.playbackTime), clipMilliseconds(view.clip.duration)};
}
