#pragma once

// Little-endian loads from and stores to raw bytes the caller has already bounds-checked. Plain
// C++, so that the raster decoder and the thumbnail module, both built without Qt, load the same way.

#include <bit>
#include <cstdint>
#include <cstring>

inline std::uint16_t loadU16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t loadU32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline float loadFloat(const unsigned char* p)
{
    const std::uint32_t bits = loadU32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Stores copy the value as it lies: byte-wise stores are not merged reliably, and every
// platform this builds for is little-endian.
static_assert(std::endian::native == std::endian::little);

inline void putU16(unsigned char* p, std::uint16_t value) { std::memcpy(p, &value, sizeof value); }
inline void putU32(unsigned char* p, std::uint32_t value) { std::memcpy(p, &value, sizeof value); }
inline void putFloat(unsigned char* p, float value) { std::memcpy(p, &value, sizeof value); }
