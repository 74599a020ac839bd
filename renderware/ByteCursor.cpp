#include "renderware/ByteCursor.h"

#include "archive/AssetFile.h"

#include <cmath>
#include <cstring>

namespace {
const QString Truncated = QStringLiteral("Invalid or truncated asset");
}

void ByteCursor::need(std::int64_t n) const
{
    require(n >= 0 && remaining() >= n, Truncated);
}

std::uint8_t ByteCursor::readU8()
{
    need(1);
    return static_cast<std::uint8_t>(data.at(qsizetype(position++)));
}

std::uint16_t ByteCursor::readU16()
{
    need(2);
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData() + position);
    position += 2;
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t ByteCursor::readU32()
{
    need(4);
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData() + position);
    position += 4;
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

float ByteCursor::readFloat()
{
    const std::uint32_t bits = readU32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float ByteCursor::readFiniteFloat()
{
    const float value = readFloat();
    require(std::isfinite(value) && std::fabs(value) < 1e10f, Truncated);
    return value;
}

QByteArray ByteCursor::take(std::int64_t n)
{
    need(n);
    QByteArray out = data.mid(position, n);
    position += n;
    return out;
}

void ByteCursor::skip(std::int64_t n)
{
    need(n);
    position += n;
}

QString ByteCursor::readFixedString(std::int64_t n)
{
    const QByteArray raw = take(n);
    const qsizetype nul = raw.indexOf('\0');
    return QString::fromLatin1(nul < 0 ? raw : raw.left(nul));
}

Chunk readChunk(ByteCursor& cursor)
{
    Chunk chunk;
    chunk.header.type = cursor.readU32();
    chunk.header.size = cursor.readU32();
    chunk.header.stamp = cursor.readU32();
    chunk.body = cursor.take(chunk.header.size);
    return chunk;
}

QByteArray expectChunk(ByteCursor& cursor, std::uint32_t type)
{
    require(cursor.readU32() == type, QStringLiteral("Unexpected RenderWare chunk"));
    const std::uint32_t size = cursor.readU32();
    cursor.skip(4);
    return cursor.take(size);
}

QByteArray expectSection(ByteCursor& cursor, const char (&tag)[5])
{
    const QByteArray found = cursor.take(4);
    require(found == QByteArray(tag, 4), QStringLiteral("Expected ") + QString::fromLatin1(tag, 4));
    const std::uint32_t size = cursor.readU32();
    QByteArray body = cursor.take(size);
    cursor.skip((4 - size % 4) % 4);
    return body;
}

QByteArray makeChunk(std::uint32_t type, std::uint32_t stamp, const QByteArray& body)
{
    QByteArray out;
    out.reserve(12 + body.size());
    appendU32(out, type);
    appendU32(out, static_cast<std::uint32_t>(body.size()));
    appendU32(out, stamp);
    out.append(body);
    return out;
}

QByteArray makeSection(const char (&tag)[5], const QByteArray& body)
{
    QByteArray out(tag, 4);
    appendU32(out, static_cast<std::uint32_t>(body.size()));
    out.append(body);
    out.append(QByteArray((4 - body.size() % 4) % 4, '\0'));
    return out;
}

std::uint32_t decodeLibraryVersion(std::uint32_t stamp)
{
    if (stamp < 0x10000)
        return stamp << 8;
    return ((stamp >> 22) * 256 + 0x30000) | ((stamp >> 16) & 0x3F);
}

QByteArray fixedName(const QString& name, int width)
{
    QByteArray bytes = name.toLatin1().left(width);
    bytes.append(QByteArray(width - bytes.size(), '\0'));
    return bytes;
}

void storeU16(QByteArray& bytes, std::int64_t offset, std::uint16_t value)
{
    bytes[qsizetype(offset)] = char(value & 0xFF);
    bytes[qsizetype(offset + 1)] = char(value >> 8);
}

void storeU32(QByteArray& bytes, std::int64_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[qsizetype(offset + i)] = char((value >> (8 * i)) & 0xFF);
}

void appendU16(QByteArray& bytes, std::uint16_t value)
{
    bytes.append(char(value & 0xFF));
    bytes.append(char(value >> 8));
}

void appendU32(QByteArray& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

void appendFloat(QByteArray& bytes, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    appendU32(bytes, bits);
}
