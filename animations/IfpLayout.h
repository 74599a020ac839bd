#pragma once

#include "animations/PackageNames.h"

#include <cstdint>

// Field sizes and limits of the two animation package layouts, shared by their readers and
// writers.

// Section tags: an ANPK package is built from tagged sections; an ANP3 package only starts
// with its tag.
namespace IfpTag {
inline constexpr char Anpk[] = "ANPK";
inline constexpr char Anp3[] = "ANP3";
inline constexpr char Info[] = "INFO";
inline constexpr char Name[] = "NAME";
inline constexpr char Dgan[] = "DGAN";
inline constexpr char Cpan[] = "CPAN";
inline constexpr char Anim[] = "ANIM";
inline constexpr char Kr00[] = "KR00";
inline constexpr char Krt0[] = "KRT0";
inline constexpr char Krts[] = "KRTS";
} // namespace IfpTag

namespace Anpk {
// Key sections: rotation and time; with translation; with translation and scale.
struct KeyLayout {
    const char (*tag)[5];
    int bytes;
};
inline constexpr KeyLayout KeyLayouts[] = {{&IfpTag::Kr00, 20}, {&IfpTag::Krt0, 32}, {&IfpTag::Krts, 44}};
inline constexpr int RotationKeyBytes = 20;    // KR00
inline constexpr int TranslationKeyBytes = 32; // KRT0
inline constexpr int ScaleBytes = 12;          // the scale a KRTS key holds before its time

inline constexpr std::uint32_t ClipInfoBytes = 8; // object count, a zero
inline constexpr std::uint32_t MaxObjects = 4096;
inline constexpr std::uint32_t MaxFrames = 1000000;

// ANIM body: name, frame count, a zero, the last frame index; then either the bone id, or, in
// the GTA III layout, the first child's and the next sibling's object index, which are no bone.
inline constexpr std::uint32_t AnimNameBytes = 28;
inline constexpr std::uint32_t AnimBaseBytes = AnimNameBytes + 3 * 4;
inline constexpr std::uint32_t AnimWithBoneIdBytes = AnimBaseBytes + 4;
} // namespace Anpk

namespace Anp3 {
inline constexpr std::int64_t NameBytes = Anp3NameBytes;
inline constexpr std::int64_t AnimationHeaderBytes = NameBytes + 3 * 4;      // name, objects, key bytes, flag
inline constexpr std::int64_t CompressedFlagOffset = NameBytes + 2 * 4;
inline constexpr std::int64_t ObjectHeaderBytes = NameBytes + 3 * 4;         // name, frame type, frames, bone id
inline constexpr int FrameTypeOffset = 24;
inline constexpr int FrameCountOffset = 28;
inline constexpr int BoneIdOffset = 32;

inline constexpr std::uint32_t MaxAnimations = 8192;
inline constexpr std::uint32_t MaxObjects = 256;
inline constexpr std::uint32_t MaxFrames = 32767;

// Frame types: float keys without and with translation, then the same packed in 16 bits.
inline constexpr std::uint32_t RotationFrames = 1;
inline constexpr std::uint32_t TranslationFrames = 2;
inline constexpr std::uint32_t PackedRotationFrames = 3;
inline constexpr std::uint32_t PackedTranslationFrames = 4;
inline constexpr int keyBytes(bool compressed, bool hasTranslation)
{
    return compressed ? (hasTranslation ? 16 : 10) : (hasTranslation ? 32 : 20);
}

// Packed keys: rotation, time and translation in these units.
inline constexpr float RotationScale = 0.000244140625f;  // 1/4096
inline constexpr float TranslationScale = 0.0009765625f; // 1/1024
inline constexpr float TicksPerSecond = 60.0f;
// Key fields by index, the same in both packings: rotation x, y, z, w, time, translation x, y, z.
inline constexpr int TimeField = 4;
inline constexpr int TranslationField = 5;
} // namespace Anp3

// A stored rotation is usable when its squared length lies strictly between these.
inline constexpr double MinRotationLengthSquared = 0.01;
inline constexpr double MaxRotationLengthSquared = 4.0;
