#include "scene/SceneRenderer.h"

#include <QHash>
#include <QMatrix4x4>
#include <QPainter>
#include <QPen>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

const QColor ReferenceColour(255, 181, 77, 110);
const QColor BoneColour(0xff, 0xbc, 0x71);
const QColor FloorColour(0x8a, 0xa0, 0xb8, 90);
constexpr qreal FloorPenWidth = 1.0;
constexpr int FloorCells = 12;
constexpr float FloorReach = 1.0f; // half the grid's side, in fitted radii
constexpr qreal MeshPenWidth = 0.6;
constexpr qreal ReferencePenWidth = 0.75;
constexpr qreal BonePenWidth = 2.0;
constexpr qreal JointRadius = 3.0;
// Model units to pixels: a fitted model at zoom 1 fills 96 % of the shorter side.
constexpr float FitShare = 0.48f;
const QVector3D LightDirection(-0.4f, -0.75f, 0.52f);

// Model space to the camera's space, then orthographic to widget pixels. The camera looks
// along +Y, so Y is depth and Z is up on screen.
struct ScreenTransform {
    QMatrix4x4 rotation;
    QVector3D anchor; // drawn at the widget's centre
    float centreX = 0.0f;
    float centreY = 0.0f;
    float scale = 1.0f;

    // The rotation is affine (turns and the inverse of an orthonormal body frame), so a point
    // maps through its top three rows.
    QVector3D map(const QVector3D& v) const
    {
        const float* m = rotation.constData();
        const float x = v.x() - anchor.x(), y = v.y() - anchor.y(), z = v.z() - anchor.z();
        return QVector3D(m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
                         m[2] * x + m[6] * y + m[10] * z + m[14]);
    }
    QPointF project(const QVector3D& q) const
    {
        return QPointF(centreX + scale * q.x(), centreY - scale * q.z());
    }
};

// Turns the model's own axes onto the camera's before yaw and pitch: the identity while the
// camera rides with the root.
QMatrix4x4 orientation(const Scene& scene)
{
    return scene.followsRoot ? QMatrix4x4() : scene.bodyAxes.inverted();
}

ScreenTransform screenTransform(const Scene& scene, const SceneCamera& camera, const QSize& size)
{
    ScreenTransform t;
    t.rotation = cameraRotation(scene, camera);
    // Riding with the root, the view keeps the pan: the target's offset from the fitted centre.
    t.anchor = scene.followsRoot ? scene.rootPosition + camera.target - (scene.framedLow + scene.framedHigh) / 2.0f
                                 : camera.target;
    t.centreX = float(size.width()) * 0.5f;
    t.centreY = float(size.height()) * 0.5f;
    t.scale = cameraScale(camera, size);
    return t;
}

// A square grid of FloorCells x FloorCells about the anchor, level in the oriented model's
// space (where Z is up) at the height of the lowest mesh point.
void paintFloor(QPainter& painter, const Scene& scene, const SceneCamera& camera, const ScreenTransform& t)
{
    const QMatrix4x4 upright = orientation(scene);
    float lowest = std::numeric_limits<float>::max();
    for (const SceneMesh& mesh : scene.meshes)
        for (const QVector3D& p : mesh.positions)
            lowest = std::min(lowest, upright.map(p).z());
    if (lowest == std::numeric_limits<float>::max())
        return;
    const QVector3D centre = upright.map(t.anchor);
    const float half = camera.radius * FloorReach;
    const float step = 2.0f * half / float(FloorCells);
    // The orientation is a rotation: its transpose takes oriented points back to the model.
    const QMatrix4x4 back = upright.transposed();
    const auto screen = [&](float x, float y) {
        return t.project(t.map(back.map(QVector3D(centre.x() + x, centre.y() + y, lowest))));
    };
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(FloorColour, FloorPenWidth));
    for (int i = 0; i <= FloorCells; ++i) {
        const float along = -half + step * float(i);
        painter.drawLine(screen(along, -half), screen(along, half));
        painter.drawLine(screen(-half, along), screen(half, along));
    }
}

struct PaintedTriangle {
    QPointF points[3];
    int pen; // index into the paint's pens
};

struct DepthKey {
    float depth; // sum of the transformed vertices' Y: greater is farther
    int triangle;
};

// One pen and brush per colour the mesh is painted in. Shades are keyed by the 8-bit colour
// the picture receives, so a few hundred pens serve a model of any size and no triangle
// builds its own.
struct MeshPens {
    QHash<QRgb, int> index;
    std::vector<QPen> pens;
    std::vector<QBrush> brushes;

    int forShade(float shade) { return forColour(QColor::fromRgbF(shade * 0.62f, shade * 0.9f, shade, 1.0f).rgb()); }

    int forColour(QRgb colour)
    {
        const auto found = index.constFind(colour);
        if (found != index.cend())
            return *found;
        brushes.emplace_back(QColor::fromRgba(colour));
        pens.emplace_back(brushes.back(), MeshPenWidth);
        index.insert(colour, int(pens.size()) - 1);
        return int(pens.size()) - 1;
    }
};

// Into a buffer kept across meshes, so a repaint allocates once.
void transformPositions(const SceneMesh& mesh, const ScreenTransform& t, std::vector<QVector3D>& out)
{
    out.resize(size_t(mesh.positions.size()));
    for (qsizetype i = 0; i < mesh.positions.size(); ++i)
        out[size_t(i)] = t.map(mesh.positions[i]);
}

void paintMeshes(QPainter& painter, const QList<SceneMesh>& meshes, const ScreenTransform& t)
{
    qsizetype total = 0;
    for (const SceneMesh& mesh : meshes)
        total += mesh.triangles.size();
    std::vector<PaintedTriangle> painted;
    std::vector<DepthKey> order;
    painted.reserve(size_t(total));
    order.reserve(size_t(total));
    MeshPens pens;

    std::vector<QVector3D> transformed;
    for (const SceneMesh& mesh : meshes) {
        transformPositions(mesh, t, transformed);
        for (const Triangle& triangle : mesh.triangles) {
            const QVector3D& q1 = transformed[size_t(triangle.vertices[0])];
            const QVector3D& q2 = transformed[size_t(triangle.vertices[1])];
            const QVector3D& q3 = transformed[size_t(triangle.vertices[2])];
            const QVector3D normal = QVector3D::crossProduct(q2 - q1, q3 - q1).normalized();
            // Both faces are lit alike: nothing is culled.
            const float shade = std::abs(QVector3D::dotProduct(normal, LightDirection)) * 0.66f + 0.32f;
            order.push_back({q1.y() + q2.y() + q3.y(), int(painted.size())});
            painted.push_back({{t.project(q1), t.project(q2), t.project(q3)}, pens.forShade(shade)});
        }
    }
    std::sort(order.begin(), order.end(), [](const DepthKey& a, const DepthKey& b) { return a.depth > b.depth; });

    // The thin outline in the fill colour closes the seams between neighbours.
    painter.setRenderHint(QPainter::Antialiasing, false);
    int current = -1;
    for (const DepthKey& key : order) {
        const PaintedTriangle& triangle = painted[size_t(key.triangle)];
        if (triangle.pen != current) {
            current = triangle.pen;
            painter.setPen(pens.pens[size_t(current)]);
            painter.setBrush(pens.brushes[size_t(current)]);
        }
        painter.drawPolygon(triangle.points, 3, Qt::OddEvenFill);
    }
}

// The games' vehicle colour placeholders and the paint a model without a colour set gets.
struct VehiclePaint {
    QRgb placeholder;
    QRgb paint;
};
constexpr VehiclePaint VehiclePaints[] = {
    {qRgb(60, 255, 0), qRgb(178, 34, 34)},    // primary
    {qRgb(255, 0, 175), qRgb(214, 214, 218)}, // secondary
    {qRgb(0, 255, 255), qRgb(58, 60, 66)},    // San Andreas tertiary
    {qRgb(255, 0, 255), qRgb(120, 124, 130)}, // San Andreas quaternary
};

QRgb paintColour(const Rgba& colour)
{
    const QRgb rgb = qRgb(colour.red, colour.green, colour.blue);
    for (const VehiclePaint& vehicle : VehiclePaints)
        if (rgb == vehicle.placeholder)
            return (vehicle.paint & 0x00ffffffu) | (QRgb(colour.alpha) << 24);
    return qRgba(colour.red, colour.green, colour.blue, colour.alpha);
}

// Shades of a texture are made once per level, not per triangle.
constexpr float ShadeLevels = 64.0f;

QRgb shaded(QRgb colour, float shade)
{
    const auto scale = [&](int channel) { return std::clamp(int(float(channel) * shade + 0.5f), 0, 255); };
    return qRgba(scale(qRed(colour)), scale(qGreen(colour)), scale(qBlue(colour)), qAlpha(colour));
}

// The affine map from texture pixels at uv to screen points; false when the UVs are degenerate.
bool textureMapping(const QVector2D (&uv)[3], const QSize& size, const QPointF (&points)[3], QTransform& mapping)
{
    const QPointF t0(uv[0].x() * size.width(), uv[0].y() * size.height());
    const QPointF t1(uv[1].x() * size.width(), uv[1].y() * size.height());
    const QPointF t2(uv[2].x() * size.width(), uv[2].y() * size.height());
    const QTransform texture(t1.x() - t0.x(), t1.y() - t0.y(), t2.x() - t0.x(), t2.y() - t0.y(), t0.x(), t0.y());
    bool invertible = false;
    const QTransform inverse = texture.inverted(&invertible);
    if (!invertible)
        return false;
    const QTransform screen(points[1].x() - points[0].x(), points[1].y() - points[0].y(), points[2].x() - points[0].x(),
                            points[2].y() - points[0].y(), points[0].x(), points[0].y());
    mapping = inverse * screen;
    return true;
}

struct TexturedTriangle {
    QPointF points[3];
    int pen = -1;                 // a flat colour's pen, or
    const QImage* image = nullptr; // a shaded texture through mapping
    QTransform mapping;
};

// Each triangle filled with its material's texture through UV set 0, multiplied by the flat
// shade and the material colour; without a texture found, in the shaded material colour.
// Cut-outs are alpha-tested among the opaque triangles; glass and translucent materials are
// blended after them, each group back to front.
void paintTexturedMeshes(QPainter& painter, const QList<SceneMesh>& meshes, const SceneTextures& textures,
                         const ScreenTransform& t)
{
    std::vector<TexturedTriangle> painted;
    std::vector<DepthKey> opaque, blended;
    MeshPens pens;
    std::vector<QVector3D> transformed;
    for (const SceneMesh& mesh : meshes) {
        transformPositions(mesh, t, transformed);
        const bool mapped = mesh.uvs.size() == mesh.positions.size();
        for (const Triangle& triangle : mesh.triangles) {
            const QVector3D& q1 = transformed[size_t(triangle.vertices[0])];
            const QVector3D& q2 = transformed[size_t(triangle.vertices[1])];
            const QVector3D& q3 = transformed[size_t(triangle.vertices[2])];
            const QVector3D normal = QVector3D::crossProduct(q2 - q1, q3 - q1).normalized();
            const float shade = std::abs(QVector3D::dotProduct(normal, LightDirection)) * 0.66f + 0.32f;
            const SceneMaterial* material =
                triangle.material < mesh.materials.size() ? &mesh.materials[triangle.material] : nullptr;
            const QRgb colour = material ? paintColour(material->colour) : qRgb(255, 255, 255);
            TexturedTriangle out{{t.project(q1), t.project(q2), t.project(q3)}};
            bool translucent = qAlpha(colour) < 255;
            if (material && mapped && textures.contains(material->texture)) {
                const QVector2D uv[3] = {mesh.uvs[triangle.vertices[0]], mesh.uvs[triangle.vertices[1]],
                                         mesh.uvs[triangle.vertices[2]]};
                const float level = std::round(shade * ShadeLevels) / ShadeLevels;
                const QImage& image = textures.shaded(material->texture, shaded(colour, level));
                if (textureMapping(uv, image.size(), out.points, out.mapping)) {
                    out.image = &image;
                    translucent |= textures.alpha(material->texture) == SceneTextures::Alpha::Blended;
                }
            }
            if (!out.image)
                out.pen = pens.forColour(shaded(colour, shade));
            (translucent ? blended : opaque).push_back({q1.y() + q2.y() + q3.y(), int(painted.size())});
            painted.push_back(out);
        }
    }
    const auto farFirst = [](const DepthKey& a, const DepthKey& b) { return a.depth > b.depth; };
    std::sort(opaque.begin(), opaque.end(), farFirst);
    std::sort(blended.begin(), blended.end(), farFirst);

    painter.setRenderHint(QPainter::Antialiasing, false);
    const auto draw = [&](const std::vector<DepthKey>& order, bool outline) {
        for (const DepthKey& key : order) {
            const TexturedTriangle& triangle = painted[size_t(key.triangle)];
            if (triangle.image) {
                QBrush brush(*triangle.image);
                brush.setTransform(triangle.mapping);
                painter.setBrush(brush);
                // An outline would blend twice over a translucent edge.
                if (outline)
                    painter.setPen(QPen(brush, MeshPenWidth));
                else
                    painter.setPen(Qt::NoPen);
            } else {
                painter.setPen(outline ? pens.pens[size_t(triangle.pen)] : QPen(Qt::NoPen));
                painter.setBrush(pens.brushes[size_t(triangle.pen)]);
            }
            painter.drawPolygon(triangle.points, 3, Qt::OddEvenFill);
        }
    };
    draw(opaque, true);
    draw(blended, false);
}

void paintWireframe(QPainter& painter, const QList<SceneMesh>& meshes, const ScreenTransform& t)
{
    painter.setPen(QPen(ReferenceColour, ReferencePenWidth));
    painter.setBrush(Qt::NoBrush);
    std::vector<QPointF> projected;
    for (const SceneMesh& mesh : meshes) {
        projected.resize(size_t(mesh.positions.size()));
        for (qsizetype i = 0; i < mesh.positions.size(); ++i)
            projected[size_t(i)] = t.project(t.map(mesh.positions[i]));
        for (const Triangle& triangle : mesh.triangles) {
            const QPointF points[3] = {projected[size_t(triangle.vertices[0])], projected[size_t(triangle.vertices[1])],
                                       projected[size_t(triangle.vertices[2])]};
            painter.drawPolygon(points, 3);
        }
    }
}

void paintBones(QPainter& painter, const Scene& scene, const ScreenTransform& t)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(BoneColour, BonePenWidth));
    painter.setBrush(Qt::white);
    for (const auto& [parentJoint, joint] : scene.bones) {
        const QPointF end = t.project(t.map(joint));
        painter.drawLine(t.project(t.map(parentJoint)), end);
        painter.drawEllipse(end, JointRadius, JointRadius);
    }
}

} // namespace

QMatrix4x4 cameraRotation(const Scene& scene, const SceneCamera& camera)
{
    QMatrix4x4 rotation;
    rotation.rotate(camera.pitch, 1.0f, 0.0f, 0.0f);
    rotation.rotate(camera.yaw, 0.0f, 0.0f, 1.0f);
    if (!scene.followsRoot)
        rotation *= scene.bodyAxes.inverted();
    return rotation;
}

float cameraScale(const SceneCamera& camera, const QSize& size)
{
    return float(std::min(size.width(), size.height())) * FitShare * camera.zoom / camera.radius;
}

void renderScene(QPainter& painter, const QSize& size, const Scene& scene, const SceneCamera& camera,
                 const SceneOptions& options)
{
    painter.fillRect(QRect(QPoint(0, 0), size), options.background);
    const ScreenTransform t = screenTransform(scene, camera, size);
    if (options.floor)
        paintFloor(painter, scene, camera, t);
    if (options.textures)
        paintTexturedMeshes(painter, scene.meshes, *options.textures, t);
    else
        paintMeshes(painter, scene.meshes, t);
    if (!scene.reference.isEmpty())
        paintWireframe(painter, scene.reference, t);
    if (options.bones)
        paintBones(painter, scene, t);
}
