#include "samples/DemoAssets.h"
#include "samples/DemoDff.h"
#include "samples/DemoDictionary.h"
#include "samples/DemoShapes.h"

#include "archive/EntryImport.h"
#include "archive/Package.h"
#include "renderware/ChunkFraming.h"
#include "textures/TextureConversion.h"
#include "textures/TextureImport.h"

#include <QImage>

#include <cmath>

// Models without skin: a car DFF holding two clumps (the car with its parts on frames of their
// own, then its low-detail version) with its own dictionary, and a barrel, a one-frame static
// object with prelit colours.
namespace {

using namespace demo;

// Vice City's own models carry the older stamp, whose geometry keeps surface properties.
constexpr std::uint32_t ViceCityOlderStamp = 0x0C02FFFF;
// The games paint a material of this colour in the car's primary colour.
constexpr QRgb PrimaryPlaceholder = 0xFF3CFF00;

QMatrix4x4 at(const QVector3D& position)
{
    QMatrix4x4 m;
    m.translate(position);
    return m;
}

// A box along y from rear to front with the given half width and height, its floor at z = 0.
Tube box(float rear, float front, float halfWidth, float height, float lift)
{
    // Four sides turned by 45 degrees put the tube's corners on the box's edges.
    const float r = std::sqrt(2.0f);
    return Tube{{{{0, rear, lift + height / 2}, r, halfWidth, height / 2},
                 {{0, front, lift + height / 2}, r, halfWidth, height / 2}},
                {},
                -1,
                4,
                front - rear,
                0.05f,
                float(M_PI) / 4};
}

DffMesh carBody()
{
    ShapeMesh shape;
    addTube(shape, box(-2.1f, 2.1f, 0.85f, 0.55f, 0.25f));
    addTube(shape, box(-0.9f, 0.6f, 0.75f, 0.45f, 0.8f));
    shape.mesh.texture = QStringLiteral("demo_car_body");
    shape.mesh.colour = PrimaryPlaceholder;
    return shape.mesh;
}

// The low-detail body the games draw from afar: one box.
DffMesh carBodyFarAway()
{
    ShapeMesh shape;
    addTube(shape, box(-2.1f, 2.1f, 0.85f, 1.0f, 0.15f));
    shape.mesh.colour = PrimaryPlaceholder;
    return shape.mesh;
}

// The one wheel: a drum along x about its frame's origin, its faces closed towards the axle.
// The texture runs along the drum (v 0 to 1 from -x to +x): the inner face, sidewall, tread,
// sidewall, then on the outer face (+x) the rim's spokes.
DffMesh wheel()
{
    ShapeMesh shape;
    addTube(shape, Tube{{{{-0.145f, 0, 0}, 0.05f},
                         {{-0.14f, 0, 0}, 0.22f},
                         {{-0.13f, 0, 0}, 0.34f},
                         {{-0.1f, 0, 0}, 0.36f},
                         {{0.1f, 0, 0}, 0.36f},
                         {{0.13f, 0, 0}, 0.34f},
                         {{0.14f, 0, 0}, 0.22f},
                         {{0.145f, 0, 0}, 0.05f}},
                        {},
                        -1,
                        16,
                        0.1f});
    shape.mesh.texture = QStringLiteral("demo_car_wheel");
    return shape.mesh;
}

// A panel on its dummy: a thin box, and its damaged twin bent down at the front corners.
DffMesh panel(float rear, float front, float halfWidth, float height, bool damaged)
{
    ShapeMesh shape;
    addTube(shape, box(rear, front, halfWidth, height, 0.0f));
    if (damaged)
        for (QVector3D& p : shape.mesh.positions)
            if (p.y() > (rear + front) / 2)
                p.setZ(p.z() - 0.12f * std::fabs(p.x()) / halfWidth - 0.05f);
    shape.mesh.texture = QStringLiteral("demo_car_body");
    shape.mesh.colour = PrimaryPlaceholder;
    return shape.mesh;
}

// Laid out as the games' cars are: the body and its low-detail copy on chassis_dummy, the one
// wheel under wheel_rf_dummy (the games copy it to every wheel dummy), and bonnet and front
// bumper, each as an intact (_ok) and a damaged (_dam) part on its dummy.
QByteArray carClump(std::uint32_t stamp)
{
    QList<DffFrame> frames = {{QStringLiteral("car"), -1, QMatrix4x4(), -1, {}},
                              {QStringLiteral("chassis_dummy"), 0, at({0, 0, 0.1f}), -1, {}},
                              {QStringLiteral("chassis_hi"), 1, QMatrix4x4(), -1, {}},
                              {QStringLiteral("chassis_vlo"), 1, QMatrix4x4(), -1, {}}};
    QList<DffMesh> meshes = {carBody(), carBodyFarAway(), wheel()};
    QList<DffAtomic> atomics = {{2, 0}, {3, 1}};
    const char* hubs[] = {"wheel_rf_dummy", "wheel_lf_dummy", "wheel_rb_dummy", "wheel_lb_dummy"};
    for (int w = 0; w < 4; ++w) {
        const QVector3D position((w % 2 ? -0.85f : 0.85f), (w < 2 ? 1.35f : -1.35f), 0.36f);
        frames.append({QString::fromLatin1(hubs[w]), 0, at(position), -1, {}});
        if (w == 0) {
            frames.append({QStringLiteral("wheel"), int(frames.size() - 1), QMatrix4x4(), -1, {}});
            atomics.append({int(frames.size() - 1), 2});
        }
    }
    const struct {
        const char* name;
        QVector3D at;
        float rear, front, halfWidth, height;
    } panels[] = {{"bonnet", {0, 0, 0.9f}, 0.6f, 2.05f, 0.8f, 0.04f},
                  {"bump_front", {0, 0, 0.35f}, 2.1f, 2.25f, 0.85f, 0.2f}};
    for (const auto& p : panels) {
        frames.append({QString::fromLatin1(p.name) + QStringLiteral("_dummy"), 0, at(p.at), -1, {}});
        const int dummy = int(frames.size() - 1);
        for (const bool damaged : {false, true}) {
            frames.append({QString::fromLatin1(p.name) + (damaged ? QStringLiteral("_hi_dam") : QStringLiteral("_hi_ok")),
                           dummy, QMatrix4x4(), -1, {}});
            meshes.append(panel(p.rear, p.front, p.halfWidth, p.height, damaged));
            atomics.append({int(frames.size() - 1), int(meshes.size() - 1)});
        }
    }
    return dffClump(frames, meshes, atomics, stamp);
}

// The car's own dictionary: the paint, which the primary colour placeholder tints, and the
// wheel. Written as a Vice City dictionary and converted for San Andreas.
QImage bodyTexture()
{
    QImage image(64, 64, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Panel seams across the body and a lighter band along the flanks.
            const bool seam = y % 21 == 0 || x % 16 == 0;
            const int shade = seam ? 120 : (x % 16 > 5 && x % 16 < 9 ? 255 : 225);
            image.setPixel(x, y, qRgb(shade, shade, shade));
        }
    return image;
}

QImage wheelTexture()
{
    // Rows along the drum (v, as wheel() lays it out): inner face and sidewall, tread with
    // grooves, outer sidewall, rim.
    QImage image(32, 128, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const float v = (float(y) + 0.5f) / float(image.height());
            QRgb colour = qRgb(34, 34, 36);
            if (v > 0.155f && v < 0.845f)
                colour = (y / 4 + x / 2) % 3 == 0 ? qRgb(18, 18, 18) : qRgb(44, 44, 46);
            else if (v >= 0.948f)
                colour = x % 8 < 4 ? qRgb(205, 208, 214) : qRgb(90, 92, 98);
            image.setPixel(x, y, colour);
        }
    return image;
}

QByteArray carDictionary(DemoGame game)
{
    BlockList list = emptyViceCityDictionary();
    list.blocks.append(importImage(list, QStringLiteral("demo_car_body"), bodyTexture(), -1));
    list.blocks.append(importImage(list, QStringLiteral("demo_car_wheel"), wheelTexture(), -1));
    return serialisePackage(game == DemoGame::SanAndreas ? convertDictionary(list, TargetPlatform::SanAndreas) : list);
}

QByteArray carLodClump(std::uint32_t stamp)
{
    ShapeMesh shape;
    addTube(shape, box(-2.1f, 2.1f, 0.85f, 1.0f, 0.0f));
    shape.mesh.colour = 0xFFC03030;
    return dffClump({{QStringLiteral("car_lod"), -1, QMatrix4x4(), -1, {}}}, {shape.mesh}, {{0, 0}}, stamp);
}

QByteArray barrel(std::uint32_t stamp)
{
    ShapeMesh shape;
    QList<TubeJoint> staves;
    for (int i = 0; i <= 10; ++i) {
        const float z = 0.9f * float(i) / 10.0f;
        const float bulge = 0.04f * std::sin(float(M_PI) * float(i) / 10.0f);
        const bool hoop = i == 1 || i == 9;
        staves.append({{0, 0, z}, 0.3f + bulge + (hoop ? 0.012f : 0.0f)});
    }
    addTube(shape, Tube{staves, {}, -1, 20, 0.09f});
    for (const QVector3D& p : shape.mesh.positions) {
        const int shade = 90 + int(120.0f * p.z() / 0.9f);
        shape.mesh.prelit.append(qRgba(shade, shade * 3 / 4, shade / 2, 255));
    }
    shape.mesh.texture = QStringLiteral("dxt5");
    return dffClump({{QStringLiteral("demo_barrel"), -1, QMatrix4x4(), -1, {}}}, {shape.mesh}, {{0, 0}}, stamp);
}

const bool registered = registerDemoAssets(QStringLiteral("objects"), [](DemoGame game) {
    const bool vc = game == DemoGame::ViceCity;
    const std::uint32_t stamp = vc ? vcVersionStamp : saVersionStamp;
    return QList<ImgEntry>{
        inMemoryEntry(QStringLiteral("demo_car.dff"), carClump(stamp) + carLodClump(stamp)),
        inMemoryEntry(QStringLiteral("demo_car.txd"), carDictionary(game)),
        inMemoryEntry(QStringLiteral("demo_barrel.dff"), barrel(vc ? ViceCityOlderStamp : saVersionStamp)),
    };
});

} // namespace
