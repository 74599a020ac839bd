/*
 * Packs per-texel values into one integer, texel 0 lowest, and writes that integer out in pieces.
 * Each value is masked to its field's width, so one that is too large cannot spill into its
 * neighbour.
 */
#include "support/RasterFixtures.h"

#include "support/ByteBuilder.h"

std::uint32_t packColourIndices(const std::array<int, 16>& indices)
{
    std::uint32_t bits = 0;
    // Indices 1, 2 and then zeros give 1 | 2 << 2 = 9.
    for (int i = 0; i < 16; ++i)
        bits |= std::uint32_t(indices[i] & 3) << (2 * i);
    return bits;
}

QByteArray dxtColourBlock(std::uint16_t colour0, std::uint16_t colour1, std::uint32_t indices)
{
    return ByteBuilder().u16(colour0).u16(colour1).u32(indices);
}

QByteArray dxt3AlphaBlock(const std::array<int, 16>& alphas)
{
    // Texel 15 is shifted by 60, which needs a 64-bit integer.
    std::uint64_t bits = 0;
    for (int i = 0; i < 16; ++i)
        bits |= std::uint64_t(alphas[i] & 15) << (4 * i);
    return ByteBuilder().u32(std::uint32_t(bits)).u32(std::uint32_t(bits >> 32));
}

QByteArray dxt5AlphaBlock(std::uint8_t alpha0, std::uint8_t alpha1, const std::array<int, 16>& indices)
{
    std::uint64_t bits = 0;
    for (int i = 0; i < 16; ++i)
        bits |= std::uint64_t(indices[i] & 7) << (3 * i);
    ByteBuilder b;
    b.u8(alpha0).u8(alpha1);
    // Sixteen 3-bit indices fill 48 bits, hence six bytes; texel 2 takes bits 6 to 8 and so
    // crosses from the first byte into the second.
    for (int i = 0; i < 6; ++i)
        b.u8(std::uint8_t(bits >> (8 * i)));
    return b;
}

QByteArray paletteBytes(std::initializer_list<std::array<std::uint8_t, 4>> entries, int count)
{
    ByteBuilder b;
    for (const auto& e : entries)
        b.u8(e[0]).u8(e[1]).u8(e[2]).u8(e[3]);
    // Two entries with a count of 16 leave 64 - 8 = 56 zero bytes. The entries must not outnumber
    // count.
    b.zeros(4 * count - int(b.size()));
    return b;
}
