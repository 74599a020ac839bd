#pragma once

// Library version stamps written in every chunk header, one per game. Plain C++ so that the
// thumbnail module, which is built without Qt, shares them.

#include <cstdint>

inline constexpr std::uint32_t vcVersionStamp = 0x1003FFFF;
inline constexpr std::uint32_t saVersionStamp = 0x1803FFFF;
