#pragma once

// The layout of a Geometry chunk's Struct: its format flags and the widths of its parts, which
// the reader and writer, the Vice City character writer and the demo writer share.

#include <cstdint>

// Format flags.
inline constexpr std::uint32_t GeometryStripFlag = 0x01;
inline constexpr std::uint32_t GeometryPositionsFlag = 0x02;
inline constexpr std::uint32_t GeometryTexturedFlag = 0x04;
inline constexpr std::uint32_t GeometryPrelitFlag = 0x08;
inline constexpr std::uint32_t GeometryNormalsFlag = 0x10;
inline constexpr std::uint32_t GeometryLightFlag = 0x20;
inline constexpr std::uint32_t GeometryModulateColourFlag = 0x40;
inline constexpr std::uint32_t GeometryTextured2Flag = 0x80;
inline constexpr std::uint32_t GeometryNativeFlag = 0x01000000;
// Bits 16 to 23 count the UV sets when they are not zero.
inline constexpr int GeometryUvSetShift = 16;
inline constexpr std::uint32_t GeometryUvSetMask = 0xFF;

// Structs of library versions below this carry surface properties (ambient, specular,
// diffuse) after the four counts and flags.
inline constexpr std::uint32_t SurfacePropertiesBelowVersion = 0x34000;
inline constexpr std::int64_t SurfacePropertiesBytes = 12;

// Flags, triangle count, vertex count and morph target count open the Struct.
inline constexpr std::int64_t GeometryMorphCountOffset = 12;

// Widths of the Struct's parts.
inline constexpr std::int64_t PrelitColourBytes = 4;
inline constexpr std::int64_t TexCoordBytes = 8;
inline constexpr std::int64_t TriangleBytes = 8;
inline constexpr std::int64_t BoundingSphereBytes = 16;
inline constexpr std::int64_t PositionBytes = 12;

// The UV sets the flags declare: the count in bits 16 to 23, else two or one by the textured flags.
constexpr std::uint32_t geometryUvSets(std::uint32_t flags)
{
    const std::uint32_t stored = (flags >> GeometryUvSetShift) & GeometryUvSetMask;
    if (stored != 0)
        return stored;
    if (flags & GeometryTextured2Flag)
        return 2;
    return (flags & GeometryTexturedFlag) ? 1 : 0;
}
