// One repaint of a 20,000-triangle skinned model into a 1280 x 800 image (pose, skinning,
// projection, shading, sort, fill) against QPainter alone filling the same polygons,
// already projected and sorted, with the same pens and brushes; and the repaint of the same
// scene when only the camera moved (projection, shading, sort, fill: the pose is kept). Then
// the repaint of the demo characters, walking, at the window's preview size, as a share of
// the 33 ms tick.
#include "Timing.h"

#include "models/Model.h"
#include "models/Pose.h"
#include "archive/Package.h"
#include "samples/DemoAssets.h"
#include "scene/SceneRenderer.h"
#include "preview/View.h"
#include "rig/ModelSession.h"
#include "archive/AssetFile.h"
#include "scene/SceneTextures.h"

#include <QApplication>
#include <QFileInfo>
#include <QTransform>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int Bones = 32;
constexpr int Rings = 101;       // vertex rings along the body
constexpr int Segments = 100;    // vertices around a ring
// An odd count, so that the sorted times have a true middle: index 20 of 41.
constexpr int Rounds = 41;
const QSize ImageSize(1280, 800);
const QSize PreviewSize(905, 540); // the View in a window of 1220 x 760
constexpr double TickMs = 33.0;

// A tube two units tall standing on a chain of 32 bones, each vertex blended between the two
// bones nearest its height; (Rings - 1) x Segments x 2 = 20,000 triangles.
Model skinnedTube()
{
    Model model;
    // World matrices of the bones at rest, in bone order. They are built along with the frames and
    // inverted at the end for the skinning.
    Pose bind;
    for (int b = 0; b < Bones; ++b) {
        Frame frame;
        frame.name = QStringLiteral("bone%1").arg(b);
        frame.boneId = b;
        // The chain runs upwards, each bone hanging from the one before it; bone 0 gets -1, having
        // no parent.
        frame.parent = b - 1;
        // Thirty-one steps of 2 / 31 put the last bone at height 2, level with the top ring.
        frame.matrix.translate(0.0f, 0.0f, b == 0 ? 0.0f : 2.0f / (Bones - 1));
        model.frames.append(frame);
        model.boneFrames.append(b);
        // A parent's world matrix must already be in the list, which holds because bones are added
        // from the root up.
        bind.append(b == 0 ? frame.matrix : bind[b - 1] * frame.matrix);
    }
    Geometry tube;
    for (int r = 0; r < Rings; ++r) {
        const float height = 2.0f * float(r) / (Rings - 1);
        // The height measured in bone spacings. Ring 50 is at height 1, so along is 15.5 and the
        // vertex is shared half and half by bones 15 and 16.
        const float along = height / 2.0f * (Bones - 1);
        // The top ring gives 31, which is clamped to 30 so that lower + 1 is still a bone. Its
        // upper weight then comes out as 1, leaving the vertex wholly to bone 31.
        const int lower = std::min(int(along), Bones - 2);
        const float upper = along - float(lower);
        for (int s = 0; s < Segments; ++s) {
            const float angle = 6.2831853f * float(s) / Segments;
            const float radius = 0.3f + 0.05f * std::sin(5.0f * height);
            tube.positions.append(QVector3D(radius * std::cos(angle), radius * std::sin(angle), height));
            SkinVertex skin;
            // The last two influences are fillers with weight 0; the first two weights add up to
            // 1.
            skin.bones = {std::uint8_t(lower), std::uint8_t(lower + 1), 0, 0};
            skin.weights = {1.0f - upper, upper, 0.0f, 0.0f};
            tube.skinVertices.append(skin);
        }
    }
    for (int r = 0; r + 1 < Rings; ++r)
        for (int s = 0; s < Segments; ++s) {
            // The remainder joins the last vertex of a ring to its first: for s = 99 the neighbour
            // is vertex 0 of the same ring. The tube closes without doubled vertices.
            const int a = r * Segments + s, b = r * Segments + (s + 1) % Segments;
            tube.triangles.append(Triangle{{a, b, a + Segments}});
            tube.triangles.append(Triangle{{b, b + Segments, a + Segments}});
        }
    // With the bones at rest, a world matrix times its inverse is the identity, so the tube keeps
    // the shape built above.
    for (const QMatrix4x4& world : bind)
        tube.inverseBindMatrices.append(world.inverted());
    model.geometries.append(tube);
    return model;
}

// Every bone bends a little about X, more as time goes on, so each paint has a new pose.
AnimationClip bendingClip(const Model& model)
{
    AnimationClip clip;
    // Starts at 1, so bone 0 has no track and the bending begins above the root.
    for (int b = 1; b < Bones; ++b) {
        AnimationTrack track;
        track.boneId = b;
        // Each bone turns from 0 to 4 degrees over the second. The turns add up along the chain,
        // so the 31 of them bend the tip by 124 degrees at the end.
        track.keys = {Keyframe{0.0f, QQuaternion(), QVector3D()},
                      Keyframe{1.0f, QQuaternion::fromAxisAndAngle(1, 0, 0, 4.0f), QVector3D()}};
        track.hasTranslation = true;
        // The bone's offset from its parent, given to both keys alike so that the bone turns in
        // place while its distance to the parent stays fixed.
        const QVector3D bindPosition = model.frames[b].matrix.column(3).toVector3D();
        track.keys[0].translation = track.keys[1].translation = bindPosition;
        clip.tracks.append(track);
    }
    clip.duration = 1.0f;
    return clip;
}

// Entry i of pens and of brushes belongs to points 3 * i to 3 * i + 2, so the lists must be filled
// and ordered together.
struct Polygons {
    std::vector<QPointF> points; // three per triangle, in painting order
    std::vector<QPen> pens;
    std::vector<QBrush> brushes;
};

// The painted triangles of the session's model, worked out here the way the preview does, so
// the bare fill draws exactly what the renderer draws.
Polygons projectedAndSorted(const ModelSession& session, const View& view, const QSize& size)
{
    const Model& model = session.model();
    const Pose pose = evaluatePose(model, session.clip(), session.time());
    // Each rotate multiplies on the right, so a vertex is first turned by yaw about Z and then
    // tilted by pitch about X. Swapping the calls would give another view.
    QMatrix4x4 rotation;
    rotation.rotate(view.pitch, 1, 0, 0);
    rotation.rotate(view.yaw, 0, 0, 1);
    // At zoom 1 the view's radius covers 0.48 of the shorter side: 384 pixels in an image 800
    // high, which leaves a small margin on both sides.
    const float scale = float(std::min(size.width(), size.height())) * 0.48f * view.zoom / view.radius;
    struct Painted {
        float depth;
        QPointF points[3];
        QColor colour;
    };
    std::vector<Painted> painted;
    for (const Geometry& geometry : model.geometries) {
        std::vector<QVector3D> q;
        for (const QVector3D& p : posedPositions(model, geometry, pose))
            q.push_back(rotation.map(p - view.target));
        // A parallel projection: y, the depth, is dropped without any division by distance. Z
        // points up while image rows count downwards, hence the minus.
        const auto project = [&](const QVector3D& v) {
            return QPointF(size.width() * 0.5f + scale * v.x(), size.height() * 0.5f - scale * v.z());
        };
        for (const Triangle& t : geometry.triangles) {
            const QVector3D &a = q[t.vertices[0]], &b = q[t.vertices[1]], &c = q[t.vertices[2]];
            // Taken after the rotation, so the light stays fixed to the camera and not to the
            // model. A triangle without area gets a null normal and ends at the lowest shade,
            // 0.32.
            const QVector3D n = QVector3D::crossProduct(b - a, c - a).normalized();
            // The absolute value lights both sides of a triangle alike, so its winding does not
            // matter. The light vector is just under unit length, so shade stays between 0.32 and
            // about 0.98, within what fromRgbF takes.
            const float shade = std::abs(-0.4f * n.x() - 0.75f * n.y() + 0.52f * n.z()) * 0.66f + 0.32f;
            // The depth is the sum of the three y values. It orders triangles just as their mean
            // would, without the division.
            painted.push_back({a.y() + b.y() + c.y(),
                               {project(a), project(b), project(c)},
                               QColor::fromRgbF(shade * 0.62f, shade * 0.9f, shade, 1.0f)});
        }
    }
    // Largest y first, that is the farthest, so nearer triangles are painted over those behind
    // them. There is no depth buffer to sort this out later.
    std::sort(painted.begin(), painted.end(), [](const Painted& x, const Painted& y) { return x.depth > y.depth; });
    Polygons out;
    for (const Painted& p : painted) {
        out.points.insert(out.points.end(), p.points, p.points + 3);
        out.brushes.emplace_back(p.colour);
        // The outline is 0.6 wide in the colour of the fill, so it runs slightly over the
        // triangle's edges and covers the seams to its neighbours.
        out.pens.emplace_back(out.brushes.back(), 0.6);
    }
    return out;
}

// Paints the list in the order given and clears the background itself, so a reused image keeps
// nothing of the last round. The cleared area is ImageSize, so the target must have that size.
void bareFill(QPainter& painter, const Polygons& polygons)
{
    painter.fillRect(QRect(QPoint(0, 0), ImageSize), QColor(0x14, 0x1b, 0x26));
    for (size_t i = 0; i < polygons.pens.size(); ++i) {
        painter.setPen(polygons.pens[i]);
        painter.setBrush(polygons.brushes[i]);
        painter.drawPolygon(&polygons.points[3 * i], 3, Qt::OddEvenFill);
    }
}

// The tube with UV set 0 around (u) and along (v) it and one material textured with "tube".
Model texturedTube()
{
    Model model = skinnedTube();
    Geometry& tube = model.geometries[0];
    // Filled ring by ring in the order of the positions, so UV i belongs to vertex i. Here v
    // reaches 1 at the top ring, while u stops at 0.99.
    QList<QVector2D> uvs;
    for (int r = 0; r < Rings; ++r)
        for (int s = 0; s < Segments; ++s)
            uvs.append(QVector2D(float(s) / Segments, float(r) / (Rings - 1)));
    tube.uvSets = {uvs};
    Material material;
    material.texture = Texture();
    material.texture->name = QStringLiteral("tube");
    tube.materials.materials = {material};
    return model;
}

// Red follows x, green follows y, and blue switches between 40 and 240 in squares of 32 texels, so
// a shifted or mirrored mapping shows in the pixel comparison. The texel at (40, 10) lies in an
// odd square and gets blue 240.
QImage tubeTexture()
{
    QImage image(256, 256, QImage::Format_ARGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            image.setPixel(x, y, qRgb(x, y, ((x / 32 + y / 32) % 2) * 200 + 40));
    return image;
}

// Holds no pens: bareTexturedFill makes each one from the brush of the same index.
struct TexturedPolygons {
    std::vector<QPointF> points; // three per triangle, in painting order
    std::vector<QBrush> brushes; // the shaded texture through the triangle's mapping
};

// The textured triangles of scene as the renderer makes them (same shade levels, same shaded
// images, same affine mappings), projected and sorted here.
TexturedPolygons texturedProjectedAndSorted(const Scene& scene, const SceneCamera& camera, const SceneTextures& textures,
                                            const QSize& size)
{
    // The rotation and scale come from the scene code's own functions here, where
    // projectedAndSorted works them out itself.
    const QMatrix4x4 rotation = cameraRotation(scene, camera);
    const float scale = cameraScale(camera, size);
    struct Painted {
        float depth;
        QPointF points[3];
        QBrush brush;
    };
    std::vector<Painted> painted;
    for (const SceneMesh& mesh : scene.meshes) {
        std::vector<QVector3D> q;
        for (const QVector3D& p : mesh.positions)
            q.push_back(rotation.map(p - camera.target));
        const auto project = [&](const QVector3D& v) {
            return QPointF(size.width() * 0.5f + scale * v.x(), size.height() * 0.5f - scale * v.z());
        };
        for (const Triangle& t : mesh.triangles) {
            const QVector3D &a = q[t.vertices[0]], &b = q[t.vertices[1]], &c = q[t.vertices[2]];
            const QVector3D n = QVector3D::crossProduct(b - a, c - a).normalized();
            const float shade = std::abs(-0.4f * n.x() - 0.75f * n.y() + 0.52f * n.z()) * 0.66f + 0.32f;
            // Rounds the shade to steps of 1/64 before making it a grey: 0.7 becomes 45/64 and
            // then 179. Over the possible shades that leaves 44 greys at most, so many triangles
            // can share one shaded image.
            const int white = std::clamp(int(255.0f * (std::round(shade * 64.0f) / 64.0f) + 0.5f), 0, 255);
            const QImage& image = textures.shaded(QStringLiteral("tube"), qRgb(white, white, white));
            Painted out{a.y() + b.y() + c.y(), {project(a), project(b), project(c)}, QBrush(image)};
            const QVector2D uv[3] = {mesh.uvs[t.vertices[0]], mesh.uvs[t.vertices[1]], mesh.uvs[t.vertices[2]]};
            // Scales a UV to texels of the image: u = 0.5 is column 128 of 256. Brush transforms
            // work in the image's pixels, not in UVs.
            const auto texel = [&](int i) { return QPointF(uv[i].x() * image.width(), uv[i].y() * image.height()); };
            // Maps the unit triangle (0,0), (1,0), (0,1) to the triangle's corners in the texture:
            // the two edges from corner 0 are the rows, and corner 0 is the offset.
            const QTransform from(texel(1).x() - texel(0).x(), texel(1).y() - texel(0).y(), texel(2).x() - texel(0).x(),
                                  texel(2).y() - texel(0).y(), texel(0).x(), texel(0).y());
            // The same unit triangle mapped to the corners on the screen.
            const QTransform to(out.points[1].x() - out.points[0].x(), out.points[1].y() - out.points[0].y(),
                                out.points[2].x() - out.points[0].x(), out.points[2].y() - out.points[0].y(),
                                out.points[0].x(), out.points[0].y());
            // QTransform products apply the left side first, so this goes from texel to unit
            // triangle to screen. It needs UVs that span an area: for a matrix without an inverse,
            // inverted() returns the identity.
            out.brush.setTransform(from.inverted() * to);
            painted.push_back(out);
        }
    }
    std::sort(painted.begin(), painted.end(), [](const Painted& x, const Painted& y) { return x.depth > y.depth; });
    TexturedPolygons out;
    for (const Painted& p : painted) {
        out.points.insert(out.points.end(), p.points, p.points + 3);
        out.brushes.push_back(p.brush);
    }
    return out;
}

// Differs from bareFill in building the pen inside the loop, so the making of each textured pen is
// part of the measured fill.
void bareTexturedFill(QPainter& painter, const TexturedPolygons& polygons)
{
    painter.fillRect(QRect(QPoint(0, 0), ImageSize), QColor(0x14, 0x1b, 0x26));
    for (size_t i = 0; i < polygons.brushes.size(); ++i) {
        painter.setBrush(polygons.brushes[i]);
        painter.setPen(QPen(polygons.brushes[i], 0.6));
        painter.drawPolygon(&polygons.points[3 * i], 3, Qt::OddEvenFill);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform plugin when constructed.
    // Offscreen needs no display, and a platform already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // As the model page drives the View: the session poses, the View draws its scene.
    ModelSession session;
    // The model goes in before the clip because bendingClip reads the bone offsets from the
    // session's model.
    session.setVariants({skinnedTube()});
    session.setClip(bendingClip(session.model()));
    View view;
    view.resize(ImageSize);
    view.setScene(session.scene());
    view.fitCamera();
    // A tube has no body frame and no root tag: the camera neither turns nor follows.

    QImage image(ImageSize, QImage::Format_ARGB32_Premultiplied);
    // Both images have the same size and format, so their pixels compare one to one. A new QImage
    // is uninitialised, which is why bareFill must cover the whole area first.
    QImage bare(ImageSize, QImage::Format_ARGB32_Premultiplied);

    // The same instant on both sides, so the pictures can be compared.
    session.setTime(0.5f);
    // A new time reaches the view only with the scene handed over here, so each setTime that
    // should show is followed by setScene.
    view.setScene(session.scene());
    // Worked out once, outside the timing, so the bare fill pays only for painting.
    const Polygons polygons = projectedAndSorted(session, view, ImageSize);
    {
        // The inner block ends the painter before the image is read; a painter still active on it
        // might not have finished its work.
        QPainter painter(&image);
        renderScene(painter, ImageSize, view.scene(), view.camera());
    }
    {
        QPainter painter(&bare);
        bareFill(painter, polygons);
    }
    // Each comparison adds 0 or 1. The count is only printed, so a difference does not stop the
    // benchmark.
    qsizetype differing = 0;
    for (int y = 0; y < ImageSize.height(); ++y)
        for (int x = 0; x < ImageSize.width(); ++x)
            differing += image.pixel(x, y) != bare.pixel(x, y);

    // Interleaved rounds, each paint at a new time: nothing carries over between paints.
    std::vector<double> paintTimes, cameraTimes, fillTimes;
    // Counts on across rounds and wraps after 30, giving times from 0 to 29/30 s. Two rounds in a
    // row get different times, so the pose has to be worked out again.
    int tick = 0;
    for (int round = 0; round < Rounds; ++round) {
        paintTimes.push_back(medianMs(
            [&] {
                session.setTime(float(tick++ % 30) / 30.0f);
                view.setScene(session.scene());
                QPainter painter(&image);
                renderScene(painter, ImageSize, view.scene(), view.camera());
            },
            1));
        cameraTimes.push_back(medianMs(
            [&] {
                // The turn is not taken back, so the view has moved on by 20.5 degrees after 41
                // rounds. The scene is left as it is, which is what keeps its pose.
                view.yaw += 0.5f;
                QPainter painter(&image);
                renderScene(painter, ImageSize, view.scene(), view.camera());
            },
            1));
        fillTimes.push_back(medianMs(
            [&] {
                QPainter painter(&bare);
                // The polygons keep the pose at 0.5 s and the camera of the start, so each round
                // fills exactly the same shapes.
                bareFill(painter, polygons);
            },
            1));
    }
    std::sort(paintTimes.begin(), paintTimes.end());
    std::sort(fillTimes.begin(), fillTimes.end());
    std::sort(cameraTimes.begin(), cameraTimes.end());
    const double cameraMs = cameraTimes[cameraTimes.size() / 2];
    const double paintMs = paintTimes[paintTimes.size() / 2];
    const double fillMs = fillTimes[fillTimes.size() / 2];

    std::printf("%d triangles into %d x %d, median of %d rounds\n", int(session.model().geometries[0].triangles.size()),
                ImageSize.width(), ImageSize.height(), Rounds);
    std::printf("full repaint (pose, skin, project, shade, sort, fill): %.2f ms\n", paintMs);
    std::printf("bare fill of the same sorted polygons:                 %.2f ms\n", fillMs);
    // The goal stands beside the ratio for the reader; it is not tested, and the program returns 0
    // either way.
    std::printf("ratio repaint / bare fill: %.2f (goal at most 1.5)\n", paintMs / fillMs);
    std::printf("repaint with only the camera moved (pose kept):       %.2f ms, ratio %.2f to the bare fill\n",
                cameraMs, cameraMs / fillMs);
    std::printf("pixels differing between the two pictures: %lld\n", static_cast<long long>(differing));

    // Textured: the same tube with a 256 x 256 texture through its UVs, against QPainter alone
    // filling the same pre-projected, pre-sorted polygons with the same textured brushes.
    {
        ModelSession textured;
        textured.setVariants({texturedTube()});
        textured.setClip(bendingClip(textured.model()));
        textured.setTime(0.5f);
        SceneTextures textures;
        // The name must match the one in the material and the one texturedProjectedAndSorted asks
        // for, as it is the only link between mesh and image.
        textures.insert(QStringLiteral("tube"), tubeTexture());
        SceneOptions options;
        options.textures = &textures;
        // A copy of the scene at 0.5 s, so the polygons and the first picture rest on the same
        // positions.
        const Scene shown = textured.scene();
        // Taken after the camera rounds, so it includes their turning. The renderer and the
        // polygons both use this one camera.
        const SceneCamera camera = view.camera();
        const TexturedPolygons polygons = texturedProjectedAndSorted(shown, camera, textures, ImageSize);
        {
            QPainter painter(&image);
            renderScene(painter, ImageSize, shown, camera, options);
        }
        {
            QPainter painter(&bare);
            bareTexturedFill(painter, polygons);
        }
        // The pictures are compared before the timed rounds, which paint other times into the same
        // image.
        qsizetype texturedDiffering = 0;
        for (int y = 0; y < ImageSize.height(); ++y)
            for (int x = 0; x < ImageSize.width(); ++x)
                texturedDiffering += image.pixel(x, y) != bare.pixel(x, y);
        std::vector<double> repaint, fill;
        int step = 0;
        for (int round = 0; round < Rounds; ++round) {
            repaint.push_back(medianMs(
                [&] {
                    textured.setTime(float(step++ % 30) / 30.0f);
                    QPainter painter(&image);
                    // The scene is asked for inside the timed part, so posing and skinning count
                    // as they do in the plain repaint.
                    renderScene(painter, ImageSize, textured.scene(), camera, options);
                },
                1));
            fill.push_back(medianMs(
                [&] {
                    QPainter painter(&bare);
                    bareTexturedFill(painter, polygons);
                },
                1));
        }
        std::sort(repaint.begin(), repaint.end());
        std::sort(fill.begin(), fill.end());
        const double repaintMs = repaint[repaint.size() / 2], fillMs = fill[fill.size() / 2];
        std::printf("textured repaint (pose, skin, project, shade, sort, textured fill): %.2f ms\n", repaintMs);
        std::printf("bare textured fill of the same sorted polygons and brushes:        %.2f ms\n", fillMs);
        std::printf("ratio textured repaint / bare textured fill: %.2f (goal at most 1.5)\n", repaintMs / fillMs);
        std::printf("pixels differing between the two textured pictures: %lld\n", static_cast<long long>(texturedDiffering));
    }

    // The real ped with its own dictionary, textured, as a share of the tick.
    const QString samples = QStringLiteral(KLVN_SAMPLES_DIR);
    if (QFileInfo::exists(samples + "/ics_player3.dff")) {
        ModelSession ped;
        ped.setVariants({readModel(readAssetFile(samples + "/ics_player3.dff"))});
        const SceneTextures textures = readSceneTextures(readAssetFile(samples + "/ics_player3.txd"));
        View shownPed;
        shownPed.resize(PreviewSize);
        shownPed.setScene(ped.scene());
        shownPed.resetCamera();
        SceneOptions options;
        options.textures = &textures;
        QImage frame(PreviewSize, QImage::Format_ARGB32_Premultiplied);
        const double ms = medianMs(
            [&] {
                // The ped has no clip and its time is not changed, so only the camera moves and
                // the figure measures drawing rather than posing.
                shownPed.yaw += 1.0f;
                QPainter painter(&frame);
                renderScene(painter, PreviewSize, ped.scene(), shownPed.camera(), options);
            },
            Rounds);
        std::printf("ics_player3.dff textured with ics_player3.txd at %d x %d: %.2f ms, %.0f %% of the %.0f ms tick\n",
                    PreviewSize.width(), PreviewSize.height(), ms, 100.0 * ms / TickMs, TickMs);
    } else {
        std::printf("ics_player3.dff: real samples absent (%s), skipped\n", qPrintable(samples));
    }

    // The demo characters playing their walk, as the clip page shows them.
    for (const DemoGame game : {DemoGame::ViceCity, DemoGame::SanAndreas}) {
        const QList<ImgEntry> entries = demoEntries(game);
        // Returns the first entry whose name matches exactly, or empty bytes if none does. The
        // return type is deduced, so both returns must have the same type.
        const auto bytesOf = [&](const QString& name) {
            for (const ImgEntry& entry : entries)
                if (entry.name == name)
                    return entry.data;
            return QByteArray();
        };
        const bool vc = game == DemoGame::ViceCity;
        const QString modelName = vc ? QStringLiteral("demo_vc_ped.dff") : QStringLiteral("demo_sa_ped.dff");
        ModelSession walking;
        walking.setVariants({readModel(bytesOf(modelName))});
        // Plays the first block of the animation package only; first() requires that there is one.
        walking.setClip(readClip(splitPackage(bytesOf(vc ? QStringLiteral("demo_ped.ifp") : QStringLiteral("demo_sa_ped.ifp")))
                                     .blocks.first()
                                     .data));
        View character;
        character.resize(PreviewSize);
        character.setScene(walking.scene());
        character.fitCamera();
        QImage frame(PreviewSize, QImage::Format_ARGB32_Premultiplied);
        int step = 0;
        const double ms = medianMs(
            [&] {
                // Advances by a 33 ms tick and wraps at the clip's end: in a clip of 1 s, step 31
                // gives 1.023 s and so 0.023 s. The lower bound of 0.033 keeps the divisor from
                // being zero, which would make the time NaN.
                walking.setTime(std::fmod(float(step++) * 0.033f, std::max(walking.clip().duration, 0.033f)));
                character.setScene(walking.scene());
                QPainter painter(&frame);
                renderScene(painter, PreviewSize, character.scene(), character.camera());
            },
            Rounds);
        qsizetype triangles = 0;
        // A model may have several geometries, so the printed count is the sum over them.
        for (const Geometry& geometry : walking.model().geometries)
            triangles += geometry.triangles.size();
        std::printf("%s (%lld triangles) walking at %d x %d: %.2f ms, %.0f %% of the %.0f ms tick\n",
                    qPrintable(modelName), static_cast<long long>(triangles), PreviewSize.width(), PreviewSize.height(),
                    ms, 100.0 * ms / TickMs, TickMs);
    }
    return 0;
}
