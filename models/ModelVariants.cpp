#include "models/ModelVariants.h"

#include "renderware/ChunkFraming.h"
#include "renderware/Require.h"

QList<Model> readModelVariants(const QByteArray& bytes)
{
    QList<Model> variants{readModel(bytes)};

    ByteCursor file(bytes);
    if (file.remaining() >= 4 && file.peekU32() == chunkType(ChunkId::UvAnimationDictionary))
        file.skip(enterChunk(file, ChunkId::UvAnimationDictionary));
    file.skip(enterChunk(file, ChunkId::Clump));

    // Clumps laid end to end; anything else (a second dictionary among them) ends the list.
    while (file.remaining() >= ChunkHeaderBytes && file.peekU32() == chunkType(ChunkId::Clump)) {
        require(variants.size() < MaxModelVariants, QStringLiteral("Too many DFF variants"));
        const std::int64_t start = file.position;
        file.skip(enterChunk(file, ChunkId::Clump));
        Model model = readModel(bytes.mid(start, file.position - start));
        for (Geometry& geometry : model.geometries)
            if (geometry.skinIndexOffset != 0)
                geometry.skinIndexOffset += std::int32_t(start);
        variants.append(std::move(model));
    }
    return variants;
}
