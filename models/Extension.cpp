/*
 * Reads an Extension into whole plugin chunks and writes them back in the same order under the
 * same stamp.
 */
#include "models/Extension.h"

Extension readExtension(ByteCursor& cursor)
{
    Extension extension;
    ByteCursor plugins = chunkInPlace(cursor, ChunkId::Extension, extension.stamp);
    while (!plugins.atEnd())
        extension.plugins.append(readChunk(plugins));
    return extension;
}

std::optional<Extension> readOptionalExtension(ByteCursor& cursor)
{
    if (cursor.remaining() < ChunkHeaderBytes || cursor.peekU32() != chunkType(ChunkId::Extension))
        return std::nullopt;
    const std::int64_t start = cursor.position;
    try {
        return readExtension(cursor);
    } catch (const std::runtime_error&) {
        // The failed read may already have moved past the header or some plugins, so the caller's
        // position has to be put back.
        cursor.position = start;
        return std::nullopt;
    }
}

void appendExtension(QByteArray& out, const Extension& extension)
{
    const qsizetype header = beginChunk(out, chunkType(ChunkId::Extension), extension.stamp);
    for (const Chunk& plugin : extension.plugins)
        appendChunk(out, plugin);
    endChunk(out, header);
}

void appendExtension(QByteArray& out, const std::optional<Extension>& extension)
{
    // An absent extension writes nothing at all, not an empty chunk, so it reads back as absent.
    if (extension)
        appendExtension(out, *extension);
}
