#include "preview/View.h"

#include "rig/Alignment.h"
#include "scene/ModelScene.h"
#include "scene/SceneRenderer.h"

#include <QKeyEvent>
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
    // Clicked, the view takes the keys (Home) from the entry list.
    setFocusPolicy(Qt::ClickFocus);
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
    const bool panning = (event->buttons() & Qt::MiddleButton)
        || ((event->buttons() & Qt::LeftButton) && (event->modifiers() & Qt::ShiftModifier));
    if (panning) {
        pan(delta);
    } else {
        yaw += float(delta.x()) * DegreesPerPixel;
        pitch = std::clamp(pitch + float(delta.y()) * DegreesPerPixel, -90.0f, 90.0f);
    }
    update();
}

void View::pan(const QPoint& delta)
{
    const SceneCamera turned = camera(Pose());
    const float scale = cameraScale(turned, size());
    if (!(scale > 0.0f))
        return;
    // The rotation is orthonormal: its transpose takes the view plane back to the model.
    target += cameraRotation(turned).transposed().mapVector(
        QVector3D(-float(delta.x()) / scale, 0.0f, float(delta.y()) / scale));
}

void View::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Home && event->modifiers() == Qt::NoModifier) {
        resetCamera();
        return;
    }
    QWidget::keyPressEvent(event);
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
    scene.camera = camera(pose);
    scene.floor = showFloor;
    return scene;
}

SceneCamera View::camera(const Pose& pose) const
{
    SceneCamera camera;
    camera.yaw = yaw;
    camera.pitch = pitch;
    camera.zoom = zoom;
    camera.radius = radius;
    if (followsRoot(model, clip)) {
        if (!pose.isEmpty())
            camera.anchor = pose[findFrameByTag(model, BoneTag::Root)].column(3).toVector3D();
    } else {
        camera.anchor = target;
        camera.orientation = uprightOrientation(upright());
    }
    return camera;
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

void View::resetCamera()
{
    yaw = frontYaw(upright());
    pitch = FrontViewPitch;
    fitCamera();
}
