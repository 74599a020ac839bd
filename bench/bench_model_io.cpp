// Reading and writing a 20,000-vertex skinned model as the whole clump value (readModel +
// writeModel), against copying its bytes (memcpy) and against the positions-only read the
// program had before the value held the whole clump (frames, triangles, positions and skin,
// everything else passed over), all on the same bytes, interleaved.
#include "Timing.h"
#include "models/GeometryLayout.h"
#include "models/Model.h"
#include "renderware/ChunkFraming.h"
#include "renderware/Require.h"
#include "support/DffFixtures.h"

#include <cstdio>
#include <cstring>

namespace {

// Triangle corners are cast to 16 bits, so this must not go above 65,536.
constexpr int Vertices = 20000;
constexpr int Rounds = 40;

// Keeps the fixture's frames and skin, and replaces the vertices and triangles of its first
// geometry in place. The fixture has to come with a skin, since g.skin is dereferenced without a
// test.
QByteArray skinnedModel()
{
    DffClump clump = dffBoneChainClump(true);
    DffGeometry& g = clump.geometries[0];
    g.flags = 0x02 | 0x04 | 0x08 | 0x10; // textured, prelit, normals
    g.materials = {DffMaterial{"skin", "", 0xFFFFFFFF, {}}};
    g.positions.clear();
    g.skin->indices.clear();
    g.skin->weights.clear();
    g.triangles.clear();
    for (int v = 0; v < Vertices; ++v) {
        // A grid of 100 columns and 200 rows, 0.01 apart: vertex 250 lands at (0.5, 0.02, 0.5).
        g.positions.append(QVector3D(float(v % 100) * 0.01f, float(v / 100) * 0.01f, 0.5f));
        // Each vertex is tied to two of bones 0 to 2, with weights that add up to 1; vertex 5 gets
        // bones 2 and 0.
        g.skin->indices.append({std::uint8_t(v % 3), std::uint8_t((v + 1) % 3), 0, 0});
        g.skin->weights.append({0.75f, 0.25f, 0, 0});
    }
    // Two triangles for each grid square, named by its lowest corner: square 0 gives (0, 1, 100)
    // and (1, 101, 100). Column 99 has no right neighbour and is left out, as is the last row,
    // which makes 199 × 99 × 2 = 39,402 triangles.
    for (int v = 0; v + 101 < Vertices; v += 1)
        if (v % 100 != 99) {
            g.triangles.append(DffTriangle{std::uint16_t(v), std::uint16_t(v + 1), std::uint16_t(v + 100), 0});
            g.triangles.append(DffTriangle{std::uint16_t(v + 1), std::uint16_t(v + 101), std::uint16_t(v + 100), 0});
        }
    return dffClump(clump);
}

// The read the program did before: frames, triangles, first-target positions and the skin,
// with the same cursor and checks; everything else skipped.
std::int64_t positionsOnlyRead(const QByteArray& bytes)
{
    ByteCursor file(bytes);
    ByteCursor clump = chunkInPlace(file, ChunkId::Clump);
    const std::uint32_t atomics = chunkInPlace(clump, ChunkId::Struct).readU32();
    ByteCursor frameList = chunkInPlace(clump, ChunkId::FrameList);
    // The frame records sit together in one struct while the extensions follow it one per frame,
    // so two cursors advance side by side. Reading the extensions through moves frameList on to
    // the next frame's.
    ByteCursor records = chunkInPlace(frameList, ChunkId::Struct);
    const std::uint32_t frames = records.readU32();
    QList<QMatrix4x4> matrices;
    for (std::uint32_t f = 0; f < frames; ++f) {
        matrices.append(readFrameMatrix(records));
        records.skip(8);
        ByteCursor plugins = chunkInPlace(frameList, ChunkId::Extension);
        while (!plugins.atEnd())
            readChunk(plugins);
    }
    ByteCursor list = chunkInPlace(clump, ChunkId::GeometryList);
    const std::uint32_t geometries = chunkInPlace(list, ChunkId::Struct).readU32();
    std::int64_t read = 0;
    for (std::uint32_t k = 0; k < geometries; ++k) {
        ByteCursor body = chunkInPlace(list, ChunkId::Geometry);
        ByteCursor data = chunkInPlace(body, ChunkId::Struct);
        const std::uint32_t flags = data.readU32();
        const std::uint32_t triangleCount = data.readU32();
        const std::uint32_t vertexCount = data.readU32();
        data.skip(4);
        // Colours and texture coordinates lie ahead of the triangles, and their length depends on
        // the flags. The product is taken in 64 bits so that a large vertex count cannot wrap it.
        data.skip(std::int64_t(vertexCount) * (((flags & GeometryPrelitFlag) ? PrelitColourBytes : 0)
                                               + TexCoordBytes * geometryUvSets(flags)));
        QList<std::array<std::int32_t, 3>> triangles;
        triangles.reserve(triangleCount);
        for (std::uint32_t t = 0; t < triangleCount; ++t) {
            // The file stores the second corner before the first, with two bytes ahead of the
            // third. Declarators are evaluated left to right, so the reads happen in stored order;
            // as arguments of one call they would have no fixed order.
            const std::uint16_t second = data.readU16(), first = data.readU16();
            data.skip(2);
            const std::uint16_t third = data.readU16();
            require(first < vertexCount && second < vertexCount && third < vertexCount, InvalidAssetMessage);
            triangles.append({first, second, third});
        }
        data.skip(24);
        QList<QVector3D> positions;
        positions.reserve(vertexCount);
        for (std::uint32_t v = 0; v < vertexCount; ++v) {
            const float x = data.readFiniteFloat(), y = data.readFiniteFloat(), z = data.readFiniteFloat();
            positions.append(QVector3D(x, y, z));
        }
        // The material list is passed over by its length alone, which leaves body at the extension
        // that holds the skin.
        body.skip(enterChunk(body, ChunkId::MaterialList));
        ByteCursor plugins = chunkInPlace(body, ChunkId::Extension);
        while (!plugins.atEnd()) {
            const Chunk plugin = readChunk(plugins);
            // readChunk has already moved past this plugin, so continue goes straight to the next
            // one.
            if (plugin.header.type != chunkType(ChunkId::SkinPlg))
                continue;
            ByteCursor skin(plugin.body);
            const int bones = skin.readU8(), used = skin.readU8();
            // The length of this stretch depends on the second count, so both counts have to be
            // read first.
            skin.skip(used + 2);
            // All indices come before all weights, four per vertex: 80,000 bytes and then 320,000
            // for this model. The number of vertices comes from the geometry's own header.
            QList<std::array<std::uint8_t, 4>> indices(vertexCount);
            for (auto& four : indices)
                for (std::uint8_t& index : four)
                    index = skin.readU8();
            QList<std::array<float, 4>> weights(vertexCount);
            for (auto& four : weights)
                for (float& weight : four)
                    weight = skin.readFiniteFloat();
            // Sixteen floats per bone are read and dropped, so their cost stays in the measured
            // time.
            for (int b = 0; b < bones; ++b)
                for (int value = 0; value < 16; ++value)
                    skin.readFloat();
            read += indices.size();
        }
        read += positions.size() + triangles.size();
    }
    for (std::uint32_t a = 0; a < atomics; ++a) {
        ByteCursor atomic = chunkInPlace(clump, ChunkId::Atomic);
        ByteCursor fields = chunkInPlace(atomic, ChunkId::Struct);
        read += fields.readU32() + fields.readU32();
    }
    // The sum has no meaning as a figure; it makes the result depend on what was read, so the work
    // cannot be optimised away.
    return read + matrices.size();
}

} // namespace

int main()
{
    const QByteArray bytes = skinnedModel();
    std::printf("bench_model_io: a skinned model of %d vertices, %lld bytes, %d interleaved rounds\n", Vertices,
                qint64(bytes.size()), Rounds);

    QByteArray written;
    QByteArray copy(bytes.size(), Qt::Uninitialized);
    // Collects something from the copy and from the old read, and reaches the exit status at the
    // end, so the compiler has to keep both.
    std::int64_t sink = 0;
    const auto [wholeMs, copyMs] = interleavedMedianMs(
        [&] { written = writeModel(readModel(bytes)); },
        [&] { std::memcpy(copy.data(), bytes.constData(), std::size_t(bytes.size())); sink += copy[sink % copy.size()]; },
        Rounds);
    // The whole read and write is timed again here, so that its ratio to the old read comes from
    // rounds that ran interleaved with it; the memcpy ratio uses the first pair.
    const auto [wholeAgainMs, oldReadMs] =
        interleavedMedianMs([&] { written = writeModel(readModel(bytes)); }, [&] { sink += positionsOnlyRead(bytes); },
                            Rounds);
    // Lives outside the lambdas because the write works on the model the read left there. The
    // read's time includes freeing the model of the round before.
    Model model;
    const auto [readMs, writeMs] =
        interleavedMedianMs([&] { model = readModel(bytes); }, [&] { written = writeModel(model); }, Rounds);

    // Checks the output of the last write made, outside the timing. A difference is only printed;
    // it does not change the exit status.
    std::printf("  read + write of the whole clump: %.3f ms (written back %s)\n", wholeMs,
                written == bytes ? "byte for byte" : "DIFFERENT");
    std::printf("  memcpy of the bytes:             %.3f ms  -> read + write / memcpy = %.1fx\n", copyMs,
                wholeMs / copyMs);
    std::printf("  positions-only read (before):    %.3f ms  -> read + write / positions-only read = %.2fx (goal <= 3x)\n",
                oldReadMs, wholeAgainMs / oldReadMs);
    std::printf("  of which read %.3f ms (%.2fx the positions-only read), write %.3f ms\n", readMs, readMs / oldReadMs,
                writeMs);
    return sink == -1 ? 1 : 0;
}
