#pragma once

#include "animations/AnimationClip.h"
#include "models/Model.h"
#include "models/Pose.h"
#include "scene/Scene.h"

#include <QPoint>
#include <QVector3D>
#include <QWidget>

// The model preview: holds everything the picture depends on and repaints from it. The
// widget itself only moves the camera (drag to orbit, middle or Shift + left drag to pan,
// wheel to zoom, Home for the front view); the window's handlers write the other fields and
// ask for a repaint.
class View : public QWidget {
public:
    explicit View(QWidget* parent = nullptr);
    ~View() override;

    // Frames what is shown (the aligned model and the reference, or the bind pose; never the
    // animated frame), resets the zoom and repaints. Alignment errors pass to the caller.
    void fitCamera();
    // The fitted front view: the front's yaw and pitch, then fitCamera.
    void resetCamera();
    // The pose on screen: aligned to the reference when one is loaded, else the clip sampled
    // at playbackTime. Alignment errors pass to the caller.
    Pose currentPose() const;
    bool hasReference() const { return !reference.geometries.isEmpty(); }
    // What the picture shows now: the current pose, the reference, the bones and the camera.
    Scene scene() const;

    QPoint lastMousePos;
    float yaw = 20.0f;    // degrees about the vertical axis, not wrapped
    float pitch = -10.0f; // degrees, within -90..90
    float zoom = 1.0f;    // within 0.1..15
    float radius = 1.0f;  // half the fitted box's diagonal, at least 0.01
    QVector3D target;     // centre of the fitted box

    Model model;
    Model reference; // the orange reference; loaded when it has a geometry
    float armsAngle = 0.0f; // degrees
    float legsAngle = 0.0f; // degrees
    bool autoAlign = true;
    bool matchHeight = false;
    AnimationClip clip;
    float playbackTime = 0.0f; // seconds into clip
    bool showBones = false;
    bool showFloor = false;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The model whose body axes the camera turns about: the reference when one is loaded.
    const Model& upright() const { return hasReference() ? reference : model; }
    SceneCamera camera(const Pose& pose) const;
    // Moves target in the view plane so the model follows the pointer by delta pixels.
    void pan(const QPoint& delta);
};
