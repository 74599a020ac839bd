#include "preview/View.h"

#include "rig/Alignment.h"
#include "scene/ModelScene.h"
#include "scene/SceneRenderer.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr float DegreesPerPixel = 0.6f;
constexpr float ZoomPerWheelStep = 1.001f; // per eighth of a degree
constexpr float MinZoom = 0.1f;
constexpr float MaxZoom = 15.0f;
const QColor PlaceholderColour(0xb9, 0xc9, 0xda);

} // namespace

View::View(QWidget* parent)
    : QWidget(parent)
{
}

View::~View() = default;

void View::mousePressEvent(QMouseEvent* event)
{
    lastMousePos = event->position().toPoint();
}

void View::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    const QPoint delta = position - lastMousePos;
    lastMousePos = position;
    yaw += float(delta.x()) * DegreesPerPixel;
    pitch = std::clamp(pitch + float(delta.y()) * DegreesPerPixel, -90.0f, 90.0f);
    update();
}

void View::wheelEvent(QWheelEvent* event)
{
    zoom = std::clamp(zoom * std::pow(ZoomPerWheelStep, float(event->angleDelta().y())), MinZoom, MaxZoom);
    update();
}

void View::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (model.geometries.isEmpty()) {
        painter.fillRect(rect(), Scene().background);
        painter.setPen(PlaceholderColour);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Choose a DFF model for playback"));
        return;
    }
    renderScene(painter, size(), scene());
}

Scene View::scene() const
{
    Scene scene;
    const Pose pose = currentPose();
    scene.meshes = posedMeshes(model, pose);
    if (hasReference())
        scene.reference = posedMeshes(reference, bindPose(reference));
    if (showBones)
        scene.bones = poseBones(model, pose);
    scene.camera.yaw = yaw;
    scene.camera.pitch = pitch;
    scene.camera.zoom = zoom;
    scene.camera.radius = radius;
    if (followsRoot(model, clip)) {
        scene.camera.anchor = pose[findFrameByTag(model, BoneTag::Root)].column(3).toVector3D();
    } else {
        scene.camera.anchor = target;
        scene.camera.orientation = uprightOrientation(hasReference() ? reference : model);
    }
    return scene;
}

Pose View::currentPose() const
{
    if (hasReference())
        return alignToReference(model, reference, armsAngle, legsAngle, autoAlign, matchHeight);
    return evaluatePose(model, clip, playbackTime);
}

void View::fitCamera()
{
    FittedBox box;
    const bool referenced = hasReference();
    box.extend(posedMeshes(model, referenced ? alignToReference(model, reference, armsAngle, legsAngle, autoAlign, matchHeight)
                                             : bindPose(model)));
    if (referenced)
        box.extend(posedMeshes(reference, bindPose(reference)));
    target = box.centre();
    radius = box.radius();
    zoom = 1.0f;
    update();
}
