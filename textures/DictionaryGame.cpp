#include "textures/DictionaryGame.h"

#include "renderware/ChunkFraming.h"

namespace {

std::uint32_t u32At(const QByteArray& bytes, std::int64_t offset)
{
    ByteCursor cursor(bytes);
    cursor.skip(offset);
    return cursor.readU32();
}

std::uint8_t u8At(const QByteArray& bytes, std::int64_t offset)
{
    ByteCursor cursor(bytes);
    cursor.skip(offset);
    return cursor.readU8();
}

} // namespace

bool isSanAndreasDictionary(const BlockList& list)
{
    if (!list.isDictionary())
        return false;
    if (u32At(list.leading, 8) > vcVersionStamp || u8At(list.leading, 26) == 2)
        return true;
    for (const AssetBlock& block : list.blocks) {
        if (u8At(block.data, 24) == 9 || u32At(block.data, 8) > vcVersionStamp)
            return true;
    }
    return false;
}
