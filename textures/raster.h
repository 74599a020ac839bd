#pragma once

// Level-0 decoder for PC texture natives. Uses no Qt: the thumbnail module links it as well.

#include <cstddef>
#include <cstdint>
#include <vector>

struct DecodedRaster {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels; // 0xAARRGGBB, row-major, top row first, not premultiplied
};

// Level 0's data, consumed from the front one block at a time.
struct LevelCursor {
    const std::uint8_t* data = nullptr;
    std::size_t remaining = 0;
};

// Decodes the top level of a native struct body (starting at its platform field).
// Throws std::runtime_error with the user's message.
DecodedRaster decodeRaster(const std::uint8_t* bytes, std::size_t length);

// Decodes the 4 x 4 block whose top-left texel is (x, y); texels outside the raster are dropped
// but the block's bytes are consumed all the same. compression is 1, 3 or 5.
void decodeDxtBlock(LevelCursor& level, DecodedRaster& raster, int x, int y, int compression, bool alpha);
