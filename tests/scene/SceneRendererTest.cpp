#include "scene/SceneRenderer.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

constexpr int Side = 201;
const QRgb Background = qRgb(0x14, 0x1b, 0x26);

QImage paint(const Scene& scene, const SceneCamera& camera, const SceneOptions& options = {})
{
    QImage image(Side, Side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    renderScene(painter, image.size(), scene, camera, options);
    return image;
}

// A square facing the camera, from (-0.5, 0, 0) to (0.5, 0, 1).
SceneMesh square()
{
    SceneMesh mesh;
    mesh.positions = {QVector3D(-0.5f, 0, 0), QVector3D(0.5f, 0, 0), QVector3D(0.5f, 0, 1), QVector3D(-0.5f, 0, 1)};
    mesh.triangles = {Triangle{{0, 1, 2}}, Triangle{{0, 2, 3}}};
    return mesh;
}

TEST(SceneRenderer, TheFloorLiesUnderTheLowestPointAndBehindTheMesh)
{
    Scene scene;
    scene.meshes = {square()};
    SceneCamera camera;
    camera.yaw = 0.0f;
    camera.target = QVector3D(0, 0, 0.5f);
    camera.zoom = 0.25f; // 24.12 pixels a unit
    for (const float pitch : {0.0f, -30.0f}) {
        camera.pitch = pitch;
        const QImage plain = paint(scene, camera);
        SceneOptions floor;
        floor.floor = true;
        const QImage floored = paint(scene, camera, floor);
        int differing = 0;
        QRect where;
        QRect square;
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x) {
                if (plain.pixel(x, y) != Background)
                    square |= QRect(x, y, 1, 1);
                if (plain.pixel(x, y) != floored.pixel(x, y)) {
                    ++differing;
                    where |= QRect(x, y, 1, 1);
                }
            }
        // The mesh is drawn over the floor: only its thin outline lets the grid through.
        const QRect inside = square.adjusted(2, 2, -2, -2);
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                ASSERT_EQ(plain.pixel(x, y), floored.pixel(x, y)) << x << "," << y << " at pitch " << pitch;
        EXPECT_GT(differing, 50) << pitch;
        // The grid reaches a radius each way: 24.12 pixels.
        EXPECT_NEAR(where.width(), 49, 2) << pitch;
        if (pitch == 0.0f) {
            // Edge-on, the floor is one line through the square's lower edge, half a unit below
            // the centre.
            EXPECT_NEAR(where.center().y(), 100.5 + 12.06, 1.5);
            EXPECT_LE(where.height(), 3);
        } else {
            EXPECT_GT(where.height(), 20);
        }
    }
}

} // namespace
