#pragma once

// A RenderWare chunk header: type, body size and version stamp, four bytes each. Plain C++, so
// that the thumbnail module, which is built without Qt, reads headers by the same offsets.

#include <cstdint>

inline constexpr std::int64_t ChunkHeaderBytes = 12;
inline constexpr std::int64_t ChunkTypeOffset = 0;
inline constexpr std::int64_t ChunkSizeOffset = 4;
inline constexpr std::int64_t ChunkStampOffset = 8;
