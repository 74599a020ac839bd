#pragma once

#include "models/Scene.h"
#include "scene/SceneRenderer.h"

#include <QPoint>
#include <QVector3D>
#include <QWidget>

// The model preview: draws the scene it is handed, from its own camera (drag to orbit, middle
// or Shift + left drag to pan, wheel to zoom, Home for the front view). What the scene holds
// is worked out by whoever hands it over.
class View : public QWidget {
public:
    explicit View(QWidget* parent = nullptr);
    ~View() override;

    // Draws scene from now on.
    void setScene(const Scene& scene);
    const Scene& scene() const { return shown; }
    // Frames the scene's framed box, resets the zoom and repaints.
    void fitCamera();
    // The fitted front view: the scene's front yaw, the front pitch, then fitCamera.
    void resetCamera();

    QPoint lastMousePos;
    float yaw = 20.0f;    // degrees about the vertical axis, not wrapped
    float pitch = -10.0f; // degrees, within -90..90
    float zoom = 1.0f;    // within 0.1..15
    float radius = 1.0f;  // half the fitted box's diagonal, at least 0.01
    QVector3D target;     // centre of the fitted box

    bool showBones = false;
    bool showFloor = false;
    // The shown model's textures, drawn while showTextures is set.
    SceneTextures textures;
    bool showTextures = false;

    // The camera fields as the renderer takes them.
    SceneCamera camera() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Moves target in the view plane so the model follows the pointer by delta pixels.
    void pan(const QPoint& delta);

    Scene shown;
};
