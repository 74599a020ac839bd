#include "preview/View.h"

#include "PreviewModels.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

const QRgb Background = qRgb(0x14, 0x1b, 0x26);
// 201 pixels: the centre (100.5, 100.5) is the middle of pixel 100, and at radius 1 and zoom
// 1 one model unit is 201 x 0.48 = 96.48 pixels.
constexpr int Side = 201;
constexpr float PixelsPerUnit = 96.48f;

QImage paint(View& view, QSize size = QSize(Side, Side))
{
    view.resize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    view.render(&image);
    return image;
}

// A camera looking straight along +Y at the origin, one unit to 96.48 pixels.
void lookStraight(View& view, QVector3D target = QVector3D())
{
    view.yaw = 0.0f;
    view.pitch = 0.0f;
    view.target = target;
    view.radius = 1.0f;
    view.zoom = 1.0f;
}

// A triangle of about size around centre whose normal, from its stored winding, is +normal.
std::array<QVector3D, 3> facing(QVector3D normal, QVector3D centre = QVector3D(), float size = 1.0f)
{
    normal.normalize();
    QVector3D across = QVector3D::crossProduct(normal, QVector3D(0, 0, 1));
    if (across.length() < 0.1f)
        across = QVector3D::crossProduct(normal, QVector3D(1, 0, 0));
    across.normalize();
    const QVector3D up = QVector3D::crossProduct(normal, across);
    return {centre + size * (-1.5f * across - up), centre + size * (1.5f * across - up), centre + size * 1.5f * up};
}

std::array<QVector3D, 3> flipped(std::array<QVector3D, 3> t)
{
    std::swap(t[1], t[2]);
    return t;
}

QRgb shadeColour(float shade)
{
    return QColor::fromRgbF(shade * 0.62f, shade * 0.9f, shade, 1.0f).rgb();
}

// What a flat triangle from (-1, 0) to (1, 0) with two equal corners, outline 0.6 pixels
// wide, leaves on the background in colour: a thin pen is drawn with reduced opacity, and
// twice over where the outline doubles back.
QRgb outlinePixel(QRgb colour)
{
    QImage image(Side, Side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Background);
    QPainter painter(&image);
    painter.setPen(QPen(QColor(colour), 0.6));
    painter.setBrush(QColor(colour));
    const QPointF corners[3] = {{100.5 - PixelsPerUnit, 100.5}, {100.5 - PixelsPerUnit, 100.5}, {100.5 + PixelsPerUnit, 100.5}};
    painter.drawPolygon(corners, 3, Qt::OddEvenFill);
    return image.pixel(100, 100);
}

QPoint pixelAt(float x, float z)
{
    return QPoint(int(std::floor(100.5f + PixelsPerUnit * x)), int(std::floor(100.5f - PixelsPerUnit * z)));
}

TEST(SceneRenderer, WithoutGeometryOnlyTheBackgroundAndTheCentredPlaceholderArePainted)
{
    View view;
    const QImage image = paint(view, QSize(401, 201));
    QRect text;
    bool placeholderColour = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (pixel == Background)
                continue;
            text |= QRect(x, y, 1, 1);
            placeholderColour |= pixel == qRgb(0xb9, 0xc9, 0xda);
        }
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(placeholderColour);
    EXPECT_GT(text.width(), 100);
    EXPECT_NEAR(text.center().x(), 200, 3);
    EXPECT_NEAR(text.center().y(), 100, 3);
}

TEST(SceneRenderer, TrianglesAreShadedFlatFromTheirNormalOnBothFaces)
{
    const QVector3D light(-0.4f, -0.75f, 0.52f);
    const float brightest = light.length() * 0.66f + 0.32f;
    struct Case {
        const char* what;
        std::array<QVector3D, 3> triangle;
        QRgb colour;
    };
    const Case cases[] = {
        {"facing the light", facing(light), shadeColour(brightest)},
        {"facing away from it", flipped(facing(light)), shadeColour(brightest)},
        {"edge-on", facing(QVector3D(0.75f, -0.4f, 0.0f)), QColor::fromRgbF(0.1984f, 0.288f, 0.32f).rgb()},
        // Two equal corners: only the outline, a line through the centre row, is drawn.
        {"degenerate", {QVector3D(-1, 0, 0), QVector3D(-1, 0, 0), QVector3D(1, 0, 0)},
         outlinePixel(shadeColour(0.32f))},
        {"facing the camera", facing(QVector3D(0, -1, 0)), shadeColour(0.75f * 0.66f + 0.32f)},
    };
    for (const Case& c : cases) {
        View view;
        view.setScene(sceneOf(triangleModel({c.triangle})));
        lookStraight(view);
        const QImage image = paint(view);
        EXPECT_EQ(QColor(image.pixel(100, 100)), QColor(c.colour)) << c.what;
        EXPECT_EQ(image.pixel(0, 0), Background) << c.what;
    }
}

TEST(SceneRenderer, TheNearerOfTwoOverlappingTrianglesIsOnTop)
{
    // Greater Y is farther: the camera looks along +Y.
    const auto nearer = facing(QVector3D(0, 1, 0), QVector3D(0, -1, 0));
    const auto farther = facing(QVector3D(0, 0.6f, 0.8f), QVector3D(0.8f, 1, 0));
    const QRgb nearColour = shadeColour(0.75f * 0.66f + 0.32f);
    for (bool nearFirst : {true, false}) {
        View view;
        view.setScene(sceneOf(nearFirst ? triangleModel({nearer, farther}) : triangleModel({farther, nearer})));
        lookStraight(view);
        const QImage image = paint(view);
        EXPECT_EQ(QColor(image.pixel(100, 100)), QColor(nearColour)) << nearFirst;
        // Where only the farther one lies, it shows.
        const QPoint farOnly = pixelAt(0.9f, -0.5f);
        EXPECT_EQ(QColor(image.pixel(farOnly)), QColor(shadeColour(0.034f * 0.66f + 0.32f))) << nearFirst;
    }
}

TEST(SceneRenderer, StraightOnModelXPointsRightAndZUp)
{
    const auto small = [](QVector3D centre) { return facing(QVector3D(0, 1, 0), centre, 0.05f); };
    View view;
    view.setScene(sceneOf(triangleModel({small(QVector3D(0.5f, 0, 0)), small(QVector3D(0, 0, 0.5f))})));
    lookStraight(view);
    const QImage image = paint(view);
    EXPECT_NE(image.pixel(pixelAt(0.5f, 0.0f)), Background);
    EXPECT_EQ(image.pixel(pixelAt(-0.5f, 0.0f)), Background);
    EXPECT_NE(image.pixel(pixelAt(0.0f, 0.5f)), Background);
    EXPECT_EQ(image.pixel(pixelAt(0.0f, -0.5f)), Background);
}

TEST(SceneRenderer, TheReferenceWireframeIsDrawnOverTheAlignedMesh)
{
    View view;
    view.setScene(sceneOf(humanoidModel(), humanoidModel()));
    // Aligned to itself the model stays put, so the reference's lower edge (height 0.5) lies
    // on the mesh's; it is drawn through the centre row.
    lookStraight(view, QVector3D(0, 0, 0.5f));
    const QImage image = paint(view);
    const QColor edge(image.pixel(100, 100));
    const QColor inside(image.pixel(pixelAt(0.0f, 0.9f)));
    EXPECT_GT(edge.red(), edge.blue()) << "orange over the mesh";
    EXPECT_GT(inside.blue(), inside.red()) << "the plain mesh";
    EXPECT_NE(inside.rgb(), Background);

    view.setScene(sceneOf(humanoidModel()));
    const QColor plain(paint(view).pixel(100, 100));
    EXPECT_GT(plain.blue(), plain.red());
}

TEST(SceneRenderer, BonesJoinEachFrameToItsParentWithAWhiteJoint)
{
    // A root at the origin and 31 frames around it on a circle in the X-Z plane; the only
    // triangle lies outside the picture.
    Model model = triangleModel({facing(QVector3D(0, 1, 0), QVector3D(5, 0, 5), 0.1f)});
    QList<QPointF> joints;
    for (int i = 0; i < 31; ++i) {
        const double angle = 2 * M_PI * i / 31;
        const QVector3D at(0.8f * float(std::cos(angle)), 0, 0.8f * float(std::sin(angle)));
        model.frames.append(frame(QStringLiteral("bone%1").arg(i), i, 0, at));
        joints.append(QPointF(at.x(), at.z()));
    }
    ASSERT_EQ(model.frames.size(), 32);
    View view;
    view.setScene(sceneOf(model));
    lookStraight(view);

    const QImage hidden = paint(view);
    view.showBones = true;
    const QImage shown = paint(view);
    int whiteJoints = 0;
    int orangeLines = 0;
    for (const QPointF& joint : joints) {
        const QPoint centre = pixelAt(float(joint.x()), float(joint.y()));
        whiteJoints += shown.pixel(centre) == qRgb(255, 255, 255);
        const QColor middle(shown.pixel(pixelAt(float(joint.x()) / 2, float(joint.y()) / 2)));
        orangeLines += middle.red() > 150 && middle.red() > middle.blue() + 50;
        EXPECT_EQ(hidden.pixel(centre), Background);
    }
    EXPECT_EQ(whiteJoints, 31);
    EXPECT_EQ(orangeLines, 31);
    // The root gets no joint of its own.
    EXPECT_NE(shown.pixel(100, 100), qRgb(255, 255, 255));
}

TEST(SceneRenderer, AClipThatMovesTheRootIsFollowedWhenTheModelHasRootAndPelvis)
{
    AnimationTrack root;
    root.name = QStringLiteral("Root");
    root.boneId = 0;
    root.hasTranslation = true;
    root.keys = {Keyframe{0.0f, QQuaternion(), QVector3D()}, Keyframe{1.0f, QQuaternion(), QVector3D(2, 0, 0)}};
    struct Case {
        bool pelvis;
        bool followed;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        Model model = triangleModel({facing(QVector3D(0, 1, 0), QVector3D(), 0.1f)});
        model.frames[0].boneId = 0;
        if (c.pelvis)
            model.frames.append(frame(QStringLiteral("Pelvis"), 1, 0, QVector3D(0, 0, 0.2f)));
        AnimationClip clip;
        clip.tracks = {root};
        clip.duration = 1.0f;
        View view;
        view.setScene(sceneOf(model, Model(), clip, 1.0f));
        view.fitCamera();
        const QImage image = paint(view);
        EXPECT_EQ(image.pixel(100, 100) != Background, c.followed) << c.pelvis;
    }
}

TEST(SceneRenderer, TheCameraTurnsAboutTheCharactersOwnBodyAxes)
{
    // The same character facing another way in its file looks the same.
    View upright;
    upright.setScene(sceneOf(humanoidModel()));
    upright.fitCamera();
    View turned;
    Model turnedModel = humanoidModel();
    QMatrix4x4 quarter;
    quarter.rotate(90.0f, 0, 0, 1);
    turnedModel.frames[0].matrix = quarter;
    turned.setScene(sceneOf(turnedModel));
    turned.fitCamera();

    const QImage a = paint(upright);
    const QImage b = paint(turned);
    int drawn = 0;
    int differing = 0;
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
            drawn += a.pixel(x, y) != Background;
            differing += a.pixel(x, y) != b.pixel(x, y);
        }
    EXPECT_GT(drawn, 2000);
    EXPECT_LT(differing, drawn / 50);
}

} // namespace
