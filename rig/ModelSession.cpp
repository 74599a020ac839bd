/*
 * Holds the model variants, clip, time, part choices and optional reference of a view, and turns
 * them into a Scene on request. Setters record a change and drop the cached pose, framing box or
 * front yaw that it makes stale. scene() refills what is absent, taking the pose from
 * currentPose(): the clip at the current time, or the aligned pose while there is a reference.
 * Aligning can throw, so the setters that align do so before they change any state.
 */
#include "rig/ModelSession.h"

#include "models/ModelParts.h"
#include "models/Wheels.h"
#include "renderware/Require.h"
#include "rig/Alignment.h"
#include "rig/FrontView.h"

#include <algorithm>

namespace {

// model() returns a reference, so it needs a lasting object to name when no variant is shown.
const Model NoModel;

// A clip that moves its root (its first track, by tag or by name) on a model with root and
// pelvis tags carries the character away from where the camera was fitted.
bool followsRoot(const Model& model, const AnimationClip& clip)
{
    if (findFrameByTag(model, BoneTag::Root) < 0 || findFrameByTag(model, BoneTag::Pelvis) < 0 || clip.tracks.isEmpty())
        return false;
    const AnimationTrack& first = clip.tracks.first();
    return first.hasTranslation
        && (first.boneId == 0 || first.name.compare(QLatin1String("Root"), Qt::CaseInsensitive) == 0);
}

SceneMesh sceneMesh(const Geometry& geometry, const QList<QVector3D>& positions)
{
    QList<SceneMaterial> materials;
    for (const Material& material : geometry.materials.materials)
        materials.append({material.colour, material.texture ? material.texture->name : QString()});
    // value(0) yields an empty list for a geometry without UV sets, where indexing would be out of
    // range.
    return {positions, geometry.triangles, geometry.uvSets.value(0), materials};
}

// What the games draw of model in pose: every atomic that parts shows, the wheel at each
// wheel dummy instead of on its own frame. A model built without atomics draws its geometries.
QList<SceneMesh> posedMeshes(const Model& model, const Pose& pose, const QList<bool>& parts)
{
    QList<SceneMesh> meshes;
    if (model.atomics.isEmpty()) {
        for (const Geometry& geometry : model.geometries)
            meshes.append(sceneMesh(geometry, posedPositions(model, geometry, pose)));
        return meshes;
    }
    const qsizetype wheel = wheelAtomic(model);
    const QList<QMatrix4x4> hubs = wheel < 0 ? QList<QMatrix4x4>() : wheelPlacements(model, pose);
    for (qsizetype a = 0; a < model.atomics.size(); ++a) {
        // An atomic beyond the end of parts counts as shown.
        if (!parts.value(a, true))
            continue;
        const Atomic& atomic = model.atomics[a];
        const Geometry& geometry = model.geometries[atomic.geometryIndex];
        // One wheel atomic is drawn once per hub. With no hubs, or with a skin, it is drawn like
        // the other atomics.
        if (a == wheel && !hubs.isEmpty() && geometry.skinVertices.isEmpty()) {
            for (const QMatrix4x4& hub : hubs)
                meshes.append(sceneMesh(geometry, placedPositions(geometry, hub)));
        } else if (geometry.skinVertices.isEmpty()) {
            // Without a skin the geometry moves rigidly with its atomic's frame; a skinned one
            // needs the whole pose.
            meshes.append(sceneMesh(geometry, placedPositions(geometry, pose[atomic.frameIndex])));
        } else {
            meshes.append(sceneMesh(geometry, posedPositions(model, geometry, pose)));
        }
    }
    return meshes;
}

// Frame root and every frame below it, in a model whose frames come after their parents.
QList<bool> subtree(const Model& model, int root)
{
    QList<bool> below(model.frames.size(), false);
    for (qsizetype i = 0; i < model.frames.size(); ++i) {
        const int parent = model.frames[i].parent;
        below[i] = i == root || (parent >= 0 && below[parent]);
    }
    return below;
}

// Grows box in place. The caller starts it inside out, low at 1e9 and high at -1e9, so the first
// point sets both corners; with no points it stays that way.
void extend(QPair<QVector3D, QVector3D>& box, const QList<SceneMesh>& meshes)
{
    QVector3D& low = box.first;
    QVector3D& high = box.second;
    for (const SceneMesh& mesh : meshes)
        for (const QVector3D& p : mesh.positions) {
            low = QVector3D(std::min(low.x(), p.x()), std::min(low.y(), p.y()), std::min(low.z(), p.z()));
            high = QVector3D(std::max(high.x(), p.x()), std::max(high.y(), p.y()), std::max(high.z(), p.z()));
        }
}

} // namespace

void ModelSession::setVariants(const QList<Model>& variants)
{
    shownVariants = variants;
    // For an empty list showVariant(0) returns at once, and -1 then makes model() fall back to
    // NoModel instead of indexing the list.
    shown = -1;
    parts.clear();
    showVariant(0);
    changed();
}

void ModelSession::showVariant(int index)
{
    if (index < 0 || index >= shownVariants.size())
        return;
    shown = index;
    // Must follow the change of shown, which model() reads.
    parts = defaultShownParts(model());
    clearReference();
    // clearReference() drops the caches only if there was a reference, so they are dropped here in
    // either case.
    changed();
}

void ModelSession::setPartShown(qsizetype atomic, bool drawn)
{
    if (atomic < 0 || atomic >= parts.size() || parts[atomic] == drawn)
        return;
    parts[atomic] = drawn;
    // The pose and the front yaw do not depend on which parts are drawn, so they are kept.
    framed.reset();
}

const Model& ModelSession::model() const
{
    return shown < 0 ? NoModel : shownVariants[shown];
}

void ModelSession::setClip(const AnimationClip& clip)
{
    shownClip = clip;
    playbackTime = 0.0f;
    // An aligned pose does not depend on the clip. The framing box is kept too, since it is not
    // built from the clip's pose, and the camera's fit stays put when clips change.
    if (!hasReference())
        pose.reset();
}

void ModelSession::setTime(float seconds)
{
    if (seconds == playbackTime)
        return;
    playbackTime = seconds;
    // The aligned pose stands still.
    if (!hasReference())
        pose.reset();
}

bool ModelSession::movesRoot() const
{
    return followsRoot(model(), shownClip);
}

void ModelSession::setRootMotion(bool on)
{
    if (on == withRootMotion)
        return;
    withRootMotion = on;
    if (!hasReference())
        pose.reset();
}

Pose ModelSession::clipPose() const
{
    const Model& shownModel = model();
    Pose posed = evaluatePose(shownModel, shownClip, playbackTime);
    if (withRootMotion || !movesRoot())
        return posed;
    const int root = findFrameByTag(shownModel, BoneTag::Root);
    // The clip's own start is the fixed point, not the bind pose. If the root starts at x = 1 and
    // is now at x = 3.5, everything below it shifts by -2.5.
    const QVector3D start = evaluatePose(shownModel, shownClip, 0.0f)[root].column(3).toVector3D();
    const QVector3D now = posed[root].column(3).toVector3D();
    // Across the floor only: the steps' rise and fall stay.
    QMatrix4x4 back;
    back.translate(start.x() - now.x(), start.y() - now.y(), 0.0f);
    const QList<bool> moved = subtree(shownModel, root);
    // Frames outside the root's subtree were not carried along by it, so they are left where they
    // are.
    for (qsizetype i = 0; i < posed.size(); ++i)
        if (moved[i])
            posed[i] = back * posed[i];
    return posed;
}

Pose ModelSession::alignedPose(const AlignmentSettings& with) const
{
    return alignToReference(model(), referenceModel, with.armsAngle, with.legsAngle, with.automatic, with.matchHeight);
}

void ModelSession::setReference(const Model& reference)
{
    require(!model().boneFrames.isEmpty() && !reference.boneFrames.isEmpty() && !reference.geometries.isEmpty(),
            QStringLiteral("Choose two skinned humanoid models"));
    const AlignmentSettings defaults;
    // Computed into a local first: if the models cannot be aligned, the exception leaves the
    // previous reference, settings and pose as they were.
    const Pose aligned = alignToReference(model(), reference, defaults.armsAngle, defaults.legsAngle,
                                          defaults.automatic, defaults.matchHeight);
    referenceModel = reference;
    settings = defaults;
    changed();
    // Stored after changed(), which would otherwise discard it; currentPose() then need not align
    // again.
    pose = aligned;
}

void ModelSession::clearReference()
{
    // Asked before the next line replaces the reference.
    const bool loaded = hasReference();
    referenceModel = Model();
    settings.matchHeight = false;
    if (loaded)
        changed();
}

void ModelSession::setAlignment(const AlignmentSettings& with)
{
    if (!hasReference()) {
        settings = with;
        return;
    }
    // Aligned with the new settings before they are stored, so a failure keeps the old settings
    // and their pose.
    const Pose aligned = alignedPose(with);
    settings = with;
    changed();
    pose = aligned;
}

// For changes of model, reference or alignment, on which all three cached values depend. Each is
// rebuilt when next asked for.
void ModelSession::changed()
{
    pose.reset();
    framed.reset();
    front.reset();
}

const Pose& ModelSession::currentPose() const
{
    if (!pose)
        pose = hasReference() ? alignedPose(settings) : clipPose();
    return *pose;
}

Scene ModelSession::scene() const
{
    const Model& shownModel = model();
    Scene scene;
    const Pose& posed = currentPose();
    scene.meshes = posedMeshes(shownModel, posed, parts);
    if (hasReference())
        scene.reference = posedMeshes(referenceModel, bindPose(referenceModel), defaultShownParts(referenceModel));
    for (qsizetype i = 0; i < shownModel.frames.size(); ++i) {
        const int parent = shownModel.frames[i].parent;
        // A frame without a parent has no bone leading to it.
        if (parent != -1)
            scene.bones.append({posed[parent].column(3).toVector3D(), posed[i].column(3).toVector3D()});
    }
    scene.followsRoot = movesRoot();
    if (scene.followsRoot) {
        // movesRoot() has already established that the tag exists, so the index is valid.
        const int root = findFrameByTag(shownModel, BoneTag::Root);
        // On the spot the camera stands where the clip starts, so the steps' rise and fall show.
        scene.rootPosition = (withRootMotion ? posed : evaluatePose(shownModel, shownClip, 0.0f))[root].column(3).toVector3D();
    }
    // Turn the character about its own body axes, whichever way the file has it face.
    const Model& upright = hasReference() ? referenceModel : shownModel;
    scene.bodyAxes = bodyFrame(upright, bindPose(upright), false);
    // bodyFrame() puts the pelvis position in this column; with the origin there instead, the
    // matrix only turns.
    scene.bodyAxes.setColumn(3, QVector4D(0.0f, 0.0f, 0.0f, 1.0f));
    if (!front)
        front = frontYaw(upright);
    scene.frontYaw = *front;
    if (!framed) {
        QPair<QVector3D, QVector3D> box(QVector3D(1e9f, 1e9f, 1e9f), QVector3D(-1e9f, -1e9f, -1e9f));
        if (hasReference()) {
            extend(box, scene.meshes);
            extend(box, scene.reference);
        } else {
            // Framed on the bind pose, so the box does not change from frame to frame while a clip
            // plays. An aligned pose stands still and is framed as drawn, together with the
            // reference.
            extend(box, posedMeshes(shownModel, bindPose(shownModel), parts));
        }
        framed = box;
    }
    scene.framedLow = framed->first;
    scene.framedHigh = framed->second;
    return scene;
}
