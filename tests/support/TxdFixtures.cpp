/*
 * Turns fields into a struct body, wraps that with its Extension into a native chunk, and gathers
 * natives into a dictionary. Field values are written without checking them against each other, so
 * contradictory ones reach the output unchanged.
 */
#include "support/TxdFixtures.h"

#include "support/ByteBuilder.h"

QByteArray nativeStructBody(const NativeFields& f)
{
    ByteBuilder b;
    b.u32(f.platform).u32(f.filterAddressing).fixed(f.name, 32).fixed(f.maskName, 32);
    b.u32(f.rasterFormat).u32(f.alphaOrFormat).u16(f.width).u16(f.height);
    // Zero or more overrides the count; the loop below still writes levels.size() levels, so an
    // override of 5 with one level declares four that do not follow.
    b.u8(f.depth).u8(std::uint8_t(f.levelCountOverride >= 0 ? f.levelCountOverride : f.levels.size()));
    b.u8(f.rasterType).u8(f.compressionOrFlags);
    // No size precedes the palette, and an empty one adds nothing.
    b.bytes(f.palette);
    for (const QByteArray& level : f.levels)
        b.u32(std::uint32_t(level.size())).bytes(level);
    return b;
}

QByteArray textureNativeChunk(const NativeFields& f)
{
    const QByteArray body =
        ByteBuilder().chunk(0x01, f.stamp, nativeStructBody(f)).chunk(0x03, f.stamp, f.extension);
    return ByteBuilder().chunk(0x15, f.stamp, body);
}

QByteArray dictionaryChunk(const QList<QByteArray>& natives, std::uint16_t deviceId, std::uint32_t stamp,
                           const QByteArray& extensionBody)
{
    ByteBuilder body;
    // The count comes from the list and is cut to 16 bits.
    body.chunk(0x01, stamp, ByteBuilder().u16(std::uint16_t(natives.size())).u16(deviceId));
    for (const QByteArray& native : natives)
        body.bytes(native);
    body.chunk(0x03, stamp, extensionBody);
    return ByteBuilder().chunk(0x16, stamp, body);
}
