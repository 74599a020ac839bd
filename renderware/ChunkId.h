#pragma once

#include <cstdint>

// RenderWare chunk type ids of the TXD and DFF streams this program reads and writes.
enum class ChunkId : std::uint32_t {
    Struct = 0x01,
    String = 0x02,
    Extension = 0x03,
    Camera = 0x05,
    Texture = 0x06,
    Material = 0x07,
    MaterialList = 0x08,
    FrameList = 0x0E,
    Geometry = 0x0F,
    Clump = 0x10,
    Light = 0x12,
    Atomic = 0x14,
    TextureNative = 0x15,
    TextureDictionary = 0x16,
    GeometryList = 0x1A,
    UvAnimationDictionary = 0x2B,
    SkinPlg = 0x116,
    HAnimPlg = 0x11E,
    BinMeshPlg = 0x50E,
    NodeName = 0x0253F2FE,
};

constexpr std::uint32_t chunkType(ChunkId id) { return static_cast<std::uint32_t>(id); }
