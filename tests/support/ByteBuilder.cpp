/*
 * Appends values to one growing byte array, lowest byte first, and returns the builder so that
 * calls chain. The wider integers are split down to single bytes, which keeps the output the same
 * on any host byte order.
 */
#include "support/ByteBuilder.h"

#include <cstring>

ByteBuilder& ByteBuilder::u8(std::uint8_t v)
{
    data.append(char(v));
    return *this;
}

ByteBuilder& ByteBuilder::u16(std::uint16_t v)
{
    return u8(v & 0xFF).u8(v >> 8);
}

ByteBuilder& ByteBuilder::u32(std::uint32_t v)
{
    return u16(v & 0xFFFF).u16(v >> 16);
}

ByteBuilder& ByteBuilder::f32(float v)
{
    // The float's bits are copied unchanged into an integer, so 1.0f is written as 00 00 80 3F.
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return u32(bits);
}

ByteBuilder& ByteBuilder::bytes(const QByteArray& b)
{
    data.append(b);
    return *this;
}

ByteBuilder& ByteBuilder::bytes(std::initializer_list<std::uint8_t> b)
{
    for (auto v : b)
        u8(v);
    return *this;
}

ByteBuilder& ByteBuilder::ascii(const char* text)
{
    data.append(text, qsizetype(std::strlen(text)));
    return *this;
}

ByteBuilder& ByteBuilder::fixed(const QByteArray& text, int width)
{
    // Cutting first keeps the padding count from going negative.
    QByteArray field = text.left(width);
    field.append(QByteArray(width - field.size(), '\0'));
    return bytes(field);
}

ByteBuilder& ByteBuilder::zeros(int count)
{
    data.append(QByteArray(count, '\0'));
    return *this;
}

ByteBuilder& ByteBuilder::chunk(std::uint32_t type, std::uint32_t stamp, const QByteArray& body)
{
    return u32(type).u32(std::uint32_t(body.size())).u32(stamp).bytes(body);
}

ByteBuilder& ByteBuilder::section(const char* tag, const QByteArray& body)
{
    ascii(tag).u32(std::uint32_t(body.size())).bytes(body);
    // The outer % 4 turns a padding of 4 into 0: a body of 5 bytes gets 3 zeros, one of 8 gets
    // none.
    return zeros(int((4 - body.size() % 4) % 4));
}
