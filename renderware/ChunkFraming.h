#pragma once

#include "renderware/ByteCursor.h"
#include "renderware/ChunkHeaderLayout.h"
#include "renderware/ChunkId.h"
#include "renderware/VersionStamp.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// RenderWare chunk framing (12-byte type, size, stamp header) and IFP section framing
// (4-byte tag, size, body padded to 4 bytes).
struct ChunkHeader {
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    std::uint32_t stamp = 0;
};

struct Chunk {
    ChunkHeader header;
    QByteArray body;
};

inline constexpr std::int64_t SectionTagBytes = 4;

Chunk readChunk(ByteCursor& cursor);
QByteArray expectChunk(ByteCursor& cursor, ChunkId type);
// Reads a chunk header of this type and checks its body is present, leaving the cursor at
// the body's first byte without copying it; returns the body size.
std::int64_t enterChunk(ByteCursor& cursor, ChunkId type);
// The same checks as expectChunk, with the body read in place (see ByteCursor::inPlace).
ByteCursor chunkInPlace(ByteCursor& cursor, ChunkId type);
// The same, handing back the chunk's version stamp.
ByteCursor chunkInPlace(ByteCursor& cursor, ChunkId type, std::uint32_t& stamp);
QByteArray expectSection(ByteCursor& cursor, const char (&tag)[5]);
// The same checks as expectSection, with the body read in place (see ByteCursor::inPlace).
ByteCursor sectionInPlace(ByteCursor& cursor, const char (&tag)[5]);

QByteArray makeChunk(ChunkId type, std::uint32_t stamp, const QByteArray& body);
// Writers that build a body in place: beginChunk appends a header and returns where it lies,
// endChunk stores the size of everything appended after it.
qsizetype beginChunk(QByteArray& out, std::uint32_t type, std::uint32_t stamp);
void endChunk(QByteArray& out, qsizetype header);
// A chunk as read: its type, stamp and body, the size taken from the body.
void appendChunk(QByteArray& out, const Chunk& chunk);
QByteArray makeSection(const char (&tag)[5], const QByteArray& body);

std::uint32_t decodeLibraryVersion(std::uint32_t stamp);
// The stamp's library version as modders name it, major and minor: "RW 3.4" for Vice City's
// 0x1003FFFF (3.4.0.3), "RW 3.3" for its older 0x0C02FFFF, "RW 3.6" for San Andreas.
QString libraryVersionText(std::uint32_t stamp);

// The version stamp of the first chunk header in bytes ("Invalid or truncated asset" when
// shorter than a header's stamp).
std::uint32_t dffVersionStamp(const QByteArray& bytes);
// Whether bytes begin with a chunk stamped by San Andreas (saVersionStamp); false when too short.
bool isSanAndreasStamped(const QByteArray& bytes);
