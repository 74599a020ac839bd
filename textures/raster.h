#pragma once

// Level-0 decoder for PC texture natives. Uses no Qt: the thumbnail module links it as well.

#include "textures/TextureNativeLayout.h"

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

// Everything the decoder needs to know about level 0, checked before any pixel is made.
struct RasterPlan {
    std::int32_t width = 0;
    std::int32_t height = 0;
    int compression = 0;          // 0, or DXT 1, 3 or 5
    bool alpha = false;
    int depth = 0;
    std::uint32_t pixelFormat = 0;
    bool luminance = false;
    std::size_t stride = 0;       // bytes per row of an uncompressed level
    const std::uint8_t* level = nullptr;
    std::size_t levelSize = 0;
    int paletteEntries = 0;
    std::uint32_t palette[256] = {};
};

// Checks a native struct body (starting at its platform field) and plans the decoding of
// one of its levels, the top one (0) unless asked. Throws std::runtime_error with the user's
// message.
RasterPlan planRaster(const std::uint8_t* bytes, std::size_t length, int level = 0);

// Throws what decodePlannedRaster would throw for the plan, without decoding.
void checkPlannedRaster(const RasterPlan& plan);

// Decodes a planned level into width x height texels, rows packed, every one written; for
// callers that own the final image, so there is no second full-size copy. The bytes the plan
// was made from must still be there. Throws on a palette index past the palette.
void decodePlannedRaster(const RasterPlan& plan, std::uint32_t* pixels);

// reducePlannedRaster averages boxes of one DXT block's size.
constexpr int reducedSide(int side) { return (side + DxtBlockSide - 1) / DxtBlockSide; }

// Decodes a planned level reduced to one texel per 4 x 4 box (boxes on the right and bottom
// edge are cut by the level's edge): reducedSide(width) x reducedSide(height) texels, rows
// packed, each the box's mean premultiplied by alpha. For icons, which need no full-size
// image. Throws as decodePlannedRaster does.
void reducePlannedRaster(const RasterPlan& plan, std::uint32_t* texels);

// Decodes the top level of a native struct body (starting at its platform field).
// Throws std::runtime_error with the user's message.
DecodedRaster decodeRaster(const std::uint8_t* bytes, std::size_t length);

// Decodes the 4 x 4 block whose top-left texel is (x, y); texels outside the raster are dropped
// but the block's bytes are consumed all the same. compression is 1, 3 or 5.
void decodeDxtBlock(LevelCursor& level, DecodedRaster& raster, int x, int y, int compression, bool alpha);
