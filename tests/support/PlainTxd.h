#pragma once

// Texture dictionaries of 32-bit textures laid out byte by byte, without Qt, so the
// thumbnail module's cases build for Windows as well.

#include <cstddef>
#include <cstdint>
#include <vector>

using PlainBytes = std::vector<std::uint8_t>;

// A 32-bit texture: 0xAARRGGBB pixels, row-major, top row first.
struct PlainTexture {
    int width = 1;
    int height = 1;
    std::vector<std::uint32_t> pixels = {0xFF000000u};
    std::uint32_t platform = 9;       // 9: format code 21 (A8R8G8B8); 8: raster 8888 with the alpha flag
    std::uint8_t d3d9Flags = 0x01;    // platform 9's last byte: bit 0 alpha, bit 1 cube map
};

// The texture's native struct body: fixed part, then one level of B, G, R, A bytes.
PlainBytes plainNativeStruct(const PlainTexture& texture);
// A Texture Native chunk around a struct body, with an empty Extension.
PlainBytes plainNativeChunk(const PlainBytes& structBody);
// A dictionary declaring textureCount textures and holding the given natives, then an empty
// Extension.
PlainBytes plainDictionary(std::uint16_t textureCount, const std::vector<PlainBytes>& natives);

// Little-endian u32 written over bytes at offset.
void storeU32(PlainBytes& bytes, std::size_t offset, std::uint32_t value);
