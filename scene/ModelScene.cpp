/*
 * Derives what a view needs from a model and a pose: deformed meshes, bone segments, a bounding
 * box and the angles that show the front. The functions keep no state; FittedBox alone
 * accumulates, growing with each extend call. The orientation and yaw are both taken from the bind
 * pose, so an animation does not turn the view.
 */
#include "scene/ModelScene.h"

#include "rig/Alignment.h"

#include <algorithm>
#include <stdexcept>

QList<SceneMesh> posedMeshes(const Model& model, const Pose& pose)
{
    QList<SceneMesh> meshes;
    meshes.reserve(model.geometries.size());
    for (const Geometry& geometry : model.geometries)
        meshes.append({posedPositions(model, geometry, pose), geometry.triangles});
    return meshes;
}

QList<SceneBone> poseBones(const Model& model, const Pose& pose)
{
    QList<SceneBone> bones;
    for (qsizetype i = 0; i < model.frames.size(); ++i) {
        const int parent = model.frames[i].parent;
        // Roots have parent -1 and no segment, but a root still serves as the start of its
        // children's bones. Column 3 of a pose matrix is the joint's position.
        if (parent != -1)
            bones.append({pose[parent].column(3).toVector3D(), pose[i].column(3).toVector3D()});
    }
    return bones;
}

void FittedBox::extend(const QList<SceneMesh>& meshes)
{
    for (const SceneMesh& mesh : meshes)
        for (const QVector3D& p : mesh.positions) {
            low = QVector3D(std::min(low.x(), p.x()), std::min(low.y(), p.y()), std::min(low.z(), p.z()));
            high = QVector3D(std::max(high.x(), p.x()), std::max(high.y(), p.y()), std::max(high.z(), p.z()));
        }
}

float FittedBox::radius() const
{
    const float half = (high - low).length() / 2.0f;
    return half > MinFitRadius ? half : MinFitRadius;
}

bool followsRoot(const Model& model, const AnimationClip& clip)
{
    if (findFrameByTag(model, BoneTag::Root) < 0 || findFrameByTag(model, BoneTag::Pelvis) < 0 || clip.tracks.isEmpty())
        return false;
    // Only the first track is examined, so a root track further down does not count.
    const AnimationTrack& first = clip.tracks.first();
    return first.hasTranslation
        && (first.boneId == 0 || first.name.compare(QLatin1String("Root"), Qt::CaseInsensitive) == 0);
}

QMatrix4x4 uprightOrientation(const Model& upright)
{
    QMatrix4x4 body = bodyFrame(upright, bindPose(upright), false);
    // Dropping the translation leaves a pure turn about the origin, so the inverse does not shift
    // the model.
    body.setColumn(3, QVector4D(0.0f, 0.0f, 0.0f, 1.0f));
    return body.inverted();
}

float frontYaw(const Model& upright)
{
    const Pose bind = bindPose(upright);
    try {
        // The result is discarded: returning without an exception is the test for a body frame.
        bodyFrame(upright, bind, true);
        return FrontViewYaw;
    } catch (const std::runtime_error&) {
    }
    FittedBox box;
    box.extend(posedMeshes(upright, bind));
    // Extents of 4 along X and 2 along Y give a yaw of -70; the reverse, or a tie, gives 200.
    const QVector3D extent = box.high - box.low;
    // The camera looks along +Y: a half turn shows the +Y end, a quarter turn back the +X end.
    return FrontViewYaw + (extent.x() > extent.y() ? -90.0f : 180.0f);
}
