/*
 * Turns mouse, wheel and key input into changes of the camera fields and paints the held scene
 * from them. Handlers only alter fields and ask for a repaint; paintEvent then packs the fields
 * through camera() for renderScene. setScene leaves the camera alone, so a caller that wants the
 * new scene framed calls fitCamera or resetCamera after it, as both read the held scene's box.
 */
#include "preview/View.h"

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
constexpr float MinRadius = 0.01f;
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
    // Without this the first move would be measured from the end of the previous drag and the view
    // would jump.
    lastMousePos = event->position().toPoint();
}

void View::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    const QPoint delta = position - lastMousePos;
    lastMousePos = position;
    // A drag that matches neither combination orbits, whichever button is held.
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
    const SceneCamera now = camera();
    // Pixels per model unit: at 50, a drag of 100 pixels right moves target 2 units left. Screen y
    // grows downwards, hence the opposite signs.
    const float scale = cameraScale(now, size());
    if (!(scale > 0.0f))
        return;
    // The rotation is orthonormal: its transpose takes the view plane back to the model.
    target += cameraRotation(shown, now).transposed().mapVector(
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
    // The power makes equal turns up and down cancel; a usual notch of 120 zooms by 1.001^120,
    // about 1.13.
    zoom = std::clamp(zoom * std::pow(ZoomPerWheelStep, float(event->angleDelta().y())), MinZoom, MaxZoom);
    update();
}

void View::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    SceneOptions options{showBones, showFloor};
    if (showTextures)
        options.textures = &textures;
    if (shown.meshes.isEmpty()) {
        painter.fillRect(rect(), options.background);
        painter.setPen(PlaceholderColour);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Choose a DFF model for playback"));
        return;
    }
    renderScene(painter, size(), shown, camera(), options);
}

SceneCamera View::camera() const
{
    return {yaw, pitch, zoom, radius, target};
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
    // Written as a negation so that a NaN radius is replaced as well as a tiny one.
    if (!(radius > MinRadius))
        radius = MinRadius;
    zoom = 1.0f;
    update();
}

void View::resetCamera()
{
    yaw = shown.frontYaw;
    pitch = FrontViewPitch;
    fitCamera();
}
