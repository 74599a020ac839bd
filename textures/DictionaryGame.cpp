#include "textures/DictionaryGame.h"

#include "renderware/ChunkFraming.h"
#include "textures/TextureNativeLayout.h"

namespace {

std::uint32_t stampOf(const QByteArray& chunk)
{
    ByteCursor cursor(chunk);
    cursor.skip(ChunkStampOffset);
    return cursor.readU32();
}

// The cursor at the body of the Struct child that opens a chunk. Only the chunk's first
// bytes need be there: a dictionary's leading bytes end before its natives.
ByteCursor structBodyOf(const QByteArray& chunk)
{
    ByteCursor cursor(chunk);
    cursor.skip(ChunkHeaderBytes);
    enterChunk(cursor, ChunkId::Struct);
    return cursor;
}

} // namespace

bool isSanAndreasDictionary(const BlockList& list)
{
    if (!list.isDictionary())
        return false;
    ByteCursor dictionary = structBodyOf(list.leading);
    dictionary.skip(DictionaryField::DeviceId.offset);
    // Only the device id's low byte marks the game.
    if (stampOf(list.leading) > vcVersionStamp || dictionary.readU8() == SanAndreasTextures.deviceId)
        return true;
    for (const AssetBlock& block : list.blocks) {
        if (structBodyOf(block.data).readU8() == SanAndreasTextures.platform ||
            stampOf(block.data) > vcVersionStamp)
            return true;
    }
    return false;
}
