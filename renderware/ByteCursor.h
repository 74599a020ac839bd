#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// Bounds-checked little-endian reader. Every read checks the remaining bytes first and
// throws "Invalid or truncated asset" when they are too few.
struct ByteCursor {
    QByteArray data;
    std::int64_t position = 0;

    explicit ByteCursor(QByteArray bytes) : data(std::move(bytes)) {}

    std::int64_t remaining() const { return data.size() - position; }
    bool atEnd() const { return position == data.size(); }

    void need(std::int64_t n) const;
    std::uint8_t readU8();
    std::uint16_t readU16();
    std::uint32_t readU32();
    std::int32_t readI32() { return static_cast<std::int32_t>(readU32()); }
    std::int16_t readI16() { return static_cast<std::int16_t>(readU16()); }
    float readFloat();
    float readFiniteFloat();
    QByteArray take(std::int64_t n);
    void skip(std::int64_t n);
    QString readFixedString(std::int64_t n);
};

struct ChunkHeader {
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    std::uint32_t stamp = 0;
};

struct Chunk {
    ChunkHeader header;
    QByteArray body;
};

inline constexpr std::uint32_t vcVersionStamp = 0x1003FFFF;
inline constexpr std::uint32_t saVersionStamp = 0x1803FFFF;

Chunk readChunk(ByteCursor& cursor);
QByteArray expectChunk(ByteCursor& cursor, std::uint32_t type);
QByteArray expectSection(ByteCursor& cursor, const char (&tag)[5]);

QByteArray makeChunk(std::uint32_t type, std::uint32_t stamp, const QByteArray& body);
QByteArray makeSection(const char (&tag)[5], const QByteArray& body);

std::uint32_t decodeLibraryVersion(std::uint32_t stamp);

// Latin-1 name cut to or NUL-padded up to width bytes, for fixed name fields.
QByteArray fixedName(const QString& name, int width);

// Little-endian stores into a byte array at an offset that must already exist.
void storeU16(QByteArray& bytes, std::int64_t offset, std::uint16_t value);
void storeU32(QByteArray& bytes, std::int64_t offset, std::uint32_t value);
void appendU16(QByteArray& bytes, std::uint16_t value);
void appendU32(QByteArray& bytes, std::uint32_t value);
void appendFloat(QByteArray& bytes, float value);
