/*
 * Reads and writes two framings: chunks behind a type, size and stamp, and tagged sections padded
 * to four bytes. Readers check the header, then hand out the body as a copy or in place. Writers
 * wrap a finished body, or open a header with beginChunk and fill in its size with endChunk once
 * the body is appended. The remaining functions interpret version stamps.
 */
#include "renderware/ChunkFraming.h"

#include "renderware/ByteWriter.h"
#include "renderware/Require.h"

Chunk readChunk(ByteCursor& cursor)
{
    Chunk chunk;
    chunk.header.type = cursor.readU32();
    chunk.header.size = cursor.readU32();
    chunk.header.stamp = cursor.readU32();
    // Any type is accepted here; a size beyond the remaining bytes throws.
    chunk.body = cursor.take(chunk.header.size);
    return chunk;
}

std::int64_t enterChunk(ByteCursor& cursor, ChunkId type)
{
    require(cursor.readU32() == chunkType(type), QStringLiteral("Unexpected RenderWare chunk"));
    const std::uint32_t size = cursor.readU32();
    // The stamp is passed over; callers that want it use the chunkInPlace overload that returns
    // it.
    cursor.skip(4);
    cursor.need(size);
    return size;
}

QByteArray expectChunk(ByteCursor& cursor, ChunkId type)
{
    // The argument is evaluated first, so the cursor already stands at the body when take runs.
    return cursor.take(enterChunk(cursor, type));
}

ByteCursor chunkInPlace(ByteCursor& cursor, ChunkId type)
{
    return cursor.inPlace(enterChunk(cursor, type));
}

ByteCursor chunkInPlace(ByteCursor& cursor, ChunkId type, std::uint32_t& stamp)
{
    require(cursor.readU32() == chunkType(type), QStringLiteral("Unexpected RenderWare chunk"));
    const std::uint32_t size = cursor.readU32();
    stamp = cursor.readU32();
    return cursor.inPlace(size);
}

QByteArray expectSection(ByteCursor& cursor, const char (&tag)[5])
{
    ByteCursor body = sectionInPlace(cursor, tag);
    return body.take(body.remaining());
}

ByteCursor sectionInPlace(ByteCursor& cursor, const char (&tag)[5])
{
    // The message is built only on failure: sections are read in tight loops.
    if (cursor.take(SectionTagBytes) != QByteArray::fromRawData(tag, SectionTagBytes))
        fail(QStringLiteral("Expected ") + QString::fromLatin1(tag, SectionTagBytes));
    const std::uint32_t size = cursor.readU32();
    ByteCursor body = cursor.inPlace(size);
    // The padding is not counted in size: 5 bytes are followed by 3, 8 by none. It must be
    // present, even after the last section.
    cursor.skip((4 - size % 4) % 4);
    return body;
}

QByteArray makeChunk(ChunkId type, std::uint32_t stamp, const QByteArray& body)
{
    QByteArray out;
    out.reserve(ChunkHeaderBytes + body.size());
    appendU32(out, chunkType(type));
    appendU32(out, static_cast<std::uint32_t>(body.size()));
    appendU32(out, stamp);
    out.append(body);
    return out;
}

qsizetype beginChunk(QByteArray& out, std::uint32_t type, std::uint32_t stamp)
{
    // An offset rather than a pointer, because later appends may reallocate the array.
    const qsizetype header = out.size();
    appendU32(out, type);
    appendU32(out, 0);
    appendU32(out, stamp);
    return header;
}

void endChunk(QByteArray& out, qsizetype header)
{
    // With the header at 100 and 152 bytes written, the size is 152 - 100 - 12 = 40. Nested chunks
    // must be ended innermost first, so that the outer size covers them whole.
    storeU32(out, header + ChunkSizeOffset, std::uint32_t(out.size() - header - ChunkHeaderBytes));
}

void appendChunk(QByteArray& out, const Chunk& chunk)
{
    appendU32(out, chunk.header.type);
    appendU32(out, std::uint32_t(chunk.body.size()));
    appendU32(out, chunk.header.stamp);
    out.append(chunk.body);
}

QByteArray makeSection(const char (&tag)[5], const QByteArray& body)
{
    QByteArray out(tag, SectionTagBytes);
    appendU32(out, static_cast<std::uint32_t>(body.size()));
    out.append(body);
    // Adds the padding sectionInPlace skips, leaving the stored size that of the body alone.
    out.append(QByteArray((4 - body.size() % 4) % 4, '\0'));
    return out;
}

std::uint32_t decodeLibraryVersion(std::uint32_t stamp)
{
    // A stamp this small holds the version without its low byte: 0x310 becomes 0x31000.
    if (stamp < 0x10000)
        return stamp << 8;
    // For 0x1003FFFF the top ten bits give 64, so 64 * 256 + 0x30000 = 0x34000, and the next six
    // bits add 3: 0x34003.
    return ((stamp >> 22) * 256 + 0x30000) | ((stamp >> 16) & 0x3F);
}

QString libraryVersionText(std::uint32_t stamp)
{
    const std::uint32_t version = decodeLibraryVersion(stamp);
    return QStringLiteral("RW %1.%2").arg(version >> 16).arg((version >> 12) & 0xF);
}

std::uint32_t dffVersionStamp(const QByteArray& bytes)
{
    ByteCursor cursor(bytes);
    cursor.skip(ChunkStampOffset);
    return cursor.readU32();
}

bool isSanAndreasStamped(const QByteArray& bytes)
{
    // The length is tested first, so dffVersionStamp cannot throw here.
    return bytes.size() >= ChunkStampOffset + 4 && dffVersionStamp(bytes) == saVersionStamp;
}
