#include "rig/ModelSession.h"

#include "RigTesting.h"

#include <gtest/gtest.h>

namespace {

QMatrix4x4 at(float x, float y, float z)
{
    QMatrix4x4 m;
    m.translate(x, y, z);
    return m;
}

DffFrame named(const char* name, int parent, const QMatrix4x4& matrix)
{
    DffFrame frame;
    frame.name = name;
    frame.parent = parent;
    frame.matrix = matrix;
    return frame;
}

// A car as the games lay one out: a root 0.2 up, a one-triangle chassis, four wheel dummies
// and the one wheel under the front right dummy, on a frame of its own a little off the hub. The
// wheel's triangle has its point on the outer face, +x.
DffClump carWithFourHubs()
{
    DffClump clump;
    clump.frames = {named("car", -1, at(0, 0, 0.2f)),
                    named("chassis_hi", 0, QMatrix4x4()),
                    named("wheel_rf_dummy", 0, at(1, 1.5f, 0.3f)),
                    named("wheel", 2, at(0.25f, 0, 0)),
                    named("wheel_lf_dummy", 0, at(-1, 1.5f, 0.3f)),
                    named("wheel_rb_dummy", 0, at(1, -1.5f, 0.3f)),
                    named("WHEEL_LB_DUMMY", 0, at(-1, -1.5f, 0.3f))};
    DffGeometry chassis;
    chassis.positions = {{-1, -2, 0}, {1, -2, 0}, {0, 2, 0}};
    chassis.triangles = {{0, 1, 2, 0}};
    DffGeometry wheel;
    wheel.positions = {{0.1f, 0, 0}, {0, 0.3f, 0}, {0, 0, 0.3f}};
    wheel.triangles = {{0, 1, 2, 0}};
    clump.geometries = {chassis, wheel};
    clump.atomics = {{1, 0}, {3, 1}};
    return clump;
}

void expectPositions(const SceneMesh& mesh, const QList<QVector3D>& expected, const char* what)
{
    ASSERT_EQ(mesh.positions.size(), expected.size()) << what;
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_LT((mesh.positions[i] - expected[i]).length(), 1e-5f)
            << what << " vertex " << i << ": " << mesh.positions[i].x() << " " << mesh.positions[i].y() << " "
            << mesh.positions[i].z();
}

TEST(WheelPlacement, TheWheelIsDrawnAtEveryDummyTurnedRoundOnTheLeft)
{
    ModelSession session;
    session.setVariants({modelOf(carWithFourHubs())});
    const Scene scene = session.scene();
    // The chassis, then the wheel at each dummy in frame order; not on its own frame.
    ASSERT_EQ(scene.meshes.size(), 5);
    expectPositions(scene.meshes[0], {{-1, -2, 0.2f}, {1, -2, 0.2f}, {0, 2, 0.2f}}, "chassis");
    // Hubs at the dummies' world positions (root 0.2 up): right side as modelled, left side
    // turned half round about the vertical, (x, y) -> (-x, -y), so the outer face looks out.
    expectPositions(scene.meshes[1], {{1.1f, 1.5f, 0.5f}, {1, 1.8f, 0.5f}, {1, 1.5f, 0.8f}}, "right front");
    expectPositions(scene.meshes[2], {{-1.1f, 1.5f, 0.5f}, {-1, 1.2f, 0.5f}, {-1, 1.5f, 0.8f}}, "left front");
    expectPositions(scene.meshes[3], {{1.1f, -1.5f, 0.5f}, {1, -1.2f, 0.5f}, {1, -1.5f, 0.8f}}, "right rear");
    expectPositions(scene.meshes[4], {{-1.1f, -1.5f, 0.5f}, {-1, -1.8f, 0.5f}, {-1, -1.5f, 0.8f}}, "left rear");

    // Hiding the wheel takes it off every hub.
    session.setPartShown(1, false);
    EXPECT_EQ(session.scene().meshes.size(), 1);
}

TEST(WheelPlacement, AWheelWithoutDummiesStaysOnItsFrame)
{
    DffClump clump = carWithFourHubs();
    for (DffFrame& frame : clump.frames)
        if (frame.name.startsWith("wheel_") || frame.name.startsWith("WHEEL_"))
            frame.name = "hub";
    ModelSession session;
    session.setVariants({modelOf(clump)});
    const Scene scene = session.scene();
    ASSERT_EQ(scene.meshes.size(), 2);
    expectPositions(scene.meshes[1], {{1.35f, 1.5f, 0.5f}, {1.25f, 1.8f, 0.5f}, {1.25f, 1.5f, 0.8f}}, "own frame");
}

TEST(ModelSession, PartsStartAtTheDefaultSelectionForEveryVariantAndHideWhenAsked)
{
    DffClump clump = carWithFourHubs();
    clump.frames.append(named("chassis_vlo", 0, QMatrix4x4()));
    clump.atomics.append({7, 0});
    const Model car = modelOf(clump);
    ModelSession session;
    session.setVariants({car, car});
    EXPECT_EQ(session.shownParts(), QList<bool>({true, true, false}));
    EXPECT_EQ(session.scene().meshes.size(), 5);

    session.setPartShown(2, true);
    session.setPartShown(0, false);
    session.setPartShown(3, false); // no such part
    EXPECT_EQ(session.shownParts(), QList<bool>({false, true, true}));
    const Scene changed = session.scene();
    ASSERT_EQ(changed.meshes.size(), 5);
    // The low-detail chassis hangs on the root: 0.2 up.
    expectPositions(changed.meshes[4], {{-1, -2, 0.2f}, {1, -2, 0.2f}, {0, 2, 0.2f}}, "low-detail chassis");
    EXPECT_NEAR(changed.framedLow.y(), -2.0f, 1e-5);
    // The framed box holds what is drawn: without either chassis, the wheels' reach.
    session.setPartShown(2, false);
    EXPECT_NEAR(session.scene().framedLow.y(), -1.8f, 1e-5);

    session.showVariant(1);
    EXPECT_EQ(session.shownParts(), QList<bool>({true, true, false}));
}

} // namespace
