/*
 * Checks the preview camera: its starting values, orbiting, panning, zooming, resetting and
 * fitting. Input goes through Qt events sent straight to a View, and the tests then read the
 * view's public yaw, pitch, zoom, target and radius, or compare grabbed pictures. Most cases build
 * a fresh View, since drags and wheel turns add to the state already there. Pan distances depend
 * on the widget's size, the zoom and the radius, so the tests that measure them fix the size at
 * 201 x 201 first.
 */
#include "preview/View.h"

#include "PreviewModels.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

#include <gtest/gtest.h>

namespace {

// A drag has to start with this, because a move is measured from the last position the view has
// seen. sendEvent delivers at once, so the view's fields can be read on return.
void press(View& view, Qt::MouseButton button, QPoint at)
{
    QMouseEvent event(QEvent::MouseButtonPress, at, view.mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

// The position is absolute, not a step. As Qt does for real moves, the event names no button of
// its own and gives the held one in the buttons state.
void drag(View& view, Qt::MouseButton button, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(QEvent::MouseMove, to, view.mapToGlobal(to), Qt::NoButton, button, modifiers);
    QApplication::sendEvent(&view, &event);
}

void key(View& view, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&view, &event);
}

// The delta is the vertical angle in Qt's eighths of a degree, so 120 is one notch of a common
// wheel. The pixel delta is left null.
void wheel(View& view, int delta)
{
    QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &event);
}

TEST(Camera, StartsAtTheWrittenAngles)
{
    const View view;
    // Without tracking, Qt sends a widget mouse moves only while a button is held.
    EXPECT_FALSE(view.hasMouseTracking());
    EXPECT_EQ(view.yaw, 20.0f);
    EXPECT_EQ(view.pitch, -10.0f);
    EXPECT_EQ(view.zoom, 1.0f);
    EXPECT_EQ(view.radius, 1.0f);
    // Alignment to a reference starts automatic.
    EXPECT_TRUE(ModelSession().alignment().automatic);
}

TEST(Camera, DraggingWithTheLeftOrRightButtonOrbitsAndPitchStaysWithinAQuarterTurn)
{
    struct Case {
        Qt::MouseButton button;
        QList<QPoint> moves; // from a press at (50, 50)
        float yaw, pitch;
    };
    // One pixel turns the view by 0.6 degrees. From the press at (50, 50) to (60, 250), yaw goes
    // from 20 to 20 + 10 x 0.6 = 26, and pitch from -10 to 110, which is cut to 90.
    const Case cases[] = {
        {Qt::LeftButton, {{60, 250}}, 26.0f, 90.0f},
        {Qt::LeftButton, {{60, 250}, {60, 300}}, 26.0f, 90.0f},
        {Qt::RightButton, {{60, 30}}, 26.0f, -22.0f},
        {Qt::LeftButton, {{40, 50}, {30, 50}}, 8.0f, -10.0f},
        {Qt::LeftButton, {{50, -500}}, 20.0f, -90.0f},
        // Back down from the clamp counts from the clamped value.
        {Qt::LeftButton, {{50, -500}, {50, -490}}, 20.0f, -84.0f},
    };
    for (const Case& c : cases) {
        View view;
        press(view, c.button, {50, 50});
        for (const QPoint& to : c.moves)
            drag(view, c.button, to);
        EXPECT_NEAR(view.yaw, c.yaw, 1e-4) << c.button << " " << c.moves.size();
        EXPECT_NEAR(view.pitch, c.pitch, 1e-4) << c.button << " " << c.moves.size();
        // Each move must leave its own position behind, or the next one would count the same
        // distance twice.
        EXPECT_EQ(view.lastMousePos, c.moves.last());
        EXPECT_EQ(view.target, QVector3D()) << "no pan";
    }
}

TEST(Camera, MiddleOrShiftDragPansTheTargetInTheViewPlane)
{
    // 201 x 201 at radius 1 and zoom 1: 96.48 pixels a unit. The model follows the pointer, so
    // the target moves the other way along the camera's axes taken back into the model.
    constexpr float Unit = 1.0f / 96.48f;
    struct Case {
        const char* what;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        float yaw, pitch, zoom;
        QPoint by;
        QVector3D target;
    };
    const Case cases[] = {
        {"middle, right", Qt::MiddleButton, Qt::NoModifier, 0, 0, 1, {48, 0}, {-48 * Unit, 0, 0}},
        {"middle, down", Qt::MiddleButton, Qt::NoModifier, 0, 0, 1, {0, 24}, {0, 0, 24 * Unit}},
        {"shift + left", Qt::LeftButton, Qt::ShiftModifier, 0, 0, 1, {-10, -20}, {10 * Unit, 0, -20 * Unit}},
        {"zoomed in twice as far", Qt::MiddleButton, Qt::NoModifier, 0, 0, 2, {48, 0}, {-24 * Unit, 0, 0}},
        // Turned a quarter about Z, the screen's right is model -Y.
        {"yaw 90", Qt::MiddleButton, Qt::NoModifier, 90, 0, 1, {48, 0}, {0, 48 * Unit, 0}},
        // Looking straight down (pitch -90), the screen's up is model +Y.
        {"from above", Qt::MiddleButton, Qt::NoModifier, 0, -90, 1, {0, 24}, {0, -24 * Unit, 0}},
    };
    for (const Case& c : cases) {
        View view;
        // fitCamera is not called: the expected targets count from the origin and assume a radius
        // of 1, whereas fitting this triangle would change both.
        view.setScene(sceneOf(triangleModel({{QVector3D(0, 0, 0), QVector3D(1, 0, 0), QVector3D(0, 0, 1)}})));
        view.resize(201, 201);
        view.yaw = c.yaw;
        view.pitch = c.pitch;
        view.zoom = c.zoom;
        press(view, c.button, {100, 100});
        // Shift is held during the move but was not given with the press, so the choice between
        // pan and orbit has to follow the move's modifiers.
        drag(view, c.button, QPoint(100, 100) + c.by, c.modifiers);
        EXPECT_NEAR(view.target.x(), c.target.x(), 1e-5) << c.what;
        EXPECT_NEAR(view.target.y(), c.target.y(), 1e-5) << c.what;
        EXPECT_NEAR(view.target.z(), c.target.z(), 1e-5) << c.what;
        EXPECT_EQ(view.yaw, c.yaw) << c.what << ": no orbit";
        EXPECT_EQ(view.pitch, c.pitch) << c.what;
    }
}

// The centre of the pixels drawn in something other than the background's colour.
QPointF drawnCentre(const QImage& image)
{
    // The corner pixel stands for the background, so the model must not reach it, and anything
    // else painted in another colour would shift the average.
    const QRgb background = image.pixel(0, 0);
    double x = 0, y = 0;
    int count = 0;
    for (int row = 0; row < image.height(); ++row)
        for (int column = 0; column < image.width(); ++column)
            if (image.pixel(column, row) != background) {
                x += column;
                y += row;
                ++count;
            }
    // A picture with nothing drawn gives (-1, -1), which the caller tells from a real centre by
    // the negative x.
    return count ? QPointF(x / count, y / count) : QPointF(-1, -1);
}

TEST(Camera, APanMovesThePictureAlsoWhileTheViewRidesWithTheRoot)
{
    struct Case {
        const char* what;
        bool followsRoot;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        QPoint by;
    };
    const Case cases[] = {
        {"fitted, middle", false, Qt::MiddleButton, Qt::NoModifier, {30, -20}},
        {"riding with the root, middle", true, Qt::MiddleButton, Qt::NoModifier, {30, -20}},
        {"riding with the root, shift + left", true, Qt::LeftButton, Qt::ShiftModifier, {-25, 15}},
    };
    for (const Case& c : cases) {
        Scene scene = sceneOf(triangleModel({{QVector3D(-0.2f, 0, -0.2f), QVector3D(0.2f, 0, -0.2f), QVector3D(0, 0, 0.2f)}}));
        // Framed on a box that leaves room about the triangle. A clip has carried the root off
        // the fitted centre: the view rides with it.
        scene.framedLow = QVector3D(-1, 0, -1);
        // Half the diagonal of this box is the square root of 2, which becomes the fitted radius.
        // The triangle fills only the middle, so it stays in the picture after the pan and the
        // shift by the root.
        scene.framedHigh = QVector3D(1, 0, 1);
        scene.followsRoot = c.followsRoot;
        scene.rootPosition = QVector3D(0.6f, 0, 0);
        View view;
        view.setScene(scene);
        view.resize(201, 201);
        // With both angles at zero, model X runs along the screen and model Z up it, so pixel
        // distances can be worked out directly.
        view.yaw = 0.0f;
        view.pitch = 0.0f;
        view.fitCamera();
        const QPointF before = drawnCentre(view.grab().toImage());
        press(view, c.button, {100, 100});
        drag(view, c.button, QPoint(100, 100) + c.by, c.modifiers);
        // The pointer moved by c.by, so the drawn centre must have moved by as much. Comparing two
        // pictures instead of the target also catches a pan that changes the target but is lost
        // while the view follows the root.
        const QPointF after = drawnCentre(view.grab().toImage());
        ASSERT_GE(before.x(), 0.0) << c.what << ": drawn";
        EXPECT_NEAR(after.x() - before.x(), c.by.x(), 1.0) << c.what;
        EXPECT_NEAR(after.y() - before.y(), c.by.y(), 1.0) << c.what;
        // Unpanned, the root is drawn at the centre, so the triangle (symmetric about x = 0)
        // lies 0.6 to its left: 201 x 0.48 pixels per fitted radius, half the box's diagonal.
        const double unit = 201 * 0.48 / std::sqrt(2.0);
        // One unit is about 68.2 pixels here, so with the root at 0.6 the triangle's centre lies
        // near column 59 instead of 100.
        EXPECT_NEAR(before.x(), c.followsRoot ? 100 - 0.6 * unit : 100.0, 1.5) << c.what;
    }
}

TEST(Camera, ResetAndHomeGoBackToTheFittedFrontView)
{
    // A character faces the camera through its body frame; anything else turns the +Y or +X
    // end of its longest horizontal side towards the camera, which looks along +Y.
    struct Case {
        const char* what;
        Model model;
        float yaw;
        QVector3D target;
    };
    // The yaws are the starting 20 degrees plus the turn to the front: 20 + 180 = 200 for the
    // model long along Y, 20 - 90 = -70 for the one long along X. The triangles' targets are the
    // centres of their boxes.
    const Case cases[] = {
        {"a character", humanoidModel(), 20.0f, QVector3D(0, 0, 1.2f)},
        {"long along Y", triangleModel({{QVector3D(0, -2, 0), QVector3D(1, 2, 0), QVector3D(0, 0, 1)}}), 200.0f,
         QVector3D(0.5f, 0, 0.5f)},
        {"long along X", triangleModel({{QVector3D(-2, 0, 0), QVector3D(2, 1, 0), QVector3D(0, 0, 1)}}), -70.0f,
         QVector3D(0, 0.5f, 0.5f)},
    };
    for (const Case& c : cases)
        for (const bool byKey : {false, true}) {
            View view;
            view.setScene(sceneOf(c.model));
            view.resize(201, 201);
            // All four values are moved well away from the expected ones, so one that the reset
            // leaves alone shows up.
            view.yaw = 123.0f;
            view.pitch = 45.0f;
            view.zoom = 7.0f;
            view.target = QVector3D(9, 9, 9);
            if (byKey)
                key(view, Qt::Key_Home);
            else
                view.resetCamera();
            EXPECT_NEAR(view.yaw, c.yaw, 1e-5) << c.what << byKey;
            EXPECT_EQ(view.pitch, -10.0f) << c.what;
            EXPECT_EQ(view.zoom, 1.0f) << c.what;
            // qFuzzyCompare is relative and hardly tolerates any error next to zero, so both sides
            // are shifted by one first.
            EXPECT_TRUE(qFuzzyCompare(view.target + QVector3D(1, 1, 1), c.target + QVector3D(1, 1, 1))) << c.what;
        }
    // Home with a modifier is left to others.
    View view;
    view.setScene(sceneOf(humanoidModel()));
    view.yaw = 123.0f;
    // Yaw would become 20 if the view took this key as a plain Home.
    key(view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view.yaw, 123.0f);
}

TEST(Camera, WheelZoomsByNotchesWithinItsLimits)
{
    struct Case {
        float zoom;
        int delta;
        float expected;
    };
    // A notch multiplies the zoom by about 1.12743 and a notch back divides by it. From 14 a notch
    // would give 15.8, cut to 15; ten notches back from 0.2 would give 0.06, raised to 0.1.
    const Case cases[] = {
        {1.0f, 120, 1.12743f},  {1.12743f, -120, 1.0f}, {14.0f, 120, 15.0f},
        {0.2f, -1200, 0.1f},    {1.0f, 0, 1.0f},
    };
    for (const Case& c : cases) {
        View view;
        view.zoom = c.zoom;
        wheel(view, c.delta);
        EXPECT_NEAR(view.zoom, c.expected, 1e-4) << c.zoom << " " << c.delta;
    }
}

TEST(Camera, FitFramesTheBindPoseAndKeepsTheAngles)
{
    struct Case {
        const char* what;
        Model model;
        QVector3D target;
        float radius;
    };
    // The target is the centre of the box round all geometries and the radius half its diagonal:
    // for 2 x 4 x 4 the diagonal is 6 and the radius 3. Coinciding points have no diagonal, so the
    // radius stops at 0.01 instead of reaching zero.
    const Case cases[] = {
        {"a box 2 x 4 x 4 whose corner is at the origin",
         triangleModel({{QVector3D(0, 0, 0), QVector3D(2, 4, 0), QVector3D(0, 0, 4)}}), QVector3D(1, 2, 2), 3.0f},
        {"points that all coincide", triangleModel({{QVector3D(3, -1, 2), QVector3D(3, -1, 2), QVector3D(3, -1, 2)}}),
         QVector3D(3, -1, 2), 0.01f},
        {"two geometries", triangleModel({{QVector3D(-1, 0, 0), QVector3D(0, 0, 0), QVector3D(0, 0, 0)},
                                          {QVector3D(1, 0, 0), QVector3D(0, 0, 0), QVector3D(0, 0, 0)}}),
         QVector3D(0, 0, 0), 1.0f},
    };
    for (const Case& c : cases) {
        View view;
        view.setScene(sceneOf(c.model));
        // Zoom is set off its default to show that fitting resets it, the angles to show that
        // fitting leaves them.
        view.zoom = 7.0f;
        view.yaw = 123.0f;
        view.pitch = 45.0f;
        view.fitCamera();
        EXPECT_TRUE(qFuzzyCompare(view.target + QVector3D(1, 1, 1), c.target + QVector3D(1, 1, 1))) << c.what;
        EXPECT_NEAR(view.radius, c.radius, 1e-5) << c.what;
        EXPECT_EQ(view.zoom, 1.0f) << c.what;
        EXPECT_EQ(view.yaw, 123.0f) << c.what;
        EXPECT_EQ(view.pitch, 45.0f) << c.what;
    }
}

TEST(Camera, FitIgnoresThePlayingFrame)
{
    // The triangle hangs on frame 1, which the clip carries ten units along X.
    Model model = triangleModel({{QVector3D(0, 0, 0), QVector3D(2, 0, 0), QVector3D(0, 0, 2)}});
    // The id 7 ties this frame to the track below, and its parent is frame 0. With no offset of
    // its own, it leaves the bind pose where the triangle's points are.
    model.frames.append(frame(QStringLiteral("mover"), 7, 0, QVector3D()));
    model.geometries[0].frameIndex = 1;
    AnimationTrack track;
    track.boneId = 7;
    track.hasTranslation = true;
    // With a single key at 0 s, the translation still holds at 0.5 s, the time set on the session.
    track.keys = {Keyframe{0.0f, QQuaternion(), QVector3D(10, 0, 0)}};
    AnimationClip clip;
    clip.tracks = {track};
    clip.duration = 1.0f;
    ModelSession session;
    session.setVariants({model});
    session.setClip(clip);
    session.setTime(0.5f);
    // Proves that the clip really moves the frame; otherwise the fit below would pass without
    // showing anything.
    ASSERT_NEAR(session.currentPose()[1].column(3).x(), 10.0f, 1e-6);
    View view;
    view.setScene(session.scene());
    view.fitCamera();
    // The centre of the bind-pose box, 0 to 2 along X and Z. Fitting the playing pose would give
    // an x of 11.
    EXPECT_TRUE(qFuzzyCompare(view.target, QVector3D(1, 0, 1)));
}

TEST(Camera, FitWithAReferenceFramesTheAlignedModelAndTheReferenceTogether)
{
    Model model = humanoidModel();
    Model reference = humanoidModel();
    // The reference stands three units to the side, and so does the model once aligned; the
    // reference's triangle reaches higher than the model's.
    for (Frame& f : reference.frames)
        if (f.parent == -1)
            f.matrix = translation(QVector3D(3, 0, 0));
    // Only positions in the reference's own frame change here; the root's three units to the side
    // are added on top.
    reference.geometries[0].positions = {QVector3D(-0.5f, 0, 0.5f), QVector3D(0.5f, 0, 0.5f), QVector3D(0, 0, 3.9f)};
    View view;
    view.setScene(sceneOf(model, reference));
    view.fitCamera();
    // An x of 3 shows that the model was framed after alignment, since left at the origin it would
    // pull the centre towards itself. In z the box runs from 0.5 to 3.9, centred on 2.2, and the
    // radius is half the diagonal of 1 by 3.4.
    EXPECT_NEAR(view.target.x(), 3.0f, 1e-5);
    EXPECT_NEAR(view.target.z(), 2.2f, 1e-5);
    EXPECT_NEAR(view.radius, QVector3D(1.0f, 0, 3.4f).length() / 2, 1e-5);

    // A model on its own far away: only the model counts.
    model.frames[0].matrix = translation(QVector3D(-40, 0, 0));
    // The same view is used again, so this also shows that the earlier reference at x = 3 no
    // longer counts once a scene without one is set.
    view.setScene(sceneOf(model));
    view.fitCamera();
    EXPECT_NEAR(view.target.x(), -40.0f, 1e-4);
}

} // namespace
