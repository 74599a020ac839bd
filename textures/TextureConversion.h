#pragma once

#include "renderware/BlockList.h"
#include "renderware/Progress.h"
#include "textures/TextureNativeLayout.h"

#include <cstdint>

enum class TargetPlatform { ViceCity = 0, SanAndreas = 1 };

// Stamp, platform and device id the target's game writes.
constexpr const GameTextureLayout& targetLayout(TargetPlatform t)
{
    return t == TargetPlatform::SanAndreas ? SanAndreasTextures : ViceCityTextures;
}

// Rewrites how one native declares its layout for the target's platform; pixels stay as they are,
// plugins are dropped.
AssetBlock convertTextureNative(const AssetBlock& block, TargetPlatform target);

// A dictionary without textures, framed and stamped as the target's game writes it.
BlockList emptyDictionary(TargetPlatform target);

// Converts every texture of a dictionary; a failure names the texture in front of its message.
// Reports the step "Converting textures" and may be cancelled between textures.
BlockList convertDictionary(const BlockList& list, TargetPlatform target, Progress& progress = noProgress());

inline const QString ConvertingTexturesStep = QStringLiteral("Converting textures");
