/*
 * Reads little-endian values and byte runs from data, each access passing need() first, so a read
 * past the end throws with position unmoved.
 */
#include "renderware/ByteCursor.h"

#include "renderware/Require.h"


void ByteCursor::need(std::int64_t n) const
{
    // A negative n would pass the second test and move the cursor backwards, so it is refused
    // separately.
    require(n >= 0 && remaining() >= n, InvalidAssetMessage);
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
    return loadU16(p);
}

std::uint32_t ByteCursor::readU32()
{
    const std::uint32_t value = peekU32();
    position += 4;
    return value;
}

std::uint32_t ByteCursor::peekU32() const
{
    need(4);
    return loadU32(reinterpret_cast<const unsigned char*>(data.constData() + position));
}

float ByteCursor::readFloat()
{
    need(4);
    const float value = loadFloat(reinterpret_cast<const unsigned char*>(data.constData() + position));
    position += 4;
    return value;
}

float ByteCursor::readFiniteFloat()
{
    const float value = readFloat();
    // The cursor has already passed the four bytes when an unusable value is refused.
    require(isUsableFloat(value), InvalidAssetMessage);
    return value;
}

const unsigned char* ByteCursor::consume(std::int64_t n)
{
    need(n);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData() + position);
    position += n;
    return bytes;
}

QByteArray ByteCursor::take(std::int64_t n)
{
    need(n);
    // Not mid(): over the whole of a view it would hand back the view itself.
    QByteArray out(data.constData() + position, qsizetype(n));
    position += n;
    return out;
}

ByteCursor ByteCursor::inPlace(std::int64_t n)
{
    // consume checks the range and moves this cursor past it; the new one starts at 0 and cannot
    // read beyond its n bytes.
    const auto* bytes = reinterpret_cast<const char*>(consume(n));
    return ByteCursor(QByteArray::fromRawData(bytes, qsizetype(n)));
}

void ByteCursor::skip(std::int64_t n)
{
    need(n);
    position += n;
}

QString ByteCursor::readFixedString(std::int64_t n)
{
    const QByteArray raw = take(n);
    // The text ends at the first NUL, or uses all n bytes when there is none; the cursor moves by
    // n either way.
    const qsizetype nul = raw.indexOf('\0');
    return QString::fromLatin1(nul < 0 ? raw : raw.left(nul));
}
