#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>

// Hand-packed DXT1/DXT3/DXT5 blocks and palettes, bit for bit.

// Sixteen 2-bit colour indices, texel 0 in the lowest bits.
std::uint32_t packColourIndices(const std::array<int, 16>& indices);

// Colour block: colour 0 and colour 1 as 5:6:5 words, then the 32 index bits.
QByteArray dxtColourBlock(std::uint16_t colour0, std::uint16_t colour1, std::uint32_t indices);
inline std::uint16_t rgb565(int r5, int g6, int b5) { return std::uint16_t((r5 << 11) | (g6 << 5) | b5); }

// DXT3 alpha block: sixteen 4-bit alphas, texel 0 in the lowest nibble.
QByteArray dxt3AlphaBlock(const std::array<int, 16>& alphas);
// DXT5 alpha block: the two reference alphas, then sixteen 3-bit table indices.
QByteArray dxt5AlphaBlock(std::uint8_t alpha0, std::uint8_t alpha1, const std::array<int, 16>& indices);

// Palette of `count` entries of R, G, B, A bytes; entries not given are zero.
QByteArray paletteBytes(std::initializer_list<std::array<std::uint8_t, 4>> entries, int count);
