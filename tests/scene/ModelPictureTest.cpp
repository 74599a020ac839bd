#include "scene/ModelPicture.h"

#include "../preview/PreviewModels.h"

#include <gtest/gtest.h>

namespace {

TEST(ModelPicture, TheModelFillsThePictureOnATransparentBackground)
{
    // A square of side 2 facing the camera, its corner off the origin: framed on its centre.
    Model model = triangleModel({{QVector3D(4, 0, 4), QVector3D(6, 0, 4), QVector3D(6, 0, 6)},
                                 {QVector3D(4, 0, 4), QVector3D(6, 0, 6), QVector3D(4, 0, 6)}});
    PictureOptions options;
    options.size = QSize(101, 61);
    options.yaw = 0.0f;
    options.pitch = 0.0f;
    const QImage picture = renderModelPicture(model, options);
    ASSERT_EQ(picture.size(), options.size);
    EXPECT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
    // The half-diagonal sqrt(2) maps to 61 x 0.48 pixels: the square spans 2 x 29.28 / sqrt(2)
    // = 41.4 pixels about the centre (50.5, 30.5).
    QRect drawn;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            if (qAlpha(pixel) == 0)
                EXPECT_EQ(pixel, 0u) << x << "," << y;
            else
                drawn |= QRect(x, y, 1, 1);
        }
    EXPECT_NEAR(drawn.width(), 42, 1);
    EXPECT_NEAR(drawn.height(), 42, 1);
    EXPECT_NEAR(drawn.center().x(), 50, 1);
    EXPECT_NEAR(drawn.center().y(), 30, 1);
    EXPECT_EQ(qAlpha(picture.pixel(50, 30)), 255);
}

TEST(ModelPicture, AClipPosesWhatIsDrawnAndTheFrameFollowsIt)
{
    // The square hangs on a frame that the clip turns a quarter about Z: seen straight on it
    // becomes edge-on and leaves only a line.
    Model model = triangleModel({{QVector3D(-1, 0, -1), QVector3D(1, 0, -1), QVector3D(1, 0, 1)},
                                 {QVector3D(-1, 0, -1), QVector3D(1, 0, 1), QVector3D(-1, 0, 1)}});
    model.frames.append(frame(QStringLiteral("turner"), 3, 0, QVector3D(10, 0, 0)));
    for (Geometry& geometry : model.geometries)
        geometry.frameIndex = 1;
    AnimationTrack track;
    track.boneId = 3;
    track.hasTranslation = true;
    track.keys = {Keyframe{0.0f, QQuaternion(), QVector3D(10, 0, 0)},
                  Keyframe{1.0f, QQuaternion::fromAxisAndAngle(0, 0, 1, 90), QVector3D(10, 0, 0)}};
    PictureOptions options;
    options.size = QSize(64, 64);
    options.yaw = 0.0f;
    options.pitch = 0.0f;
    options.clip.tracks = {track};
    options.clip.duration = 1.0f;
    const auto coverage = [&](float time) {
        options.time = time;
        const QImage picture = renderModelPicture(model, options);
        int covered = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                covered += qAlpha(picture.pixel(x, y)) != 0;
        return covered;
    };
    EXPECT_GT(coverage(0.0f), 600);
    EXPECT_LT(coverage(1.0f), 200);
    EXPECT_GT(coverage(1.0f), 0);
}

} // namespace
