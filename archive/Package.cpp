#include "archive/Package.h"

#include "animations/Anp3.h"
#include "animations/IfpLayout.h"
#include "renderware/ByteWriter.h"
#include "renderware/ChunkFraming.h"
#include "renderware/Require.h"
#include "textures/TextureNativeLayout.h"

namespace {

// The dictionary's Struct body: the texture count and the device id.
constexpr std::int64_t DictionaryStructBytes =
    std::int64_t(DictionaryField::DeviceId.offset + DictionaryField::DeviceId.width);
// Fields of a whole chunk as held in a block or in `leading`: its header, then the Struct
// child's header, then the Struct body.
constexpr std::int64_t StructBodyInChunk = 2 * ChunkHeaderBytes;
// A dictionary counts its textures in 16 bits; clip counts are held to the same bound.
constexpr qsizetype MaxBlocks = 65536;

QString latin1UpToNul(const QByteArray& bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return QString::fromLatin1(nul < 0 ? bytes : bytes.left(nul));
}

BlockList splitAnpk(const QByteArray& bytes)
{
    ByteCursor file(bytes);
    // Read in place: only the clips are copied out, into their blocks.
    ByteCursor body(sectionInPlace(file, IfpTag::Anpk));

    ByteCursor info(expectSection(body, IfpTag::Info));
    const std::uint32_t count = info.readU32();
    require(count < MaxBlocks, InvalidAssetMessage);
    BlockList list;
    list.name = latin1UpToNul(info.take(info.remaining()));

    for (std::uint32_t i = 0; i < count; ++i) {
        AssetBlock block;
        block.name = latin1UpToNul(expectSection(body, IfpTag::Name));
        block.data = expectSection(body, IfpTag::Dgan);
        list.blocks.append(block);
    }
    require(body.atEnd(), QStringLiteral("Unexpected data after IFP clips"));
    return list;
}

// Bytes after the declared body are ignored: packages cut from archives carry sector padding.
BlockList splitAnp3(const QByteArray& bytes)
{
    ByteCursor file(bytes);
    file.skip(SectionTagBytes);
    const std::uint32_t size = file.readU32();
    // Read in place, not copied: bytes outlives the cursor, and every clip is built anew.
    ByteCursor body(file.inPlace(size));
    return readAnp3(body);
}

BlockList splitDictionary(const QByteArray& bytes)
{
    // Every chunk is read in place: only the blocks and the bytes around them are copied out.
    ByteCursor file(bytes);
    ByteCursor body(chunkInPlace(file, ChunkId::TextureDictionary));
    ByteCursor dictionaryStruct(chunkInPlace(body, ChunkId::Struct));
    dictionaryStruct.need(DictionaryStructBytes);
    dictionaryStruct.skip(std::int64_t(DictionaryField::TextureCount.offset));
    const std::uint16_t count = dictionaryStruct.readU16();

    BlockList list;
    list.leading = bytes.left(ChunkHeaderBytes + body.position);
    for (int i = 0; i < count; ++i) {
        const std::int64_t start = body.position;
        ByteCursor nativeBody(chunkInPlace(body, ChunkId::TextureNative));
        ByteCursor nativeStruct(chunkInPlace(nativeBody, ChunkId::Struct));
        nativeStruct.skip(std::int64_t(NativeField::Platform.offset));
        const std::uint32_t platform = nativeStruct.readU32();
        require(platform == PlatformD3d8 || platform == PlatformD3d9,
                QStringLiteral("Only PC D3D8/9 textures supported"));
        nativeStruct.skip(std::int64_t(NativeField::Name.offset) - nativeStruct.position);
        AssetBlock block;
        block.name = nativeStruct.readFixedString(std::int64_t(NativeField::Name.width));
        nativeStruct.need(std::int64_t(NativeFixedBytes) - nativeStruct.position);
        // An owned copy, not a view: blocks outlive the bytes they were split from.
        block.data = QByteArray(body.data.constData() + start, qsizetype(body.position - start));
        list.blocks.append(block);
    }
    list.trailing = body.take(body.remaining());
    return list;
}

QByteArray serialiseDictionary(const BlockList& list)
{
    QByteArray out = list.leading;
    storeU16(out, StructBodyInChunk + std::int64_t(DictionaryField::TextureCount.offset),
             std::uint16_t(list.blocks.size() & 0xFFFF));
    for (const AssetBlock& block : list.blocks)
        out.append(block.data);
    out.append(list.trailing);
    storeU32(out, ChunkSizeOffset, std::uint32_t(out.size() - ChunkHeaderBytes));
    return out;
}

QByteArray serialiseAnpk(const BlockList& list)
{
    require(!list.blocks.isEmpty(), QStringLiteral("An IFP needs at least one clip"));
    QByteArray info;
    appendU32(info, std::uint32_t(list.blocks.size()));
    info.append(list.name.toLatin1());
    info.append('\0');
    QByteArray body = makeSection(IfpTag::Info, info);
    for (const AssetBlock& block : list.blocks) {
        body.append(makeSection(IfpTag::Name, block.name.toLatin1() + QByteArray(1, '\0')));
        body.append(makeSection(IfpTag::Dgan, block.data));
    }
    return makeSection(IfpTag::Anpk, body);
}

} // namespace

BlockList splitPackage(const QByteArray& bytes)
{
    if (bytes.startsWith(IfpTag::Anp3))
        return splitAnp3(bytes);
    if (bytes.startsWith(IfpTag::Anpk))
        return splitAnpk(bytes);
    return splitDictionary(bytes);
}

QByteArray serialisePackage(const BlockList& list)
{
    require(list.blocks.size() < MaxBlocks, QStringLiteral("Too many entries"));
    return list.isDictionary() ? serialiseDictionary(list) : serialiseAnpk(list);
}

void renameBlock(BlockList& list, int index, const QString& name)
{
    AssetBlock& block = list.blocks[index];
    block.name = name;
    if (list.isDictionary())
        block.data.replace(StructBodyInChunk + qsizetype(NativeField::Name.offset), qsizetype(NativeField::Name.width),
                           fixedName(name, int(NativeField::Name.width)));
}
