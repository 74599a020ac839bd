/*
 * Frames an empty Vice City dictionary: header chunks go into the list's leading bytes, the
 * closing extension into its trailing bytes, and the blocks between them stay empty.
 */
#include "samples/DemoDictionary.h"

#include "renderware/ByteWriter.h"
#include "renderware/ChunkFraming.h"

namespace demo {

BlockList emptyViceCityDictionary()
{
    BlockList list;
    QByteArray dictionaryStruct;
    appendU16(dictionaryStruct, 0); // texture count, written from the blocks
    appendU16(dictionaryStruct, 0); // no device
    list.leading = makeChunk(ChunkId::TextureDictionary, vcVersionStamp, makeChunk(ChunkId::Struct, vcVersionStamp, dictionaryStruct));
    list.trailing = makeChunk(ChunkId::Extension, vcVersionStamp, {});
    return list;
}

} // namespace demo
