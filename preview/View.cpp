#include "preview/View.h"

#include "preview/SceneRenderer.h"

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

void View::setScene(const Scene& scene)
{
    shown = scene;
    update();
}

void View::fitCamera()
{
    target = (shown.framedLow + shown.framedHigh) / 2.0f;
    radius = (shown.framedHigh - shown.framedLow).length() / 2.0f;
    if (!(radius > MinRadius))
        radius = MinRadius;
    zoom = 1.0f;
    update();
}
