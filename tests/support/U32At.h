#pragma once

// The little-endian u32 at a byte offset of a QByteArray or a PlainBytes; the caller keeps the
// four bytes in range. Plain C++, so the Windows thumbnail test builds it too.

#include "renderware/LittleEndian.h"

#include <cstddef>
#include <cstdint>

template <typename Bytes>
std::uint32_t u32At(const Bytes& bytes, std::size_t at)
{
    return loadU32(reinterpret_cast<const unsigned char*>(bytes.data()) + at);
}
