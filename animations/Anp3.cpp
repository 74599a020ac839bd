#include "animations/Anp3.h"

#include "animations/IfpLayout.h"

#include "renderware/ByteCursor.h"
#include "renderware/ChunkFraming.h"
#include "renderware/LittleEndian.h"
#include "renderware/Require.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using namespace Anp3;

// ANPK layout.
constexpr std::uint32_t SectionHeaderBytes = SectionTagBytes + 4;
constexpr std::uint32_t AnimBodyBytes = Anpk::AnimWithBoneIdBytes;
// What each object takes besides its keys: CPAN, ANIM and key section headers and the ANIM body.
constexpr std::uint32_t ObjectFrameBytes = 3 * SectionHeaderBytes + AnimBodyBytes;

unsigned char* putSectionHeader(unsigned char* out, const char (&tag)[5], std::uint32_t bodySize)
{
    std::memcpy(out, tag, SectionTagBytes);
    putU32(out + SectionTagBytes, bodySize);
    return out + SectionHeaderBytes;
}

template <bool Compressed>
float field(const unsigned char* key, int index, float scale)
{
    if constexpr (Compressed)
        return float(std::int16_t(loadU16(key + 2 * index))) * scale;
    else
        return loadFloat(key + 4 * index);
}

// count keys of inKeyBytes each from in, written as KR00 or (with translation) KRT0 keys to out.
// False when a key is unusable: a float out of range, or a rotation far from unit length.
template <bool Compressed>
bool convertKeys(const unsigned char* in, std::uint32_t count, int inKeyBytes, bool hasTranslation, unsigned char* out)
{
    bool usable = true;
    for (std::uint32_t k = 0; k < count; ++k, in += inKeyBytes) {
        if constexpr (!Compressed) {
            for (int i = 0; i < inKeyBytes / 4; ++i)
                usable &= isUsableFloat(loadFloat(in + 4 * i));
        }
        const float x = field<Compressed>(in, 0, RotationScale);
        const float y = field<Compressed>(in, 1, RotationScale);
        const float z = field<Compressed>(in, 2, RotationScale);
        const float w = field<Compressed>(in, 3, RotationScale);
        const float lengthSquared = x * x + y * y + z * z + w * w;
        usable &= lengthSquared > float(MinRotationLengthSquared) && lengthSquared < float(MaxRotationLengthSquared);
        const float s = std::sqrt(lengthSquared);
        // ANPK stores the conjugate of the rotation ANP3 stores.
        putFloat(out, -x / s);
        putFloat(out + 4, -y / s);
        putFloat(out + 8, -z / s);
        putFloat(out + 12, w / s);
        out += 16;
        if (hasTranslation) {
            for (int i = 0; i < 3; ++i, out += 4)
                putFloat(out, field<Compressed>(in, TranslationField + i, TranslationScale));
        }
        if constexpr (Compressed)
            putFloat(out, float(loadU16(in + 2 * TimeField)) / TicksPerSecond);
        else
            putFloat(out, loadFloat(in + 4 * TimeField));
        out += 4;
    }
    return usable;
}

// One object, read once: its ANIM header and keys appended to out as an ANPK CPAN section.
void convertObject(ByteCursor& cursor, bool compressed, QByteArray& out)
{
    const unsigned char* header = cursor.consume(ObjectHeaderBytes);
    const std::uint32_t frameType = loadU32(header + FrameTypeOffset);
    const std::uint32_t frameCount = loadU32(header + FrameCountOffset);
    require(frameType >= RotationFrames && frameType <= PackedTranslationFrames
                && (frameType >= PackedRotationFrames) == compressed && frameCount <= MaxFrames,
            InvalidAssetMessage);
    const bool hasTranslation = frameType == TranslationFrames || frameType == PackedTranslationFrames;
    const int inKeyBytes = keyBytes(compressed, hasTranslation);
    const std::uint32_t outKeyBytes = hasTranslation ? Anpk::TranslationKeyBytes : Anpk::RotationKeyBytes;
    const unsigned char* keys = cursor.consume(std::int64_t(frameCount) * inKeyBytes);

    // Every size is known from the header and a multiple of 4, so no section needs padding.
    const std::uint32_t keySection = frameCount == 0 ? 0 : SectionHeaderBytes + frameCount * outKeyBytes;
    const std::uint32_t cpanBody = SectionHeaderBytes + AnimBodyBytes + keySection;
    const qsizetype start = out.size();
    out.resize(start + SectionHeaderBytes + cpanBody);
    unsigned char* o = reinterpret_cast<unsigned char*>(out.data()) + start;
    o = putSectionHeader(o, IfpTag::Cpan, cpanBody);
    o = putSectionHeader(o, IfpTag::Anim, AnimBodyBytes);
    // The name up to its NUL: bytes after it are not part of it.
    const auto* nul = static_cast<const unsigned char*>(std::memchr(header, 0, NameBytes));
    const std::size_t nameLength = nul ? std::size_t(nul - header) : std::size_t(NameBytes);
    std::memcpy(o, header, nameLength);
    std::memset(o + nameLength, 0, Anpk::AnimNameBytes - nameLength);
    o += Anpk::AnimNameBytes;
    putU32(o, frameCount);
    putU32(o + 4, 0);
    putU32(o + 8, frameCount == 0 ? 0 : frameCount - 1);
    std::memcpy(o + 12, header + BoneIdOffset, 4);
    o += 16;
    if (frameCount == 0)
        return;
    o = putSectionHeader(o, hasTranslation ? IfpTag::Krt0 : IfpTag::Kr00, frameCount * outKeyBytes);
    const bool usable = compressed ? convertKeys<true>(keys, frameCount, inKeyBytes, hasTranslation, o)
                                   : convertKeys<false>(keys, frameCount, inKeyBytes, hasTranslation, o);
    require(usable, InvalidAssetMessage);
}

} // namespace

AssetBlock readAnp3Animation(ByteCursor& cursor)
{
    const std::int64_t recordStart = cursor.position;
    AssetBlock block;
    block.name = cursor.readFixedString(NameBytes);
    const std::uint32_t objectCount = cursor.readU32();
    const std::uint32_t keyDataSize = cursor.readU32();
    const std::uint32_t compressed = cursor.readU32();
    require(objectCount <= MaxObjects && compressed <= 1, QStringLiteral("Unsupported ANP3 layout"));

    // Exact when the declared key size is (packed keys double in size); the declared size
    // is trusted no further than the bytes that are there.
    const std::int64_t keyBytes = std::min<std::int64_t>(keyDataSize, cursor.remaining()) * (compressed ? 2 : 1);
    block.data.reserve(qsizetype(SectionHeaderBytes + Anpk::ClipInfoBytes + objectCount * ObjectFrameBytes + keyBytes));
    block.data.resize(SectionHeaderBytes + Anpk::ClipInfoBytes);
    unsigned char* info = putSectionHeader(reinterpret_cast<unsigned char*>(block.data.data()), IfpTag::Info, Anpk::ClipInfoBytes);
    putU32(info, objectCount);
    putU32(info + 4, 0);

    const std::int64_t start = cursor.position;
    for (std::uint32_t o = 0; o < objectCount; ++o)
        convertObject(cursor, compressed == 1, block.data);
    // Objects delimit themselves by their frame counts. Editing tools leave the declared key
    // size stale when they add keys (real packages show it), so only a size promising more
    // bytes than the objects hold is refused: that means key data is missing.
    require(cursor.position - start >= std::int64_t(objectCount) * ObjectHeaderBytes + keyDataSize,
            InvalidAssetMessage);
    block.stored = QByteArray(cursor.data.constData() + recordStart, qsizetype(cursor.position - recordStart));
    return block;
}

BlockList readAnp3(ByteCursor& cursor)
{
    BlockList list;
    const std::int64_t nameAt = cursor.position;
    list.name = cursor.readFixedString(NameBytes);
    list.storedName = cursor.data.mid(qsizetype(nameAt), qsizetype(NameBytes));
    const std::uint32_t animationCount = cursor.readU32();
    require(animationCount <= MaxAnimations, InvalidAssetMessage);
    list.blocks.reserve(qsizetype(std::min<std::int64_t>(animationCount, cursor.remaining() / AnimationHeaderBytes)));
    for (std::uint32_t a = 0; a < animationCount; ++a)
        list.blocks.append(readAnp3Animation(cursor));
    require(cursor.atEnd(), InvalidAssetMessage);
    return list;
}
