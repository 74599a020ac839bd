#include "thumbnails/FirstTexture.h"

#include "renderware/ChunkHeaderLayout.h"
#include "renderware/ChunkId.h"
#include "renderware/LittleEndian.h"
#include "textures/TextureNativeLayout.h"

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace {

constexpr std::uint32_t DictionaryStructBytes = 4;

// The head of a dictionary whose first child is a texture native: the dictionary's header, its
// Struct chunk, then the native's header and its Struct's header, which the struct body follows.
constexpr std::size_t DictionaryAt = 0;
constexpr std::size_t DictionaryStructAt = DictionaryAt + ChunkHeaderBytes;
constexpr std::size_t DictionaryStructBodyAt = DictionaryStructAt + ChunkHeaderBytes;
constexpr std::size_t NativeAt = DictionaryStructBodyAt + DictionaryStructBytes;
constexpr std::size_t NativeStructAt = NativeAt + ChunkHeaderBytes;
constexpr std::size_t HeadBytes = NativeStructAt + ChunkHeaderBytes;
static_assert(HeadBytes == 52);

// The fixed part and level 0's size at least; 96 MiB at most, so a corrupt size never costs
// more than that.
constexpr std::uint32_t MinNativeStructBytes = NativeFixedBytes + 4;
constexpr std::uint32_t MaxNativeStructBytes = 0x6000000;

[[noreturn]] void incomplete()
{
    throw std::runtime_error("Incomplete raster");
}

// Reads exactly size bytes in one call.
void readExactly(IStream* stream, void* into, ULONG size)
{
    ULONG got = 0;
    if (FAILED(stream->Read(into, size, &got)) || got != size)
        incomplete();
}

} // namespace

DecodedRaster readFirstTexture(IStream* stream)
{
    // The stream's length first: no buffer is ever made for more than the stream holds.
    LARGE_INTEGER start;
    start.QuadPart = 0;
    ULARGE_INTEGER length;
    length.QuadPart = 0;
    if (FAILED(stream->Seek(start, STREAM_SEEK_END, &length)) || FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)))
        incomplete();

    std::uint8_t head[HeadBytes];
    readExactly(stream, head, HeadBytes);
    const std::uint64_t dictionarySize = loadU32(head + DictionaryAt + ChunkSizeOffset);
    const std::uint64_t nativeSize = loadU32(head + NativeAt + ChunkSizeOffset);
    const std::uint32_t structSize = loadU32(head + NativeStructAt + ChunkSizeOffset);
    // Sizes are compared in 64 bits, so a size near 4 GiB cannot wrap past a check.
    if (loadU32(head + DictionaryAt + ChunkTypeOffset) != chunkType(ChunkId::TextureDictionary) ||
        dictionarySize < nativeSize + ChunkHeaderBytes + DictionaryStructBytes + ChunkHeaderBytes ||
        loadU32(head + DictionaryStructAt + ChunkTypeOffset) != chunkType(ChunkId::Struct) ||
        loadU32(head + DictionaryStructAt + ChunkSizeOffset) != DictionaryStructBytes ||
        loadU16(head + DictionaryStructBodyAt + DictionaryField::TextureCount.offset) == 0 ||
        loadU32(head + NativeAt + ChunkTypeOffset) != chunkType(ChunkId::TextureNative) ||
        nativeSize < std::uint64_t(structSize) + ChunkHeaderBytes ||
        loadU32(head + NativeStructAt + ChunkTypeOffset) != chunkType(ChunkId::Struct) ||
        structSize < MinNativeStructBytes || structSize > MaxNativeStructBytes ||
        HeadBytes + std::uint64_t(structSize) > length.QuadPart)
        incomplete();

    // Not zero-filled: every byte is about to be read.
    const std::unique_ptr<std::uint8_t[]> body(new std::uint8_t[structSize]);
    readExactly(stream, body.get(), structSize);
    return decodeRaster(body.get(), structSize);
}
