#pragma once

#include "renderware/BlockList.h"

#include <cstdint>

enum class TargetPlatform { ViceCity = 0, SanAndreas = 1 };

// Library version stamp written on every chunk made for the target.
constexpr std::uint32_t targetStamp(TargetPlatform t)
{
    return (std::uint32_t(t) << 27) | 0x1003FFFF;
}

// Rewrites how one native declares its layout for the target's platform; pixels stay as they are,
// plugins are dropped.
AssetBlock convertTextureNative(const AssetBlock& block, TargetPlatform target);

// Converts every texture of a dictionary; a failure names the texture in front of its message.
BlockList convertDictionary(const BlockList& list, TargetPlatform target);
