#pragma once

// The layout of a PC texture native and of the dictionary that holds it: field offsets and
// widths, platform ids, raster format flags and the Direct3D 9 format codes. Plain C++ with no
// Qt, so that the thumbnail module (also cross-built for Windows) reads the same layout.

#include "renderware/VersionStamp.h"

#include <cstddef>
#include <cstdint>

// A field of a struct body: where it starts and how many bytes it spans.
struct LayoutField {
    std::size_t offset;
    std::size_t width;
};

// The native's Struct chunk body, offsets from its first byte.
namespace NativeField {
inline constexpr LayoutField Platform{0, 4};
inline constexpr LayoutField FilterAddressing{4, 4};
inline constexpr LayoutField Name{8, 32};
inline constexpr LayoutField MaskName{40, 32};
inline constexpr LayoutField RasterFormat{72, 4};
inline constexpr LayoutField AlphaOrFormat{76, 4}; // D3D8: alpha flag; D3D9: format code
inline constexpr LayoutField Width{80, 2};
inline constexpr LayoutField Height{82, 2};
inline constexpr LayoutField Depth{84, 1};
inline constexpr LayoutField LevelCount{85, 1};
inline constexpr LayoutField RasterType{86, 1};
inline constexpr LayoutField CompressionOrFlags{87, 1}; // D3D8: DXT number; D3D9: flag bits
} // namespace NativeField

// A texture's name fills the Name field with at least one NUL after it.
inline constexpr int NativeNameLongest = int(NativeField::Name.width) - 1;

// The fixed part ends here; the palette, when there is one, follows, then the levels, each
// a u32 byte size and that many bytes.
inline constexpr std::size_t NativeFixedBytes = 88;
inline constexpr std::uint32_t NativeRasterTypeTexture = 4;
inline constexpr int NativeMaxDimension = 8192;

// Bits of the D3D9 flags byte (CompressionOrFlags).
inline constexpr std::uint8_t D3d9FlagAlpha = 0x01;
inline constexpr std::uint8_t D3d9FlagCubeMap = 0x02;
inline constexpr std::uint8_t D3d9FlagCompressed = 0x08;

inline constexpr std::uint32_t PlatformD3d8 = 8;
inline constexpr std::uint32_t PlatformD3d9 = 9;

// Raster format flags. The pixel format sits in bits 8-11, the palette kind in bits 13-14.
inline constexpr std::uint32_t RasterC1555 = 0x0100;
inline constexpr std::uint32_t RasterC565 = 0x0200;
inline constexpr std::uint32_t RasterC4444 = 0x0300;
inline constexpr std::uint32_t RasterLum8 = 0x0400;
inline constexpr std::uint32_t RasterC8888 = 0x0500;
inline constexpr std::uint32_t RasterC888 = 0x0600;
inline constexpr std::uint32_t RasterC555 = 0x0A00;
inline constexpr std::uint32_t RasterAutoMipmap = 0x1000;
inline constexpr std::uint32_t Palette8 = 0x2000;
inline constexpr std::uint32_t Palette4 = 0x4000;
inline constexpr std::uint32_t HasMipLevels = 0x8000;
inline constexpr std::uint32_t PixelFormatMask = 0x0F00;
inline constexpr std::uint32_t PaletteMask = 0x6000;

// DXT levels are stored in blocks of 4 x 4 texels, each 8 bytes for DXT1 and 16 for DXT3 and
// DXT5 (an alpha block before the colour block).
inline constexpr int DxtBlockSide = 4;
constexpr std::size_t dxtBlockBytes(int compression) { return compression == 1 ? 8 : 16; }
// Blocks, rounded up, that a level of width x height needs.
constexpr std::size_t dxtLevelBytes(std::size_t width, std::size_t height, int compression)
{
    return (width + DxtBlockSide - 1) / DxtBlockSide * ((height + DxtBlockSide - 1) / DxtBlockSide)
        * dxtBlockBytes(compression);
}

// Palette entries (4 bytes each, R, G, B, A) for a palette kind; 0 without a palette.
constexpr int paletteEntryCount(std::uint32_t rasterFormat)
{
    return (rasterFormat & Palette8) ? 256 : (rasterFormat & Palette4) ? 32 : 0;
}

// Direct3D 9 format codes. The DXT family is a four-character code: "DXT" in the low three
// bytes and the digit in the top one.
inline constexpr std::uint32_t D3dPalette8 = 41;
inline constexpr std::uint32_t DxtFourCcBase = 0x00545844;
inline constexpr std::uint32_t DxtFourCcMask = 0x00FFFFFF;

constexpr bool isDxtFourCc(std::uint32_t code) { return (code & DxtFourCcMask) == DxtFourCcBase; }
// The digit of a DXT code as a number (1 for "DXT1"); may be out of range for a bad code.
constexpr int dxtNumber(std::uint32_t code) { return int(code >> 24) - '0'; }
constexpr std::uint32_t dxtFourCc(int number) { return DxtFourCcBase | (std::uint32_t('0' + number) << 24); }

// The uncompressed Direct3D 9 formats: code, the raster pixel format it stands for and the
// stored depth it requires. Searched by code when reading and by pixel format when writing.
struct D3d9Format {
    std::uint32_t code;
    std::uint32_t pixelFormat;
    int depth;
};

inline constexpr D3d9Format D3d9Formats[] = {
    {21, RasterC8888, 32}, // A8R8G8B8
    {22, RasterC888, 32},  // X8R8G8B8
    {23, RasterC565, 16},  // R5G6B5
    {24, RasterC555, 16},  // X1R5G5B5
    {25, RasterC1555, 16}, // A1R5G5B5
    {26, RasterC4444, 16}, // A4R4G4B4
    {50, RasterLum8, 8},   // L8
};

constexpr const D3d9Format* d3d9FormatByCode(std::uint32_t code)
{
    for (const D3d9Format& format : D3d9Formats)
        if (format.code == code)
            return &format;
    return nullptr;
}

constexpr const D3d9Format* d3d9FormatByPixelFormat(std::uint32_t pixelFormat)
{
    for (const D3d9Format& format : D3d9Formats)
        if (format.pixelFormat == pixelFormat)
            return &format;
    return nullptr;
}

// The dictionary's Struct chunk body.
namespace DictionaryField {
inline constexpr LayoutField TextureCount{0, 2};
inline constexpr LayoutField DeviceId{2, 2};
} // namespace DictionaryField

// What each game writes: the chunks' version stamp, the natives' platform and the
// dictionary's device id.
struct GameTextureLayout {
    std::uint32_t versionStamp;
    std::uint32_t platform;
    std::uint16_t deviceId;
};

inline constexpr GameTextureLayout ViceCityTextures{vcVersionStamp, PlatformD3d8, 0};
inline constexpr GameTextureLayout SanAndreasTextures{saVersionStamp, PlatformD3d9, 2};
