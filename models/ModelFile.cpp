/*
 * Splits a DFF file into an optional leading dictionary, a run of clumps and the remaining bytes,
 * and joins those three again in the same order. One cursor moves through the whole read, so each
 * step starts where the last one stopped.
 */
#include "models/ModelFile.h"

#include "renderware/Require.h"

ModelFile readModelFile(const QByteArray& bytes)
{
    ModelFile file;
    ByteCursor cursor(bytes);
    if (cursor.remaining() >= 4 && cursor.peekU32() == chunkType(ChunkId::UvAnimationDictionary)) {
        const std::int64_t start = cursor.position;
        cursor.skip(enterChunk(cursor, ChunkId::UvAnimationDictionary));
        // enterChunk has moved past the header, which readChunk has to read again.
        cursor.position = start;
        file.uvAnimations = readChunk(cursor);
    }
    // Read without a look at the type, so a returned file has at least one clump.
    file.clumps.append(readClump(cursor));
    // Clumps laid end to end; anything else (a second dictionary among them) ends the list.
    while (cursor.remaining() >= ChunkHeaderBytes && cursor.peekU32() == chunkType(ChunkId::Clump)) {
        // Tested before the append: the 64th clump is still taken, a 65th fails.
        require(file.clumps.size() < MaxModelVariants, QStringLiteral("Too many DFF variants"));
        file.clumps.append(readClump(cursor));
    }
    file.trailing = cursor.take(cursor.remaining());
    return file;
}

QByteArray writeModelFile(const ModelFile& file)
{
    QByteArray out;
    if (file.uvAnimations)
        appendChunk(out, *file.uvAnimations);
    for (const Model& clump : file.clumps)
        appendClump(out, clump);
    out.append(file.trailing);
    return out;
}
