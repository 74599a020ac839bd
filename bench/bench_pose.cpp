// One preview repaint's posing of a 32-bone character of 5,000 vertices with four influences
// each under a 32-track clip: evaluatePose + posedPositions, against a bare loop that blends
// the same four influences per vertex from skinning matrices computed beforehand. Then the
// model session's pose as the preview asks for it: at a new time, and again at the same time.
#include "SyntheticPed.h"
#include "Timing.h"
#include "models/Pose.h"
#include "rig/ModelSession.h"

#include <QQuaternion>

#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// The bone count is also the number of tracks in each clip and of skinning matrices in the bare
// loop, so the three stay in step when it changes.
constexpr int Bones = 32;
constexpr int Vertices = 5000;
constexpr int KeysPerTrack = 30;
constexpr float ClipSeconds = 1.0f;
// Each timed call runs this many frames, and the results are divided by it at the end to give
// milliseconds per frame.
constexpr int FramesPerRound = 200;
constexpr int Rounds = 25;

struct Character {
    Model model;
    AnimationClip idClip; // tracks found by bone id, as San Andreas clips are
    AnimationClip nameClip; // tracks found by name, as Vice City clips on a root-tagged ped are
};

Character character()
{
    // The fixed seed gives the same mesh, weights and keys on every run, so results can be
    // compared between runs.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    Character c;
    // Bone 0 is the root tag, so a Root/Pelvis clip is matched by name.
    c.model = syntheticPed(random, Bones, Vertices, 0);
    Model& m = c.model;
    // Uneven weights, as real skins have.
    for (SkinVertex& s : m.geometries[0].skinVertices) {
        float sum = 0.0f;
        for (float& w : s.weights) {
            // The floor of 0.1 keeps each weight above zero, so all four influences count and the
            // sum is at least 0.4 before it divides.
            w = 0.1f + std::fabs(unit(random));
            sum += w;
        }
        for (float& w : s.weights)
            w /= sum;
    }

    for (int t = 0; t < Bones; ++t) {
        // Track t takes the name of frame t + 1 and the id t, so the model needs at least Bones +
        // 1 frames.
        AnimationTrack track{m.frames[t + 1].name, t, t == 0, {}};
        // Dividing by KeysPerTrack - 1 puts key 0 at 0 s and key 29 exactly at ClipSeconds, where
        // the clip ends.
        for (int k = 0; k < KeysPerTrack; ++k)
            track.keys.append(Keyframe{ClipSeconds * float(k) / float(KeysPerTrack - 1), randomTurn(random, 40.0f),
                                       QVector3D(0, 0, 0.05f * unit(random))});
        c.idClip.tracks.append(track);
    }
    c.idClip.duration = ClipSeconds;
    // The copy shares keys and duration with idClip. Only the first two tracks get another name
    // and id, so a difference in time comes from how tracks find their bones.
    c.nameClip = c.idClip;
    c.nameClip.tracks[0].name = QStringLiteral("Root");
    c.nameClip.tracks[0].boneId = 1;
    c.nameClip.tracks[1].name = QStringLiteral("Pelvis");
    c.nameClip.tracks[1].boneId = 2;
    return c;
}

// The same data laid out flat, with the skinning matrices of one pose as 3 x 4 rows.
struct BareLoop {
    std::vector<std::array<float, 12>> skinning;
    // Three floats per vertex: vertex v starts at index 3 * v, and out has the same layout.
    std::vector<float> positions;
    std::vector<std::array<std::uint8_t, 4>> bones;
    std::vector<std::array<float, 4>> weights;
    std::vector<float> out;
};

BareLoop bareLoop(const Model& m, const Pose& pose)
{
    BareLoop bare;
    const Geometry& g = m.geometries[0];
    for (int b = 0; b < Bones; ++b) {
        // A pose is indexed by frame but the inverse bind matrices by bone, so boneFrames
        // translates. The right-hand matrix acts first: it takes a vertex into the bone's space,
        // then the pose places it.
        const QMatrix4x4 s = pose[m.boneFrames[b]] * g.inverseBindMatrices[b];
        std::array<float, 12> rows;
        // The fourth row is left out because blend has no use for it. Column 3 of each row is the
        // translation, read there as m[3], m[7] and m[11].
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                rows[r * 4 + c] = s(r, c);
        bare.skinning.push_back(rows);
    }
    for (int v = 0; v < Vertices; ++v) {
        bare.positions.insert(bare.positions.end(), {g.positions[v].x(), g.positions[v].y(), g.positions[v].z()});
        bare.bones.push_back(g.skinVertices[v].bones);
        bare.weights.push_back(g.skinVertices[v].weights);
    }
    bare.out.resize(bare.positions.size());
    return bare;
}

// Adds up four weighted transforms per vertex without skipping zero weights or dividing by their
// sum, so the weights must already add up to 1. The output is sized beforehand, which keeps
// allocation out of the timing.
void blend(BareLoop& bare)
{
    for (int v = 0; v < Vertices; ++v) {
        const float x = bare.positions[3 * v], y = bare.positions[3 * v + 1], z = bare.positions[3 * v + 2];
        float sx = 0, sy = 0, sz = 0;
        for (int k = 0; k < 4; ++k) {
            const float w = bare.weights[v][k];
            const float* m = bare.skinning[bare.bones[v][k]].data();
            sx += w * (m[0] * x + m[1] * y + m[2] * z + m[3]);
            sy += w * (m[4] * x + m[5] * y + m[6] * z + m[7]);
            sz += w * (m[8] * x + m[9] * y + m[10] * z + m[11]);
        }
        bare.out[3 * v] = sx;
        bare.out[3 * v + 1] = sy;
        bare.out[3 * v + 2] = sz;
    }
}

// A store to a volatile has to happen, so the optimiser cannot drop the calculation of the value
// stored here.
volatile float sink;

// Spreads the frames evenly over the clip: frame 50 gives 0.25 s and frame 199 gives 0.995 s.
// Neighbouring frames differ in time, so each asks for a new pose.
float timeAt(int frame)
{
    return ClipSeconds * float(frame % FramesPerRound) / float(FramesPerRound);
}

} // namespace

int main()
{
    const Character c = character();
    const Model& m = c.model;
    int matches = 0;
    evaluatePose(m, c.idClip, 0.5f, &matches);
    int nameMatches = 0;
    evaluatePose(m, c.nameClip, 0.5f, &nameMatches);
    BareLoop bare = bareLoop(m, evaluatePose(m, c.idClip, 0.5f));

    // Turns a one-frame job into a job of FramesPerRound frames. The inner lambda holds its own
    // copy of the function, since the argument may be a temporary that is gone when the job runs.
    const auto frames = [](const std::function<void(float)>& one) {
        return [one] {
            for (int f = 0; f < FramesPerRound; ++f)
                one(timeAt(f));
        };
    };
    const auto posing = [&](const AnimationClip& clip) {
        return frames([&](float t) { sink = posedPositions(m, m.geometries[0], evaluatePose(m, clip, t))[17].x(); });
    };
    // One pose made outside the timing, so that skinMs measures posedPositions alone.
    const Pose fixed = evaluatePose(m, c.idClip, 0.5f);
    ModelSession session;
    session.setVariants({m});
    session.setClip(c.idClip);

    // Interleaved rounds, so both sides see the same machine state.
    std::vector<double> bareMs, poseMs, nameMs, evaluateMs, skinMs, sessionMs, keptMs;
    for (int r = 0; r < Rounds; ++r) {
        bareMs.push_back(medianMs(frames([&](float) {
            blend(bare);
            sink = bare.out[17];
        }), 1));
        poseMs.push_back(medianMs(posing(c.idClip), 1));
        nameMs.push_back(medianMs(posing(c.nameClip), 1));
        evaluateMs.push_back(medianMs(frames([&](float t) { sink = evaluatePose(m, c.idClip, t)[5](0, 0); }), 1));
        skinMs.push_back(medianMs(frames([&](float) { sink = posedPositions(m, m.geometries[0], fixed)[17].x(); }), 1));
        // Setting a different time before each scene() keeps the session from answering with the
        // pose of the frame before.
        sessionMs.push_back(medianMs(frames([&](float t) {
            session.setTime(t);
            sink = session.scene().meshes[0].positions[17].x();
        }), 1));
        // No setTime here: the session still stands at the last time of the run above, so this
        // measures reading the kept pose.
        keptMs.push_back(medianMs(frames([&](float) { sink = session.currentPose()[5](0, 0); }), 1));
    }
    // Takes its samples by value, so sorting leaves the caller's list alone. With 25 rounds it
    // picks index 12, then divides by the frames in a round.
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2] / FramesPerRound;
    };
    const double base = median(bareMs);
    std::printf("bench_pose: %d bones, %d vertices x 4 influences, %d tracks x %d keys\n", Bones, Vertices, Bones,
                KeysPerTrack);
    std::printf("  bare 4-influence blend from precomputed matrices: %.4f ms per frame\n", base);
    std::printf("  evaluatePose + posedPositions (id matching, %d frames matched): %.4f ms = %.2fx (goal <= 1.5x)\n",
                matches, median(poseMs), median(poseMs) / base);
    std::printf("    of which evaluatePose:  %.4f ms (%.2fx)\n", median(evaluateMs), median(evaluateMs) / base);
    std::printf("    of which posedPositions: %.4f ms (%.2fx)\n", median(skinMs), median(skinMs) / base);
    std::printf("  the same with name matching (%d frames matched): %.4f ms = %.2fx\n", nameMatches, median(nameMs),
                median(nameMs) / base);
    std::printf("  ModelSession at a new time (setTime + scene): %.4f ms = %.2fx\n", median(sessionMs),
                median(sessionMs) / base);
    std::printf("  ModelSession at an unchanged time (currentPose, kept): %.5f ms = %.3fx\n", median(keptMs),
                median(keptMs) / base);
    return 0;
}
