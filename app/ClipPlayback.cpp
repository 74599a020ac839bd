#include "app/ClipPlayback.h"

#include "app/ModelPage.h"
#include "app/Playback.h"

void startClip(ClipPlayback& clip, ModelPage& model, const AnimationClip& animation, bool play)
{
    model.setClip(animation);
    clip.animationClock.restart();
    clip.animationPlaying = play;
}

void stopClip(ClipPlayback& clip, ModelPage& model)
{
    clip.animationPlaying = false;
    model.setClip(AnimationClip());
}

void toggleClip(ClipPlayback& clip)
{
    clip.animationPlaying = !clip.animationPlaying;
    clip.animationClock.restart();
}

void seekClip(ModelPage& model, int milliseconds)
{
    model.setTime(float(milliseconds * 0.001));
}

PlaybackProgress tickClip(ClipPlayback& clip, ModelPage& model, bool sliderHeld)
{
    const ModelSession& session = model.session();
    if (clip.animationPlaying && session.clip().duration > 0.0 && !sliderHeld) {
        model.setTime(float(advanceClip(session.time(), clip.animationClock.restart(), session.clip().duration)));
    } else {
        // Restarting here keeps a paused or held clip from jumping when it resumes.
        clip.animationClock.restart();
    }
    return {clipMilliseconds(session.time()), clipMilliseconds(session.clip().duration)};
}
