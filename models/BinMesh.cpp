/*
 * Reads and writes the Bin Mesh body as one index list per material. Reading accepts a body only
 * when the stated total equals the sum of the split counts and no bytes are left; writing derives
 * every count from the lists, so edited splits stay consistent.
 */
#include "models/BinMesh.h"

#include "renderware/ByteWriter.h"
#include "renderware/Require.h"

#include <cstring>

BinMesh readBinMesh(ByteCursor& body)
{
    BinMesh mesh;
    mesh.flags = body.readU32();
    const std::uint32_t splitCount = body.readU32();
    const std::uint32_t total = body.readU32();
    std::int64_t counted = 0;
    for (std::uint32_t s = 0; s < splitCount; ++s) {
        MeshSplit split;
        const std::uint32_t count = body.readU32();
        split.material = body.readU32();
        // Consuming before the resize makes a huge count fail on missing bytes instead of
        // allocating. The product is 64-bit because 0x40000000 * 4 would wrap to 0 in 32 bits.
        const unsigned char* indices = body.consume(std::int64_t(count) * 4);
        split.indices.resize(count);
        for (std::uint32_t k = 0; k < count; ++k)
            split.indices[k] = loadU32(indices + 4 * k);
        counted += count;
        mesh.splits.append(std::move(split));
    }
    require(counted == total && body.atEnd(), InvalidAssetMessage);
    return mesh;
}

void appendBinMesh(QByteArray& out, const BinMesh& mesh)
{
    std::uint32_t total = 0;
    for (const MeshSplit& split : mesh.splits)
        total += std::uint32_t(split.indices.size());
    appendU32(out, mesh.flags);
    appendU32(out, std::uint32_t(mesh.splits.size()));
    appendU32(out, total);
    for (const MeshSplit& split : mesh.splits) {
        appendU32(out, std::uint32_t(split.indices.size()));
        appendU32(out, split.material);
        const qsizetype at = out.size();
        out.resize(at + split.indices.size() * 4);
        std::memcpy(out.data() + at, split.indices.constData(), std::size_t(split.indices.size()) * 4);
    }
}
