#include "textures/TextureConversion.h"

#include "renderware/Require.h"
#include "renderware/ChunkFraming.h"
#include "renderware/ByteWriter.h"
#include "textures/TextureNative.h"

#include <stdexcept>

namespace {

// Direct3D 9 code for an uncompressed pixel format and the depth it needs; false if none.
bool d3d9Code(std::uint32_t pixelFormat, std::uint32_t& code, int& depth)
{
    switch (pixelFormat) {
    case 0x0100: code = 25; depth = 16; return true;
    case 0x0200: code = 23; depth = 16; return true;
    case 0x0300: code = 26; depth = 16; return true;
    case 0x0400: code = 50; depth = 8; return true;
    case 0x0500: code = 21; depth = 32; return true;
    case 0x0600: code = 22; depth = 32; return true;
    case 0x0A00: code = 24; depth = 16; return true;
    default: return false;
    }
}

} // namespace

AssetBlock convertTextureNative(const AssetBlock& block, TargetPlatform target)
{
    const std::uint32_t t = std::uint32_t(target);
    std::uint32_t alphaOrFormat = 0;
    const TextureNativeInfo info = inspectTextureNative(block.data, [&](const TextureNativeInfo& layout) {
        if (target == TargetPlatform::ViceCity) {
            alphaOrFormat = layout.hasAlpha ? 1 : 0;
        } else if (layout.compression) {
            alphaOrFormat = 0x30545844u + std::uint32_t(layout.compression) * 0x1000000u;
        } else if (layout.paletteKind) {
            alphaOrFormat = D3dPalette8;
        } else {
            int depth = 0;
            require(d3d9Code(layout.pixelFormat, alphaOrFormat, depth),
                    QStringLiteral("Unsupported raster layout for San Andreas"));
            require(layout.depth == depth, QStringLiteral("Unexpected pixel depth"));
        }
    });

    QByteArray nativeStruct = info.structBytes;
    storeU32(nativeStruct, 0, 8 + t);
    storeU32(nativeStruct, 72, info.pixelFormat | (info.levelCount > 1 ? HasMipLevels : 0) | info.paletteKind);
    storeU32(nativeStruct, 76, alphaOrFormat);
    nativeStruct[84] = char(info.depth);
    nativeStruct[87] = target == TargetPlatform::ViceCity
                           ? char(info.compression)
                           : char((info.hasAlpha ? 1 : 0) | (info.compression ? 8 : 0));

    const std::uint32_t stamp = targetStamp(target);
    AssetBlock converted;
    converted.name = block.name;
    converted.data = makeChunk(ChunkId::TextureNative, stamp, makeChunk(ChunkId::Struct, stamp, nativeStruct) + makeChunk(ChunkId::Extension, stamp, {}));
    return converted;
}

BlockList convertDictionary(const BlockList& list, TargetPlatform target)
{
    require(list.isDictionary(), QStringLiteral("Select a PC TXD"));
    const std::uint32_t stamp = targetStamp(target);
    QByteArray dictionaryStruct;
    appendU16(dictionaryStruct, 0);
    appendU16(dictionaryStruct, std::uint16_t(2 * int(target)));

    BlockList converted;
    converted.leading = makeChunk(ChunkId::TextureDictionary, stamp, makeChunk(ChunkId::Struct, stamp, dictionaryStruct));
    converted.trailing = makeChunk(ChunkId::Extension, stamp, {});
    for (const AssetBlock& block : list.blocks) {
        try {
            converted.blocks.append(convertTextureNative(block, target));
        } catch (const std::runtime_error& error) {
            throw std::runtime_error((block.name + QStringLiteral(" — ")).toStdString() + error.what());
        }
    }
    return converted;
}
