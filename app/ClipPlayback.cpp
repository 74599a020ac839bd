/*
 * Moves a clip along on the model. The clip and its current time live in the model's session,
 * while the playback state holds the clock, the playing flag, speed and loop. A tick measures the
 * real time since the clock's last restart, turns it into a new clip time and sets that on the
 * model; seeking and stepping set a time directly.
 */
#include "app/ClipPlayback.h"

#include "app/ClipFrames.h"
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

void toggleClip(ClipPlayback& clip, ModelPage& model)
{
    clip.animationPlaying = !clip.animationPlaying;
    // Drops the time spent paused, so play resumes where it stopped.
    clip.animationClock.restart();
    const ModelSession& session = model.session();
    // Without looping, a clip resting at its end has nothing left to play, so it starts over from
    // 0.
    if (clip.animationPlaying && !clip.loop && session.time() >= session.clip().duration)
        model.setTime(0.0f);
}

void seekClip(ModelPage& model, int milliseconds)
{
    model.setTime(float(milliseconds * 0.001));
}

void stepClip(ClipPlayback& clip, ModelPage& model, int step)
{
    clip.animationPlaying = false;
    const ModelSession& session = model.session();
    model.setTime(float(steppedFrameTime(session.time(), session.clip().duration, step)));
}

void advanceClipBy(ClipPlayback& clip, ModelPage& model, qint64 elapsedMs)
{
    const ModelSession& session = model.session();
    // The negated test turns away a length that is not a number along with zero and negative ones.
    if (!clip.animationPlaying || !(session.clip().duration > 0.0))
        return;
    const ClipAdvance advanced = advanceClip(session.time(), elapsedMs, session.clip().duration, clip.speed, clip.loop);
    model.setTime(float(advanced.time));
    if (advanced.ended)
        clip.animationPlaying = false;
}

PlaybackProgress tickClip(ClipPlayback& clip, ModelPage& model, bool sliderHeld)
{
    // Restarting on every tick keeps a paused or held clip from jumping when it resumes.
    const qint64 elapsed = clip.animationClock.restart();
    if (!sliderHeld)
        advanceClipBy(clip, model, elapsed);
    return clipProgress(model);
}

PlaybackProgress clipProgress(const ModelPage& model)
{
    const ModelSession& session = model.session();
    return {clipMilliseconds(session.time()), clipMilliseconds(session.clip().duration)};
}
