#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <initializer_list>

// Little-endian byte builder for fixtures: fields written one by one, independent of the
// program's own writers.
class ByteBuilder {
public:
    ByteBuilder& u8(std::uint8_t v);
    ByteBuilder& u16(std::uint16_t v);
    ByteBuilder& u32(std::uint32_t v);
    ByteBuilder& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    ByteBuilder& i16(std::int16_t v) { return u16(static_cast<std::uint16_t>(v)); }
    ByteBuilder& f32(float v);
    ByteBuilder& bytes(const QByteArray& b);
    ByteBuilder& bytes(std::initializer_list<std::uint8_t> b);
    ByteBuilder& ascii(const char* text);               // no terminator
    ByteBuilder& fixed(const QByteArray& text, int width); // NUL-padded or cut
    ByteBuilder& zeros(int count);

    // RenderWare chunk: type, body size, stamp, body.
    ByteBuilder& chunk(std::uint32_t type, std::uint32_t stamp, const QByteArray& body);
    // IFP section: tag, size, body, zero padding to 4.
    ByteBuilder& section(const char* tag, const QByteArray& body);

    qsizetype size() const { return data.size(); }
    QByteArray build() const { return data; }
    operator QByteArray() const { return data; }

private:
    QByteArray data;
};
