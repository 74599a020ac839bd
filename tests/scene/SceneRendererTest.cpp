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

// The square from (-1, 0, -1) to (1, 0, 1) seen straight on, 96.48 pixels a unit, with UV
// (0, 0) at its top left and (1, 1) at its bottom right, in one material.
Scene texturedSquare(const SceneMaterial& material)
{
    SceneMesh mesh;
    mesh.positions = {QVector3D(-1, 0, 1), QVector3D(1, 0, 1), QVector3D(1, 0, -1), QVector3D(-1, 0, -1)};
    mesh.uvs = {QVector2D(0, 0), QVector2D(1, 0), QVector2D(1, 1), QVector2D(0, 1)};
    mesh.triangles = {Triangle{{0, 1, 2}}, Triangle{{0, 2, 3}}};
    mesh.materials = {material};
    Scene scene;
    scene.meshes = {mesh};
    return scene;
}

SceneCamera straightOn()
{
    SceneCamera camera;
    camera.yaw = 0.0f;
    camera.pitch = 0.0f;
    return camera;
}

// Top left, top right, bottom left, bottom right: the middles of the square's quarters.
const QPoint Quarters[] = {{52, 52}, {148, 52}, {52, 148}, {148, 148}};

QImage twoByTwo(QRgb topLeft, QRgb topRight, QRgb bottomLeft, QRgb bottomRight)
{
    QImage texture(2, 2, QImage::Format_ARGB32);
    texture.setPixel(0, 0, topLeft);
    texture.setPixel(1, 0, topRight);
    texture.setPixel(0, 1, bottomLeft);
    texture.setPixel(1, 1, bottomRight);
    return texture;
}

TEST(SceneRenderer, TexturedTrianglesSampleTheirTexelsShadedAndColoured)
{
    // Facing the camera the shade is 0.75 x 0.66 + 0.32 = 0.815, taken at its 64th, 52/64 =
    // 0.8125: white becomes 207, and a texel of 200 becomes 200 x 207 / 255 = 162. A material
    // colour of 128 grey halves that again: 207 x 128 / 255 = 104 (its shade of 255), 162 -> 81.
    SceneTextures textures;
    textures.insert(QStringLiteral("Quads"), twoByTwo(qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200), qRgb(255, 255, 255)));
    struct Case {
        Rgba colour;
        QRgb expected[4];
    };
    const Case cases[] = {
        {Rgba{255, 255, 255, 255}, {qRgb(162, 0, 0), qRgb(0, 162, 0), qRgb(0, 0, 162), qRgb(207, 207, 207)}},
        {Rgba{128, 128, 128, 255}, {qRgb(81, 0, 0), qRgb(0, 81, 0), qRgb(0, 0, 81), qRgb(104, 104, 104)}},
    };
    for (const Case& c : cases) {
        SceneOptions options;
        options.textures = &textures;
        // The name is matched ignoring case.
        const QImage image = paint(texturedSquare({c.colour, QStringLiteral("QUADS")}), straightOn(), options);
        for (int q = 0; q < 4; ++q)
            EXPECT_EQ(QColor(image.pixel(Quarters[q])), QColor(c.expected[q])) << q << " grey " << int(c.colour.red);
    }
}

TEST(SceneRenderer, CutOutTexelsLeaveTheBackground)
{
    SceneTextures textures;
    textures.insert(QStringLiteral("fence"),
                    twoByTwo(qRgba(0, 0, 0, 0), qRgb(255, 255, 255), qRgba(255, 255, 255, 0), qRgb(255, 255, 255)));
    SceneOptions options;
    options.textures = &textures;
    const QImage image = paint(texturedSquare({Rgba{}, QStringLiteral("fence")}), straightOn(), options);
    EXPECT_EQ(image.pixel(Quarters[0]), Background);
    EXPECT_EQ(image.pixel(Quarters[2]), Background);
    EXPECT_EQ(image.pixel(Quarters[1]), qRgb(207, 207, 207));
}

TEST(SceneRenderer, MaterialsWithoutTheirTextureShowTheirColourAndPlaceholdersGetPaint)
{
    // Flat: the exact shade 0.815, each channel rounded.
    struct Case {
        const char* what;
        SceneMaterial material;
        QRgb expected;
    };
    const Case cases[] = {
        {"a texture not in the dictionary", {Rgba{10, 100, 200, 255}, QStringLiteral("absent")}, qRgb(8, 82, 163)},
        {"no texture", {Rgba{10, 100, 200, 255}, QString()}, qRgb(8, 82, 163)},
        // The primary placeholder 60, 255, 0 is painted 178, 34, 34.
        {"primary placeholder", {Rgba{60, 255, 0, 255}, QString()}, qRgb(145, 28, 28)},
        {"secondary placeholder", {Rgba{255, 0, 175, 255}, QString()}, qRgb(174, 174, 178)},
    };
    const SceneTextures textures;
    for (const Case& c : cases) {
        SceneOptions options;
        options.textures = &textures;
        const QImage image = paint(texturedSquare(c.material), straightOn(), options);
        EXPECT_EQ(QColor(image.pixel(Quarters[0])), QColor(c.expected)) << c.what;
    }
}

TEST(SceneRenderer, WithoutTexturesMaterialsAndUvsChangeNothing)
{
    SceneTextures textures;
    textures.insert(QStringLiteral("quads"), twoByTwo(qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200), qRgb(9, 9, 9)));
    const Scene textured = texturedSquare({Rgba{60, 255, 0, 255}, QStringLiteral("quads")});
    Scene plain = textured;
    plain.meshes[0].uvs.clear();
    plain.meshes[0].materials.clear();
    SceneOptions on;
    on.textures = &textures;
    EXPECT_EQ(paint(textured, straightOn()), paint(plain, straightOn()));
    EXPECT_NE(paint(textured, straightOn(), on), paint(plain, straightOn()));
}

TEST(SceneRenderer, GlassIsBlendedOverWhatLiesBehindIt)
{
    // A translucent material in front of an opaque one: drawn after it whatever the order.
    SceneTextures textures;
    Scene scene = texturedSquare({Rgba{255, 255, 255, 128}, QString()});
    Scene behind = texturedSquare({Rgba{0, 0, 255, 255}, QString()});
    for (QVector3D& p : behind.meshes[0].positions)
        p.setY(1.0f);
    scene.meshes.append(behind.meshes[0]);
    SceneOptions options;
    options.textures = &textures;
    const QColor mixed(paint(scene, straightOn(), options).pixel(Quarters[0]));
    // Blue 0.815 x 255 = 208 behind white 208 at half alpha: red about 104, blue 208.
    EXPECT_NEAR(mixed.red(), 104, 2);
    EXPECT_NEAR(mixed.blue(), 208, 2);
}

} // namespace
