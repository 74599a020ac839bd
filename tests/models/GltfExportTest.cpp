/*
 * Exports small models built in memory to glTF, reads the result back and checks its nodes,
 * meshes, skins, animations, materials and files. Short builders make the frames, geometries,
 * tracks, textures and materials, and a GLB or a set of separate files comes back through the
 * reader as JSON with its binary data. Positions are judged against bindPose and evaluatePose,
 * turned from the game's z-up axes to glTF's y-up. Many checks use node numbers directly: node 0
 * turns the axes, frame i becomes node i + 1, and nodes added for meshes follow after the frames.
 */
#include "models/GltfExport.h"

#include "models/Pose.h"
#include "tests/support/GltfReader.h"
#include "tests/support/TxdFixtures.h"

#include <QImage>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The defaults give a frame without a transform or a bone. A parent is an index into the model's
// frames, with -1 for a root.
Frame frame(const QString& name, int parent, const QMatrix4x4& matrix = QMatrix4x4(), int boneId = -1)
{
    Frame f;
    f.name = name;
    f.parent = parent;
    f.matrix = matrix;
    f.boneId = boneId;
    return f;
}

// The triangle lies in the xy plane and winds anticlockwise seen from +z. It has no normals,
// texture coordinates or materials, so the exporter has to do without them.
Geometry triangleOn(int frameIndex)
{
    Geometry g;
    g.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    g.triangles = {Triangle{{0, 1, 2}}};
    g.frameIndex = frameIndex;
    return g;
}

// Exports without a dictionary under a .glb name, which must give exactly one file. The summary is
// copied out only for a caller that asks for it.
GltfDocument exported(const Model& model, const QList<GltfClip>& clips, GltfSummary* summary = nullptr)
{
    const GltfOutput output = exportGltf(model, {}, clips, QStringLiteral("model.glb"));
    if (summary)
        *summary = output.summary;
    EXPECT_EQ(output.files.size(), 1);
    return readGlb(output.files.first().bytes);
}

QJsonObject node(const GltfDocument& document, int index)
{
    return document.json["nodes"].toArray()[index].toObject();
}

// Translations in the keys count only when the flag is set, so tracks that just rotate leave the
// keys' last member empty.
AnimationTrack track(int boneId, QList<Keyframe> keys, bool translation = false)
{
    AnimationTrack t;
    t.boneId = boneId;
    t.keys = std::move(keys);
    t.hasTranslation = translation;
    return t;
}

// Every clip is called clip until a test renames it.
GltfClip clipOf(QList<AnimationTrack> tracks)
{
    GltfClip clip{QStringLiteral("clip"), {}};
    clip.clip.tracks = std::move(tracks);
    return clip;
}

QQuaternion turn(float degrees)
{
    return QQuaternion::fromAxisAndAngle(0, 0, 1, degrees);
}

// A root with bone 5 under it, the bone at (0, 0, 1).
Model oneBone()
{
    QMatrix4x4 up;
    up.translate(0, 0, 1);
    Model m;
    // Tracks reach the bone by its id, 5, not by its index. The triangle hangs on that same frame,
    // so its vertices show how the bone moves.
    m.frames = {frame("root", -1), frame("bone", 0, up, 5)};
    m.geometries = {triangleOn(1)};
    return m;
}

TEST(ExportGltf, FramesAreNodesUnderOneRootTurningZUpToYUp)
{
    QMatrix4x4 moved;
    moved.translate(1, 2, 3);
    moved.rotate(90, 0, 0, 1);
    QMatrix4x4 sheared;
    sheared(0, 1) = 0.5f;
    QMatrix4x4 mirrored;
    mirrored.scale(-1, 1, 1);
    Model m;
    // There are two root frames, and sheared hangs below moved, so its world position also takes
    // in moved's shift and turn.
    m.frames = {frame("root", -1), frame("moved", 0, moved), frame("sheared", 1, sheared), frame("mirrored", -1, mirrored)};
    m.geometries = {triangleOn(2), triangleOn(2), triangleOn(3)};
    const GltfDocument document = exported(m, {});

    const QJsonObject axes = node(document, 0);
    // The roots are frames 0 and 3, which become nodes 1 and 4 behind the axes node.
    EXPECT_EQ(axes["children"].toArray(), (QJsonArray{1, 4}));
    // glTF stores a rotation as x, y, z, w, while QQuaternion takes the scalar first, so element 3
    // leads.
    const QJsonArray r = axes["rotation"].toArray();
    // -90 degrees about x: game (x, y, z) lands on (x, z, -y).
    const QVector3D turned = QQuaternion(float(r[3].toDouble()), float(r[0].toDouble()), float(r[1].toDouble()),
                                         float(r[2].toDouble())).rotatedVector({1, 2, 3});
    EXPECT_LT((turned - QVector3D(1, 3, -2)).length(), 1e-6f);
    EXPECT_EQ(document.json["scenes"][0]["nodes"].toArray(), QJsonArray{0});

    EXPECT_EQ(node(document, 1)["name"].toString(), QStringLiteral("root"));
    EXPECT_EQ(node(document, 1)["children"].toArray(), QJsonArray{2});
    EXPECT_EQ(node(document, 2)["translation"].toArray(), (QJsonArray{1, 2, 3}));
    EXPECT_FALSE(node(document, 2).contains("matrix"));
    // A shear has no translation, rotation and scale: the matrix as stored, column-major.
    const QJsonArray matrix = node(document, 3)["matrix"].toArray();
    ASSERT_EQ(matrix.size(), 16);
    // The shear stands in row 0, column 1; stored column by column, that is element 1 * 4 + 0 = 4.
    EXPECT_EQ(matrix[4].toDouble(), 0.5);
    // A mirror is a negative scale.
    EXPECT_EQ(node(document, 4)["scale"].toArray(), (QJsonArray{-1, 1, 1}));
    // Two meshes on one frame: the second hangs on a child of it.
    EXPECT_EQ(node(document, 3)["mesh"].toInt(), 0);
    EXPECT_EQ(node(document, 3)["children"].toArray(), QJsonArray{5});
    EXPECT_EQ(node(document, 5)["mesh"].toInt(), 1);

    // Every frame's world position is the bind pose's, turned.
    const Pose bind = bindPose(m);
    // No clip is in play, so the positions are those of the nodes at rest: three meshes of three
    // vertices, in the geometries' order.
    const QList<QVector3D> posed = posedGltfPositions(document, -1, 0);
    ASSERT_EQ(posed.size(), 9);
    for (int g = 0; g < 3; ++g)
        for (int v = 0; v < 3; ++v) {
            const QVector3D game = bind[m.geometries[g].frameIndex].map(m.geometries[g].positions[v]);
            EXPECT_LT((posed[g * 3 + v] - QVector3D(game.x(), game.z(), -game.y())).length(), 1e-5f) << g << " " << v;
        }
}

TEST(ExportGltf, IndicesUseTheSmallestTypeWithoutTheRestartValue)
{
    struct Case {
        int vertices;
        int componentType;
    };
    // The highest index is one less than the vertex count. With 255 vertices it is 254 and fits an
    // unsigned byte (5121). With 256 it would be 255, the byte type's restart value, so unsigned
    // short (5123) is needed. The same step comes at 65536 vertices, where 65535 forces unsigned
    // int (5125).
    for (const Case& test : {Case{255, 5121}, Case{256, 5123}, Case{65535, 5123}, Case{65536, 5125}}) {
        Geometry g;
        g.positions.resize(test.vertices);
        for (int v = 0; v < test.vertices; ++v)
            g.positions[v] = QVector3D(float(v), float(v % 7), 0);
        // The triangle uses the last vertex, so the highest index is really written and would come
        // back wrong from too narrow a type.
        g.triangles = {Triangle{{0, 1, test.vertices - 1}}};
        Model m;
        m.frames = {frame("root", -1)};
        m.geometries = {g};
        const GltfDocument document = exported(m, {});
        const int indices = document.json["meshes"][0]["primitives"][0]["indices"].toInt();
        EXPECT_EQ(document.json["accessors"][indices]["componentType"].toInt(), test.componentType) << test.vertices;
        EXPECT_EQ(accessorValues(document, indices), (QList<double>{0, 1, double(test.vertices - 1)}));
    }
}

TEST(ExportGltf, ComputedNormalsAreUnitEvenOnTinyAndDegenerateFaces)
{
    Geometry g;
    // The first face has sides of 1e-4, so its cross product is only 1e-8 long, which a
    // normalisation with a tolerance would take for zero. The second has its three points on one
    // line and no direction at all, yet its vertices still need a unit normal.
    g.positions = {{0, 0, 0}, {1e-4f, 0, 0}, {0, 1e-4f, 0}, {5, 5, 5}, {6, 6, 6}, {7, 7, 7}};
    g.triangles = {Triangle{{0, 1, 2}}, Triangle{{3, 4, 5}}};
    Model m;
    m.frames = {frame("root", -1)};
    m.geometries = {g};
    const GltfDocument document = exported(m, {});
    const QList<double> normals = accessorValues(document, document.json["meshes"][0]["primitives"][0]["attributes"]["NORMAL"].toInt());
    ASSERT_EQ(normals.size(), 18);
    EXPECT_EQ(normals.mid(0, 3), (QList<double>{0, 0, 1}));
    for (int v = 0; v < 6; ++v)
        EXPECT_NEAR(std::hypot(normals[v * 3], normals[v * 3 + 1], normals[v * 3 + 2]), 1.0, 1e-6) << v;
}

TEST(ExportGltf, SkinWeightsAreMergedAndNormalisedOnARootNodeOfTheirOwn)
{
    Model m = oneBone();
    m.boneFrames = {1};
    Geometry& g = m.geometries[0];
    g.inverseBindMatrices = {m.frames[1].matrix.inverted()};
    // The first vertex's weights add up to 0.25 + 0.25 = 0.5 on one bone and must become a single
    // 1, and the second's 0.9 is scaled up to 1. The third has nothing to scale, so it goes to the
    // first joint with full weight and is counted in the notes.
    g.skinVertices = {SkinVertex{{0, 0, 0, 0}, {0.25f, 0.25f, 0, 0}}, // one bone twice, half weight in all
                      SkinVertex{{0, 0, 0, 0}, {0.9f, 0, 0, 0}},
                      SkinVertex{{0, 0, 0, 0}, {0, 0, 0, 0}}}; // no weight at all
    GltfSummary summary;
    const GltfDocument document = exported(m, {}, &summary);
    const QJsonObject attributes = document.json["meshes"][0]["primitives"][0]["attributes"].toObject();
    EXPECT_EQ(accessorValues(document, attributes["JOINTS_0"].toInt()), QList<double>(12, 0));
    EXPECT_EQ(accessorValues(document, attributes["WEIGHTS_0"].toInt()),
              (QList<double>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(summary.notes, QStringList{"Mesh on frame bone: 1 vertex without skin weights bound to the first bone"});

    // The skinned mesh sits on a root node of its own, without a transform, named after its frame.
    EXPECT_EQ(document.json["scenes"][0]["nodes"].toArray(), (QJsonArray{0, 3}));
    const QJsonObject holder = node(document, 3);
    EXPECT_EQ(holder["name"].toString(), QStringLiteral("bone"));
    EXPECT_EQ(holder["skin"].toInt(), 0);
    // The bone's own node must not carry the mesh as well, or it would be drawn twice. glTF places
    // skinned vertices by the joints alone, so the holder needs no transform.
    EXPECT_FALSE(node(document, 2).contains("mesh"));
    EXPECT_FALSE(holder.contains("translation") || holder.contains("rotation") || holder.contains("matrix"));
    EXPECT_EQ(document.json["skins"][0]["joints"].toArray(), QJsonArray{2});
    EXPECT_EQ(summary.joints, QStringList{"bone"});
}

// What the clip player shows at t, the glTF shows at t: keys sharing a time, keys before 0,
// keys out of order and rotations on opposite hemispheres.
TEST(ExportGltf, AnimationSamplesFollowTheClipPlayer)
{
    // The first track jumps from 40 to 90 degrees at 0.5. The second starts before 0 and is
    // halfway between -60 and 60, at 0 degrees, when the time is 0. The third is stored out of
    // order, the fourth passes through 180 degrees, and the last holds a quaternion of zero
    // length, which is no rotation by itself.
    const QList<QList<Keyframe>> tracks = {
        {{0, turn(0), {}}, {0.5f, turn(40), {}}, {0.5f, turn(90), {}}, {1, turn(120), {}}},
        {{-0.5f, turn(-60), {}}, {0.5f, turn(60), {}}},
        {{1, turn(100), {}}, {0, turn(0), {}}, {0.5f, turn(30), {}}},
        {{0, turn(170), {}}, {1, -turn(-170), {}}},
        {{0, QQuaternion(0, 0, 0, 0), {}}},
    };
    for (qsizetype t = 0; t < tracks.size(); ++t) {
        SCOPED_TRACE(t);
        const Model m = oneBone();
        const GltfClip clip = clipOf({track(5, tracks[t])});
        GltfSummary summary;
        const GltfDocument document = exported(m, {clip}, &summary);
        ASSERT_EQ(summary.animations.size(), 1);
        const QJsonObject sampler = document.json["animations"][0]["samplers"][0].toObject();
        const QList<double> times = accessorValues(document, sampler["input"].toInt());
        EXPECT_GE(times.first(), 0.0);
        for (qsizetype k = 1; k < times.size(); ++k)
            EXPECT_GT(times[k], times[k - 1]);
        // At and between the written times, the frame's world matrix is the player's.
        QList<float> probes = {0, 0.2f, 0.45f, 0.5f, 0.55f, 0.9f, 1, 1.5f};
        for (const double time : times)
            probes.append(float(time));
        for (const float time : probes) {
            // The point (1, 0, 0) is vertex 1 of the bone's triangle, which is why element 1 of
            // the glTF positions is compared. Vertex 0 lies on the axis of the turn and would not
            // show it.
            const QVector3D game = evaluatePose(m, clip.clip, time)[1].map(QVector3D(1, 0, 0));
            const QVector3D shown = posedGltfPositions(document, 0, time)[1];
            EXPECT_LT((shown - QVector3D(game.x(), game.z(), -game.y())).length(), 1e-5f) << time;
        }
    }
}

TEST(ExportGltf, TranslationAndUnitScaleChannelsOnlyWhereThePlayerSetsThem)
{
    QMatrix4x4 scaled;
    scaled.translate(0, 0, 1);
    scaled.scale(2);
    Model m = oneBone();
    // This frame is the model's third and so node 3. Its rest matrix scales by 2, unlike bone 5's.
    m.frames.append(frame("scaled", 1, scaled, 6));
    const GltfClip clip = clipOf({track(5, {{0, turn(0), {1, 2, 3}}, {1, turn(90), {3, 2, 1}}}, true),
                                  track(6, {{0, turn(10), {}}})});
    const GltfDocument document = exported(m, {clip});
    QStringList channels;
    for (const QJsonValue& channel : document.json["animations"][0]["channels"].toArray())
        channels.append(QStringLiteral("%1 %2").arg(channel["target"]["node"].toInt()).arg(channel["target"]["path"].toString()));
    // Bone 5 has translations in its track and already rests at scale 1, so it needs no scale
    // channel. Bone 6 rests at scale 2 but plays at scale 1, so a channel has to say so; its track
    // has no translation, and none is written.
    EXPECT_EQ(channels, (QStringList{"2 rotation", "2 translation", "3 rotation", "3 scale"}));
    // The node keeps its rest scale: only the animation changes it.
    EXPECT_EQ(node(document, 3)["scale"].toArray(), (QJsonArray{2, 2, 2}));
}

TEST(ExportGltf, ClipsThatMatchNoBoneAreNotedAndSkipped)
{
    const Model m = oneBone();
    GltfSummary summary;
    // No frame has bone id 7. The clip that matches comes second, so a skipped clip must not leave
    // an empty animation in front of it.
    GltfClip other = clipOf({track(7, {{0, turn(0), {}}})});
    other.name = QStringLiteral("other");
    const GltfDocument document = exported(m, {other, clipOf({track(5, {{0, turn(5), {}}})})}, &summary);
    EXPECT_EQ(summary.notes, QStringList{"Clip other skipped: it matches no bone"});
    ASSERT_EQ(summary.animations.size(), 1);
    EXPECT_EQ(summary.animations[0].name, QStringLiteral("clip"));
    EXPECT_EQ(document.json["animations"].toArray().size(), 1);
}

TEST(ExportGltf, SeparateFilesNameTheBufferBesideTheText)
{
    // The name has a folder and a space. The folder is dropped from the file names, and the space
    // stays in them but is escaped as %20 in the buffer's uri.
    const GltfOutput output = exportGltf(oneBone(), {}, {}, QStringLiteral("folder/Ped One.gltf"));
    ASSERT_EQ(output.files.size(), 2);
    EXPECT_EQ(output.files[0].name, QStringLiteral("Ped One.gltf"));
    EXPECT_EQ(output.files[1].name, QStringLiteral("Ped One.bin"));
    const GltfDocument document = readGltf(output.files[0].bytes, output.files[1].bytes);
    EXPECT_EQ(document.json["buffers"][0]["uri"].toString(), QStringLiteral("Ped%20One.bin"));
    EXPECT_EQ(document.json["buffers"][0]["byteLength"].toInt(), output.files[1].bytes.size());
    // Reading the positions shows that the text and the separate buffer fit together.
    EXPECT_EQ(posedGltfPositions(document, -1, 0).size(), 3);
}

// A 2 x 1 8888 texture whose two pixels have these alphas.
AssetBlock texture(const QByteArray& name, int alpha0, int alpha1, std::uint32_t filterAddressing = 0x1102)
{
    NativeFields f;
    f.name = name;
    f.width = 2;
    f.filterAddressing = filterAddressing;
    f.alphaOrFormat = alpha0 < 255 || alpha1 < 255; // the Direct3D 8 alpha flag
    // Each pixel is stored as blue, green, red, alpha, so the second one is red 0x60, green 0x50,
    // blue 0x40.
    f.levels = {QByteArray("\x10\x20\x30") + char(alpha0) + QByteArray("\x40\x50\x60") + char(alpha1)};
    return {QString::fromLatin1(name), textureNativeChunk(f)};
}

Material material(const QString& textureName, Rgba colour = {}, std::uint32_t filterAddressing = 0x1106)
{
    Material m;
    m.colour = colour;
    // An empty name leaves the material without a texture at all, which is not the same as naming
    // one that the dictionary lacks.
    if (!textureName.isEmpty()) {
        m.texture = Texture();
        m.texture->name = textureName;
        m.texture->filterAddressing = filterAddressing;
    }
    return m;
}

// Four triangles over four material slots, with one UV set.
Model texturedQuads(const QList<Material>& materials)
{
    Geometry g;
    g.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    g.uvSets = {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}};
    for (int t = 0; t < int(materials.size()); ++t) {
        // Triangles alternate between vertices 0, 1, 2 and 1, 2, 3, and take their materials from
        // the last slot down. With five materials, triangle 0 belongs to slot 4, so the stored
        // order and the slot order differ.
        Triangle triangle{{t % 2, 1 + t % 2, 2 + t % 2}};
        triangle.material = std::uint16_t(materials.size() - 1 - t);
        g.triangles.append(triangle);
    }
    g.materials.materials = materials;
    Model m;
    m.frames = {frame("root", -1)};
    m.geometries = {g};
    return m;
}

TEST(ExportGltf, OnePrimitivePerMaterialWithColourTextureAlphaAndSampler)
{
    const QList<AssetBlock> dictionary = {texture("opaque", 255, 255), texture("cutout", 0, 255), texture("glass", 128, 255)};
    // Opaque is spelt with a capital here and without one in the dictionary, so textures must be
    // matched whatever their case.
    const Model m = texturedQuads({material("Opaque"), material("cutout", {255, 255, 255, 255}, 0x3201),
                                   material("glass"), material("", {255, 0, 0, 128}), material("absent")});
    const GltfOutput output = exportGltf(m, dictionary, {}, QStringLiteral("model.glb"));
    const GltfDocument document = readGlb(output.files.first().bytes);

    const QJsonArray primitives = document.json["meshes"][0]["primitives"].toArray();
    ASSERT_EQ(primitives.size(), 5);
    // Slot order; the triangles were stored from the last slot down.
    for (int slot = 0; slot < 5; ++slot) {
        const QJsonObject primitive = primitives[slot].toObject();
        // Slot s holds triangle 4 - s: slot 1 has triangle 3, and 3 % 2 = 1 gives the vertices 1,
        // 2, 3.
        EXPECT_EQ(accessorValues(document, primitive["indices"].toInt()),
                  (QList<double>{double((4 - slot) % 2), double(1 + (4 - slot) % 2), double(2 + (4 - slot) % 2)}));
        EXPECT_TRUE(primitive["attributes"].toObject().contains("TEXCOORD_0"));
    }
    const QJsonArray materials = document.json["materials"].toArray();
    auto materialOf = [&](int slot) { return materials[primitives[slot]["material"].toInt()].toObject(); };
    auto pbrOf = [&](int slot) { return materialOf(slot)["pbrMetallicRoughness"].toObject(); };
    struct Expected {
        QString alphaMode;
        bool textured;
    };
    // Alpha of just 0 and 255 gives a mask, while a value between them, 128, needs blending,
    // whether it comes from the texture or from the material's colour. An empty mode means that
    // the property is left out, which glTF reads as opaque.
    const Expected expected[] = {{"", true}, {"MASK", true}, {"BLEND", true}, {"BLEND", false}, {"", false}};
    for (int slot = 0; slot < 5; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(materialOf(slot)["alphaMode"].toString(), expected[slot].alphaMode);
        EXPECT_TRUE(materialOf(slot)["doubleSided"].toBool());
        EXPECT_EQ(pbrOf(slot).contains("baseColorTexture"), expected[slot].textured);
        EXPECT_EQ(pbrOf(slot)["metallicFactor"].toDouble(), 0.0);
    }
    EXPECT_EQ(pbrOf(3)["baseColorFactor"].toArray(), (QJsonArray{1, 0, 0, 128 / 255.0}));
    EXPECT_EQ(output.summary.textures, (QStringList{"opaque", "cutout", "glass"}));
    EXPECT_EQ(output.summary.notes, QStringList{"Texture absent is not in the dictionary: its materials keep their colour alone"});

    // The samplers follow the material's texture: filter 6 with wrap, filter 1 with clamp and mirror.
    const QJsonArray textures = document.json["textures"].toArray();
    auto samplerOf = [&](int slot) {
        const int texture = pbrOf(slot)["baseColorTexture"].toObject()["index"].toInt();
        return document.json["samplers"][textures[texture]["sampler"].toInt()].toObject();
    };
    // These are the OpenGL numbers that glTF uses: 9987 and 9729 are linear filtering with and
    // without mipmaps, 9728 is nearest, 10497 repeats, 33648 mirrors and 33071 clamps. For 0x3201,
    // the 2 governs S and the 3 governs T. The dictionary's textures carry 0x1102, so a sampler
    // taken from them would differ.
    EXPECT_EQ(samplerOf(0), (QJsonObject{{"minFilter", 9987}, {"magFilter", 9729}, {"wrapS", 10497}, {"wrapT", 10497}}));
    EXPECT_EQ(samplerOf(1), (QJsonObject{{"minFilter", 9728}, {"magFilter", 9728}, {"wrapS", 33648}, {"wrapT", 33071}}));
    // The embedded image is the texture as PNG.
    const QJsonObject image = document.json["images"][textures[0]["source"].toInt()].toObject();
    EXPECT_EQ(image["mimeType"].toString(), QStringLiteral("image/png"));
    const QJsonObject view = document.json["bufferViews"][image["bufferView"].toInt()].toObject();
    // The view's offset and length cut the PNG out of the binary part of the GLB.
    const QImage png = QImage::fromData(document.binary.mid(view["byteOffset"].toInt(), view["byteLength"].toInt()), "PNG");
    ASSERT_EQ(png.size(), QSize(2, 1));
    EXPECT_EQ(png.pixel(1, 0), qRgba(0x60, 0x50, 0x40, 255));
}

TEST(ExportGltf, SeparateFilesWriteEachTextureOnceBesideTheText)
{
    // Both names lead to the one texture in the dictionary, since case is ignored.
    const Model m = texturedQuads({material("skin"), material("SKIN", {}, 0x1101)});
    const GltfOutput output = exportGltf(m, {texture("skin", 255, 255)}, {}, QStringLiteral("ped.gltf"));
    // The files come in a fixed order: the text, the buffer, then the images.
    ASSERT_EQ(output.files.size(), 3);
    EXPECT_EQ(output.files[2].name, QStringLiteral("skin.png"));
    EXPECT_EQ(QImage::fromData(output.files[2].bytes, "PNG").size(), QSize(2, 1));
    const GltfDocument document = readGltf(output.files[0].bytes, output.files[1].bytes);
    EXPECT_EQ(document.json["images"].toArray(), (QJsonArray{QJsonObject{{"name", "skin"}, {"uri", "skin.png"}}}));
    // One image, two samplers: the two materials ask for different filters.
    EXPECT_EQ(document.json["textures"].toArray().size(), 2);
}

TEST(ExportGltf, StoredNormalsAreKeptAndWithoutUvsNoTextureIsUsed)
{
    Model m = texturedQuads({material("skin")});
    Geometry& g = m.geometries[0];
    g.uvSets.clear();
    // One normal is too long, one is zero and two are already unit. The single triangle uses
    // vertices 0 to 2 and faces +z, so the zero one becomes (0, 0, 1). Vertex 3 is in no triangle
    // and simply keeps its stored normal.
    g.normals = {{0, 0, 2}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const GltfOutput output = exportGltf(m, {texture("skin", 255, 255)}, {}, QStringLiteral("model.glb"));
    const GltfDocument document = readGlb(output.files.first().bytes);
    const QJsonObject primitive = document.json["meshes"][0]["primitives"][0].toObject();
    EXPECT_FALSE(primitive["attributes"].toObject().contains("TEXCOORD_0"));
    // Stored normals made unit; a zero one is computed from its faces.
    EXPECT_EQ(accessorValues(document, primitive["attributes"].toObject()["NORMAL"].toInt()),
              (QList<double>{0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0}));
    // The dictionary does hold the texture; it is left out because the mesh has no coordinates to
    // place it with.
    EXPECT_FALSE(document.json["materials"][0]["pbrMetallicRoughness"].toObject().contains("baseColorTexture"));
}

} // namespace
