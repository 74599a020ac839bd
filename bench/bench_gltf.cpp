// glTF export of a 5,000-vertex, 32-bone ped with its 512 x 512 DXT1 texture and a 100-clip
// package (reading the clips, embedding the texture as PNG, writing the GLB), against the IFP
// split of the same package plus the PNG encoding of the same texture, interleaved.
#include "NoiseDictionary.h"
#include "SyntheticPed.h"
#include "Timing.h"
#include "animations/AnimationClip.h"
#include "archive/Package.h"
#include "models/GltfExport.h"
#include "support/IfpFixtures.h"
#include "textures/TextureImage.h"

#include <QBuffer>
#include <QImage>

#include <cstdio>
#include <random>

namespace {

constexpr int Bones = 32;
constexpr int Vertices = 5000;
constexpr int Triangles = 9000;
constexpr int Clips = 100;
constexpr int KeysPerTrack = 30;
constexpr int TextureSide = 512;
// An odd number of rounds makes the median a true middle sample: the eighth of 15 sorted times,
// index 7.
constexpr int Rounds = 15;

// The benches' ped with a UV set, random triangles and one textured material.
Model ped(std::mt19937& random)
{
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    // The first bone gets id 1, so bone b carries b + 1 and the name "Bone b". package() writes
    // the same names and ids into its tracks; change both together, or the clips no longer match
    // the skeleton.
    Model m = syntheticPed(random, Bones, Vertices, 1);
    Geometry& g = m.geometries[0];
    QList<QVector2D> uvs;
    for (int v = 0; v < Vertices; ++v)
        uvs.append(QVector2D(0.5f + 0.5f * unit(random), 0.5f + 0.5f * unit(random)));
    g.uvSets = {uvs};
    // The modulo keeps each index within 0 to 4999. The three draws are independent, so a triangle
    // may repeat a vertex.
    for (int t = 0; t < Triangles; ++t)
        g.triangles.append(Triangle{{int(random() % Vertices), int(random() % Vertices), int(random() % Vertices)}});
    Material skin;
    skin.texture = Texture();
    skin.texture->name = QStringLiteral("tex0"); // the noise dictionary's one texture
    skin.texture->filterAddressing = 0x1106;
    g.materials.materials = {skin};
    return m;
}

// An ANPK package with one track per bone of ped() in each clip: 100 clips x 32 tracks x 30 keys
// give 96,000 keys.
QByteArray package(std::mt19937& random)
{
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    QList<std::pair<QByteArray, QByteArray>> clips;
    for (int c = 0; c < Clips; ++c) {
        QList<AnpkObject> objects;
        for (int b = 0; b < Bones; ++b) {
            AnpkObject object;
            object.name = "Bone " + QByteArray::number(b);
            object.boneId = b + 1;
            // The first bone's track takes the tag for keys with a translation, the others the
            // rotation tag.
            object.keyTag = b == 0 ? "KRT0" : "KR00";
            for (int k = 0; k < KeysPerTrack; ++k) {
                const QQuaternion q = randomTurn(random, 40.0f);
                // Keys lie 1/30 s apart, so a track runs from 0 to 29/30 s.
                object.keys.append(AnpkKey{q.x(), q.y(), q.z(), q.scalar(), 0, 0, 0.05f * unit(random), float(k) / 30.0f});
            }
            objects.append(object);
        }
        clips.append({"clip" + QByteArray::number(c), dganBody(objects)});
    }
    return anpkFile("bench", clips);
}

// Writes to a volatile must be carried out, which keeps the compiler from dropping the results the
// two timed actions compute.
volatile qsizetype sink;

} // namespace

int main()
{
    // One fixed seed feeds ped() and then package(), so the order of these calls is part of the
    // input: swapping them changes both.
    std::mt19937 random(11);
    const Model model = ped(random);
    const QByteArray ifp = package(random);
    const QList<AssetBlock> dictionary = splitPackage(noiseDictionary(1, TextureSide)).blocks;

    // Splitting the package and reading its clips are repeated inside the timed action, while
    // model and dictionary are prepared once outside it.
    const auto exporting = [&] {
        QList<GltfClip> clips;
        for (const AssetBlock& block : splitPackage(ifp).blocks)
            clips.append({block.name, readClip(block.data)});
        const GltfOutput output = exportGltf(model, dictionary, clips, QStringLiteral("bench.glb"));
        sink = output.files.first().bytes.size();
    };
    // Splits the same package without reading its clips, then decodes the texture and encodes it
    // to PNG in memory.
    const auto baseline = [&] {
        sink = splitPackage(ifp).blocks.size();
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        textureToImage(dictionary.first().data).save(&png, "PNG");
        sink = png.data().size();
    };

    // One more export, outside the timing, supplies the sizes and counts printed below.
    QList<GltfClip> clips;
    for (const AssetBlock& block : splitPackage(ifp).blocks)
        clips.append({block.name, readClip(block.data)});
    const GltfOutput output = exportGltf(model, dictionary, clips, QStringLiteral("bench.glb"));
    const auto [exportMs, baseMs] = interleavedMedianMs(exporting, baseline, Rounds);
    std::printf("bench_gltf: %d vertices, %d triangles, %d bones; %d clips x %d tracks x %d keys; %d² DXT1 texture\n",
                Vertices, Triangles, Bones, Clips, Bones, KeysPerTrack, TextureSide);
    std::printf("  GLB written: %.1f MiB, %lld animations, %lld textures\n", output.files.first().bytes.size() / 1048576.0,
                qlonglong(output.summary.animations.size()), qlonglong(output.summary.textures.size()));
    std::printf("  IFP split + PNG encoding of the texture: %.1f ms\n", baseMs);
    std::printf("  glTF export (clips read, texture embedded): %.1f ms = %.2fx (goal <= 2x)\n", exportMs, exportMs / baseMs);
    return 0;
}
