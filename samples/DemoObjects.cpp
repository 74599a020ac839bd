#include "samples/DemoAssets.h"
#include "samples/DemoDff.h"
#include "samples/DemoShapes.h"

#include "archive/EntryImport.h"
#include "renderware/ChunkFraming.h"

#include <cmath>

// Models without skin: a car DFF holding two clumps (the car with its wheels on frames of their
// own, then its low-detail version) and a barrel, a one-frame static object with prelit colours.
namespace {

using namespace demo;

// Vice City's own models carry the older stamp, whose geometry keeps surface properties.
constexpr std::uint32_t ViceCityOlderStamp = 0x0C02FFFF;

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
    shape.mesh.texture = QStringLiteral("c565");
    shape.mesh.colour = 0xFFC03030;
    return shape.mesh;
}

// A wheel on its own frame: a short drum along x about the frame's origin.
DffMesh wheel()
{
    ShapeMesh shape;
    addTube(shape, Tube{{{{-0.13f, 0, 0}, 0.34f}, {{-0.1f, 0, 0}, 0.36f}, {{0.1f, 0, 0}, 0.36f}, {{0.13f, 0, 0}, 0.34f}},
                        {},
                        -1,
                        16,
                        0.1f});
    shape.mesh.colour = 0xFF202020;
    return shape.mesh;
}

QByteArray carClump(std::uint32_t stamp)
{
    QList<DffFrame> frames = {{QStringLiteral("car"), -1, QMatrix4x4(), -1, {}},
                              {QStringLiteral("chassis_dummy"), 0, at({0, 0, 0.1f}), -1, {}}};
    QList<DffMesh> meshes = {carBody()};
    QList<DffAtomic> atomics = {{1, 0}};
    const char* names[] = {"wheel_lf_dummy", "wheel_rf_dummy", "wheel_lb_dummy", "wheel_rb_dummy"};
    for (int w = 0; w < 4; ++w) {
        const QVector3D position((w % 2 ? 0.85f : -0.85f), (w < 2 ? 1.35f : -1.35f), 0.36f);
        frames.append({QString::fromLatin1(names[w]), 0, at(position), -1, {}});
        meshes.append(wheel());
        atomics.append({int(frames.size() - 1), int(meshes.size() - 1)});
    }
    return dffClump(frames, meshes, atomics, stamp);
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
        inMemoryEntry(QStringLiteral("demo_barrel.dff"), barrel(vc ? ViceCityOlderStamp : saVersionStamp)),
    };
});

} // namespace
