/*
 * Moves textures between the Vice City and San Andreas layouts by rewriting header fields and
 * reframing the chunks, without decoding pixels. convertDictionary starts from emptyDictionary and
 * appends one convertTextureNative result per block, in the same order. The target's
 * GameTextureLayout supplies the stamp, platform and device id, and the source list is left
 * unchanged.
 */
#include "textures/TextureConversion.h"

#include "renderware/Require.h"
#include "renderware/ChunkFraming.h"
#include "renderware/ByteWriter.h"
#include "textures/TextureNative.h"

#include <stdexcept>

AssetBlock convertTextureNative(const AssetBlock& block, TargetPlatform target)
{
    const GameTextureLayout& game = targetLayout(target);
    std::uint32_t alphaOrFormat = 0;
    // Works out the field that is a plain alpha flag for Vice City but a format code for San
    // Andreas. Compression and palette are tested before the pixel format, because the pixel
    // format alone does not tell such textures apart.
    const TextureNativeInfo info = inspectTextureNative(block.data, [&](const TextureNativeInfo& layout) {
        if (target == TargetPlatform::ViceCity) {
            alphaOrFormat = layout.hasAlpha ? 1 : 0;
        } else if (layout.compression) {
            alphaOrFormat = dxtFourCc(layout.compression);
        } else if (layout.paletteKind) {
            alphaOrFormat = D3dPalette8;
        } else {
            const D3d9Format* format = d3d9FormatByPixelFormat(layout.pixelFormat);
            if (!format)
                fail(QStringLiteral("Unsupported raster layout for San Andreas"));
            alphaOrFormat = format->code;
            require(layout.depth == format->depth, QStringLiteral("Unexpected pixel depth"));
        }
    });

    QByteArray nativeStruct = info.structBytes;
    storeU32(nativeStruct, NativeField::Platform.offset, game.platform);
    // Rebuilt from the inspected values, so other bits of the old field are dropped and the mip
    // flag is set only with more than one level.
    storeU32(nativeStruct, NativeField::RasterFormat.offset,
             info.pixelFormat | (info.levelCount > 1 ? HasMipLevels : 0) | info.paletteKind);
    storeU32(nativeStruct, NativeField::AlphaOrFormat.offset, alphaOrFormat);
    nativeStruct[qsizetype(NativeField::Depth.offset)] = char(info.depth);
    // Vice City stores the DXT number itself, 3 for DXT3. San Andreas gets flag bits here, as its
    // DXT number is already in the FourCC above.
    nativeStruct[qsizetype(NativeField::CompressionOrFlags.offset)] =
        target == TargetPlatform::ViceCity
            ? char(info.compression)
            : char((info.hasAlpha ? D3d9FlagAlpha : 0) | (info.compression ? D3d9FlagCompressed : 0));

    const std::uint32_t stamp = game.versionStamp;
    AssetBlock converted;
    converted.name = block.name;
    converted.data = makeChunk(ChunkId::TextureNative, stamp, makeChunk(ChunkId::Struct, stamp, nativeStruct) + makeChunk(ChunkId::Extension, stamp, {}));
    return converted;
}

BlockList emptyDictionary(TargetPlatform target)
{
    const GameTextureLayout& game = targetLayout(target);
    const std::uint32_t stamp = game.versionStamp;
    QByteArray dictionaryStruct;
    appendU16(dictionaryStruct, 0); // texture count, filled in when the list is serialised
    appendU16(dictionaryStruct, game.deviceId);

    BlockList list;
    list.leading = makeChunk(ChunkId::TextureDictionary, stamp, makeChunk(ChunkId::Struct, stamp, dictionaryStruct));
    list.trailing = makeChunk(ChunkId::Extension, stamp, {});
    return list;
}

BlockList convertDictionary(const BlockList& list, TargetPlatform target, Progress& progress)
{
    require(list.isDictionary(), QStringLiteral("Select a PC TXD"));
    BlockList converted = emptyDictionary(target);
    progress.begin(ConvertingTexturesStep, list.blocks.size(), ProgressUnit::Items, true);
    for (const AssetBlock& block : list.blocks) {
        // Stands outside the try so that whatever it throws passes on without a texture name in
        // front.
        stopIfCancelled(progress);
        try {
            converted.blocks.append(convertTextureNative(block, target));
        } catch (const std::runtime_error& error) {
            fail(block.name + QStringLiteral(" — ") + errorMessage(error));
        }
        progress.advance(1);
    }
    return converted;
}
