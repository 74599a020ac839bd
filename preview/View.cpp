#include "preview/View.h"

#include "preview/SceneRenderer.h"
#include "rig/Alignment.h"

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
constexpr float MinRadius = 0.01f;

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
    renderScene(painter, size(), *this);
}

Pose View::currentPose() const
{
    if (hasReference())
        return alignToReference(model, reference, armsAngle, legsAngle, autoAlign, matchHeight);
    return evaluatePose(model, clip, playbackTime);
}

void View::fitCamera()
{
    QVector3D low(1e9f, 1e9f, 1e9f);
    QVector3D high(-1e9f, -1e9f, -1e9f);
    const auto extend = [&](const Model& shown, const Pose& pose) {
        for (const Geometry& geometry : shown.geometries)
            for (const QVector3D& p : posedPositions(shown, geometry, pose)) {
                low = QVector3D(std::min(low.x(), p.x()), std::min(low.y(), p.y()), std::min(low.z(), p.z()));
                high = QVector3D(std::max(high.x(), p.x()), std::max(high.y(), p.y()), std::max(high.z(), p.z()));
            }
    };
    const bool referenced = hasReference();
    extend(model, referenced ? alignToReference(model, reference, armsAngle, legsAngle, autoAlign, matchHeight)
                             : bindPose(model));
    if (referenced)
        extend(reference, bindPose(reference));
    target = (low + high) / 2.0f;
    radius = (high - low).length() / 2.0f;
    if (!(radius > MinRadius))
        radius = MinRadius;
    zoom = 1.0f;
    update();
}
