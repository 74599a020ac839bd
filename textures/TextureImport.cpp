/*
 * Makes an uncompressed 32-bit texture native with a single level from an image, either as a new
 * texture (negative index) or in place of the one at index. Both paths first produce the header
 * bytes up to the raster format plus an extension; the shared tail then appends the raster fields
 * and pixels in stored order. The list itself is not changed: the caller gets the finished block.
 */
#include "textures/TextureImport.h"

#include "renderware/Require.h"
#include "renderware/ChunkFraming.h"
#include "renderware/ByteWriter.h"
#include "textures/TextureNativeLayout.h"

namespace {

// Linear filtering, wrapped in both directions: what a new texture starts with.
constexpr std::uint32_t NewTextureFilterAddressing = 0x1102;

} // namespace

AssetBlock importImage(const BlockList& list, const QString& name, const QImage& image, int index)
{
    require(!image.isNull() && image.width() <= 4096 && image.height() <= 4096,
            QStringLiteral("Choose a valid image up to 4096 x 4096"));

    // The rebuilt chunks take the dictionary's own stamp, read from its first chunk header.
    ByteCursor leading(list.leading);
    leading.skip(ChunkStampOffset);
    const std::uint32_t stamp = leading.readU32();

    QByteArray nativeStruct;
    QByteArray extension;
    if (index < 0) {
        if (!list.blocks.isEmpty()) {
            // A new texture copies the platform field of the first one, found past the Texture
            // Native and Struct headers, so it matches its neighbours.
            ByteCursor first(list.blocks.first().data);
            first.skip(2 * ChunkHeaderBytes + NativeField::Platform.offset);
            nativeStruct = first.take(NativeField::Platform.width);
        } else {
            // Past the dictionary's Struct header to the low byte of its device id.
            leading.skip(ChunkHeaderBytes + DictionaryField::DeviceId.offset);
            appendU32(nativeStruct, leading.readU8() == SanAndreasTextures.deviceId ? PlatformD3d9 : PlatformD3d8);
        }
        appendU32(nativeStruct, NewTextureFilterAddressing);
        nativeStruct += fixedName(name, NativeField::Name.width);
        nativeStruct += QByteArray(NativeField::MaskName.width, '\0');
        extension = makeChunk(ChunkId::Extension, stamp, {});
    } else {
        ByteCursor chunk(list.blocks.at(index).data);
        ByteCursor body(expectChunk(chunk, ChunkId::TextureNative));
        ByteCursor oldStruct(expectChunk(body, ChunkId::Struct));
        // Replacing keeps the bytes before the raster format: platform, filtering, name and mask
        // name. Here the name argument labels just the returned block.
        nativeStruct = oldStruct.take(NativeField::RasterFormat.offset);
        // Whatever follows the old Struct, such as plugin data, is carried over byte for byte.
        extension = body.take(body.remaining());
    }

    const bool d3d8 = std::uint8_t(nativeStruct[0]) == PlatformD3d8;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const int w = argb.width();
    const int h = argb.height();
    appendU32(nativeStruct, RasterC8888);
    // Alpha is declared whatever the image holds: as 1 here for Direct3D 8, as a flag bit further
    // down for Direct3D 9.
    appendU32(nativeStruct, d3d8 ? 1 : d3d9FormatByPixelFormat(RasterC8888)->code);
    appendU16(nativeStruct, std::uint16_t(w));
    appendU16(nativeStruct, std::uint16_t(h));
    nativeStruct.append(char(32));
    nativeStruct.append(char(1));
    nativeStruct.append(char(NativeRasterTypeTexture));
    nativeStruct.append(char(d3d8 ? 0 : D3d9FlagAlpha));
    // At most 4096 x 4096 x 4 = 67108864, which fits the 32-bit size field.
    appendU32(nativeStruct, std::uint32_t(w) * std::uint32_t(h) * 4);
    // ARGB32 words are stored little-endian: B, G, R, A in memory, as the native wants.
    nativeStruct.reserve(nativeStruct.size() + qsizetype(w) * h * 4);
    for (int y = 0; y < h; ++y)
        nativeStruct.append(reinterpret_cast<const char*>(argb.constScanLine(y)), qsizetype(w) * 4);

    AssetBlock block;
    block.name = name;
    block.data = makeChunk(ChunkId::TextureNative, stamp, makeChunk(ChunkId::Struct, stamp, nativeStruct) + extension);
    return block;
}
