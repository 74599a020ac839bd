#pragma once

// Little-endian loads from raw bytes the caller has already bounds-checked. Plain C++, so that
// the raster decoder and the thumbnail module, both built without Qt, load the same way.

#include <cstdint>

inline std::uint16_t loadU16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t loadU32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
