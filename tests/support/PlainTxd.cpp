/*
 * Builds a dictionary from the inside out: a struct body, the native chunk around it, then the
 * dictionary around the finished natives. The order follows from the chunk header, which holds the
 * body's size and so needs the body complete. storeU32 can then overwrite single values in
 * finished bytes without changing any size.
 */
#include "support/PlainTxd.h"

namespace {

constexpr std::uint32_t Stamp = 0x1803FFFF;

void u8(PlainBytes& b, std::uint8_t v)
{
    b.push_back(v);
}

// Low byte first: 0x1102 becomes 02 11. u32 relies on the same order for its two halves.
void u16(PlainBytes& b, std::uint16_t v)
{
    u8(b, std::uint8_t(v));
    u8(b, std::uint8_t(v >> 8));
}

void u32(PlainBytes& b, std::uint32_t v)
{
    u16(b, std::uint16_t(v));
    u16(b, std::uint16_t(v >> 16));
}

// The size counts the body alone, not the 12 header bytes; an empty Extension therefore adds 12
// bytes to its parent's size.
void chunk(PlainBytes& b, std::uint32_t type, const PlainBytes& body)
{
    u32(b, type);
    u32(b, std::uint32_t(body.size()));
    u32(b, Stamp);
    b.insert(b.end(), body.begin(), body.end());
}

} // namespace

PlainBytes plainNativeStruct(const PlainTexture& t)
{
    PlainBytes b;
    u32(b, t.platform);
    u32(b, 0x1102);              // filter and addressing
    // The initialiser zeroes the rest of the array, so all 32 bytes are defined and the fields
    // after it keep their offsets.
    const char name[32] = "first";
    b.insert(b.end(), name, name + 32);
    b.insert(b.end(), 32, 0);    // mask name
    u32(b, 0x0500);              // raster format: 8888
    u32(b, t.platform == 9 ? 21 : 1); // A8R8G8B8, or D3D8's alpha flag
    u16(b, std::uint16_t(t.width));
    u16(b, std::uint16_t(t.height));
    u8(b, 32);                   // depth
    u8(b, 1);                    // level count
    u8(b, 4);                    // raster type: texture
    u8(b, t.platform == 9 ? t.d3d9Flags : 0);
    // The fixed part ends at byte 88, so this size lies there and the pixels start at 92. It
    // follows pixels, not width times height.
    u32(b, std::uint32_t(t.pixels.size() * 4));
    for (std::uint32_t p : t.pixels) {
        // Low byte first gives B, G, R, A: 0x80112233 is written as 33 22 11 80.
        u8(b, std::uint8_t(p));
        u8(b, std::uint8_t(p >> 8));
        u8(b, std::uint8_t(p >> 16));
        u8(b, std::uint8_t(p >> 24));
    }
    return b;
}

PlainBytes plainNativeChunk(const PlainBytes& structBody)
{
    PlainBytes body;
    chunk(body, 0x01, structBody);
    chunk(body, 0x03, {});
    PlainBytes native;
    chunk(native, 0x15, body);
    return native;
}

PlainBytes plainDictionary(std::uint16_t textureCount, const std::vector<PlainBytes>& natives)
{
    PlainBytes header;
    // Written as given and not compared with natives.size(), so the declared and the held count
    // can differ.
    u16(header, textureCount);
    u16(header, 2); // device id
    PlainBytes body;
    chunk(body, 0x01, header);
    for (const PlainBytes& native : natives)
        body.insert(body.end(), native.begin(), native.end());
    chunk(body, 0x03, {});
    PlainBytes dictionary;
    chunk(dictionary, 0x16, body);
    return dictionary;
}

void storeU32(PlainBytes& bytes, std::size_t offset, std::uint32_t value)
{
    // The vector is not grown: offset + 3 must already lie inside it.
    for (int i = 0; i < 4; ++i)
        bytes[offset + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}
