// Opening an ANP3 package of 300 clips with 32 tracks each (the scale of the game's main
// character animations): splitPackage against a lean parser doing the same work (the same
// checks, the same records: names, converted clips and the stored records and name field),
// the two run alternately on the same bytes in the same thread and checked equal; and readClip
// over every clip; each also against reading the file's bytes from disk.
#include "Timing.h"
#include "animations/AnimationClip.h"
#include "animations/IfpLayout.h"
#include "archive/AssetFile.h"
#include "archive/Package.h"
#include "renderware/ByteCursor.h"
#include "renderware/ChunkFraming.h"
#include "renderware/LittleEndian.h"
#include "renderware/Require.h"
#include "support/IfpFixtures.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using namespace Anp3;

// A section header is the tag followed by a 32-bit body size.
constexpr std::uint32_t SectionHeaderBytes = SectionTagBytes + 4;
// CPAN, ANIM and key section headers and the ANIM body: what an object takes besides its keys.
constexpr std::uint32_t ObjectFrameBytes = 3 * SectionHeaderBytes + Anpk::AnimWithBoneIdBytes;

// The scan stops at NameBytes, so a name that fills its whole field and has no terminator is still
// read within bounds.
QString nameAt(const unsigned char* at)
{
    const char* text = reinterpret_cast<const char*>(at);
    return QString::fromLatin1(text, qsizetype(qstrnlen(text, NameBytes)));
}

// Writes a section header at out and returns the place where the body starts, so nested sections
// are written by chaining calls. The caller must have sized the buffer already. The tag array's
// fifth char is the literal's terminator and is not part of the tag.
unsigned char* section(unsigned char* out, const char (&tag)[5], std::uint32_t bodySize)
{
    std::memcpy(out, tag, SectionTagBytes);
    putU32(out + SectionTagBytes, bodySize);
    return out + SectionHeaderBytes;
}

// count keys from in to out, the packing and the translation known when compiled: the
// conjugate unit rotation, the translation, the time. False when a key is unusable.
template <bool Compressed, bool Translation>
bool leanKeys(const unsigned char* in, std::uint32_t count, unsigned char* out)
{
    constexpr int inBytes = keyBytes(Compressed, Translation);
    // Reads field i of a key: a packed field is a signed 16-bit integer times scale, an unpacked
    // one is a float taken as it is, with scale ignored.
    const auto field = [](const unsigned char* key, int i, float scale) {
        if constexpr (Compressed)
            return float(std::int16_t(loadU16(key + 2 * i))) * scale;
        else
            return loadFloat(key + 4 * i);
    };
    // Faults are gathered here instead of leaving the loop, so a bad key is still converted and
    // written. The caller must discard the output when the result is false.
    bool usable = true;
    for (std::uint32_t k = 0; k < count; ++k, in += inBytes) {
        // Packed fields are integers and cannot hold a NaN or an infinity, so this check is
        // compiled in for float keys alone.
        if constexpr (!Compressed)
            for (int i = 0; i < inBytes / 4; ++i)
                usable &= isUsableFloat(loadFloat(in + 4 * i));
        const float x = field(in, 0, RotationScale), y = field(in, 1, RotationScale);
        const float z = field(in, 2, RotationScale), w = field(in, 3, RotationScale);
        const float lengthSquared = x * x + y * y + z * z + w * w;
        // Both bounds are exclusive. The division below runs even for a length outside them, which
        // is why the flag has to be looked at before the output is used.
        usable &= lengthSquared > float(MinRotationLengthSquared) && lengthSquared < float(MaxRotationLengthSquared);
        const float s = std::sqrt(lengthSquared);
        // Negating x, y and z while keeping w gives the conjugate: a stored (0.6, 0, 0, 0.8) has
        // length 1 and comes out as (-0.6, 0, 0, 0.8).
        putFloat(out, -x / s);
        putFloat(out + 4, -y / s);
        putFloat(out + 8, -z / s);
        putFloat(out + 12, w / s);
        out += 16;
        if constexpr (Translation) {
            for (int i = 0; i < 3; ++i, out += 4)
                putFloat(out, field(in, TranslationField + i, TranslationScale));
        }
        // Packed time is read unsigned, unlike the other packed fields, and counts ticks. The
        // output puts the time last, after the translation if there is one.
        if constexpr (Compressed)
            putFloat(out, float(loadU16(in + 2 * TimeField)) / TicksPerSecond);
        else
            putFloat(out, loadFloat(in + 4 * TimeField));
        out += 4;
    }
    return usable;
}

// The fewest passes that give splitPackage's records: one over each animation, its object
// headers checked as they come and their keys converted straight into the clip, which is
// allocated once at the size the declared key bytes promise (exact for packages whose declared
// size is right); then the record's bytes copied as stored.
BlockList leanSplit(const QByteArray& bytes)
{
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.constData());
    // The header must be there before its size field is read; this also keeps the subtraction in
    // the next check from going below zero.
    require(bytes.size() >= SectionHeaderBytes, InvalidAssetMessage);
    const std::uint32_t bodySize = loadU32(at + SectionTagBytes);
    require(bodySize <= std::uint64_t(bytes.size()) - SectionHeaderBytes, InvalidAssetMessage);
    at += SectionHeaderBytes;
    // The end follows the declared body size, not the buffer, so bytes after the body are neither
    // parsed nor recorded.
    const unsigned char* const end = at + bodySize;
    require(end - at >= NameBytes + 4, InvalidAssetMessage);
    BlockList list;
    list.name = nameAt(at);
    list.storedName = QByteArray(reinterpret_cast<const char*>(at), NameBytes);
    const std::uint32_t animationCount = loadU32(at + NameBytes);
    require(animationCount <= MaxAnimations, InvalidAssetMessage);
    at += NameBytes + 4;
    // The count comes from the file, so the reservation is capped by how many animation headers
    // fit in the remaining bytes.
    list.blocks.reserve(qsizetype(std::min<std::int64_t>(animationCount, (end - at) / AnimationHeaderBytes)));
    for (std::uint32_t a = 0; a < animationCount; ++a) {
        require(end - at >= AnimationHeaderBytes, InvalidAssetMessage);
        // Kept so that the whole animation, header included, can be copied as stored once its end
        // is known.
        const unsigned char* const record = at;
        const std::uint32_t objectCount = loadU32(record + NameBytes);
        const std::uint32_t keyDataSize = loadU32(record + NameBytes + 4);
        const std::uint32_t compressed = loadU32(record + CompressedFlagOffset);
        require(objectCount <= MaxObjects && compressed <= 1, QStringLiteral("Unsupported ANP3 layout"));
        at += AnimationHeaderBytes;
        const unsigned char* const objects = at;

        AssetBlock block;
        block.name = nameAt(record);
        // Packed 16-bit fields become 32-bit floats, hence the factor of two. The declared size is
        // first capped by the bytes left in the body. This is an estimate for the reservation: if
        // it is too small, the resize in the object loop grows the buffer.
        const std::int64_t keyBytesOut = std::min<std::int64_t>(keyDataSize, end - at) * (compressed ? 2 : 1);
        block.data.reserve(qsizetype(SectionHeaderBytes + Anpk::ClipInfoBytes + objectCount * ObjectFrameBytes + keyBytesOut));
        block.data.resize(SectionHeaderBytes + Anpk::ClipInfoBytes);
        unsigned char* info = section(reinterpret_cast<unsigned char*>(block.data.data()), IfpTag::Info, Anpk::ClipInfoBytes);
        putU32(info, objectCount);
        putU32(info + 4, 0);
        bool usable = true;
        for (std::uint32_t o = 0; o < objectCount; ++o) {
            require(end - at >= ObjectHeaderBytes, InvalidAssetMessage);
            const unsigned char* const object = at;
            const std::uint32_t frameType = loadU32(object + FrameTypeOffset);
            const std::uint32_t frameCount = loadU32(object + FrameCountOffset);
            // The frame type must be known and its packing must agree with the animation's flag:
            // package() sets the flag to 1 and uses types 3 and 4. The comparisons rely on the
            // packed types being numbered after the unpacked ones.
            require(frameType >= RotationFrames && frameType <= PackedTranslationFrames
                        && (frameType >= PackedRotationFrames) == (compressed == 1) && frameCount <= MaxFrames,
                    InvalidAssetMessage);
            const bool translation = frameType == TranslationFrames || frameType == PackedTranslationFrames;
            const unsigned char* const keys = object + ObjectHeaderBytes;
            // The product is taken in 64 bits and checked before the read position moves past the
            // keys, so a large frame count can neither wrap nor lead beyond the body.
            require(std::uint64_t(end - keys) >= std::uint64_t(frameCount) * keyBytes(compressed, translation), InvalidAssetMessage);
            at = keys + frameCount * keyBytes(compressed, translation);

            const std::uint32_t outKey = translation ? Anpk::TranslationKeyBytes : Anpk::RotationKeyBytes;
            // leanKeys writes 32 bytes per key with a translation (16 + 12 + 4) and 20 without, so
            // 30 keys take 960 or 600 bytes after the section header. An object without keys gets
            // no key section at all.
            const std::uint32_t keySection = frameCount == 0 ? 0 : SectionHeaderBytes + frameCount * outKey;
            const std::uint32_t cpanBody = SectionHeaderBytes + Anpk::AnimWithBoneIdBytes + keySection;
            // An offset is kept rather than a pointer because the resize may move the buffer; out
            // is taken anew afterwards.
            const qsizetype start = block.data.size();
            block.data.resize(start + SectionHeaderBytes + cpanBody);
            unsigned char* out = reinterpret_cast<unsigned char*>(block.data.data()) + start;
            // The CPAN section encloses both the ANIM section and the key section, so its size has
            // to be known before either is written.
            out = section(out, IfpTag::Cpan, cpanBody);
            out = section(out, IfpTag::Anim, Anpk::AnimWithBoneIdBytes);
            // Only the bytes before the terminator are copied and the rest of the field is zeroed,
            // so leftovers behind a short name do not reach the record. The name must fit in
            // AnimNameBytes, as the subtraction is unsigned.
            const std::size_t nameLength = qstrnlen(reinterpret_cast<const char*>(object), NameBytes);
            std::memcpy(out, object, nameLength);
            std::memset(out + nameLength, 0, Anpk::AnimNameBytes - nameLength);
            out += Anpk::AnimNameBytes;
            putU32(out, frameCount);
            putU32(out + 4, 0);
            // The index of the last frame: 29 for 30 frames. Without the test, zero frames would
            // wrap to 4294967295.
            putU32(out + 8, frameCount == 0 ? 0 : frameCount - 1);
            std::memcpy(out + 12, object + BoneIdOffset, 4);
            out += 16;
            if (frameCount == 0)
                continue;
            out = section(out, translation ? IfpTag::Krt0 : IfpTag::Kr00, frameCount * outKey);
            // The layout is chosen once per object, so each of the four instantiations loops over
            // its keys without testing it again.
            usable &= compressed ? (translation ? leanKeys<true, true>(keys, frameCount, out) : leanKeys<true, false>(keys, frameCount, out))
                                 : (translation ? leanKeys<false, true>(keys, frameCount, out) : leanKeys<false, false>(keys, frameCount, out));
        }
        // One unusable key in any object of this animation rejects the whole package.
        require(usable, InvalidAssetMessage);
        // The objects must have taken at least their headers plus the declared key bytes. A
        // declared size that is too small passes; one that is too large is refused.
        require(at - objects >= std::int64_t(objectCount) * ObjectHeaderBytes + keyDataSize, InvalidAssetMessage);
        block.stored = QByteArray(reinterpret_cast<const char*>(record), at - record);
        list.blocks.append(std::move(block));
    }
    // The animations have to fill the declared body exactly.
    require(at == end, InvalidAssetMessage);
    return list;
}

// The block counts are compared first, so the loop can use one index for both lists; it stops at
// the first difference.
bool sameRecords(const BlockList& a, const BlockList& b)
{
    bool equal = a.name == b.name && a.storedName == b.storedName && a.leading == b.leading
                 && a.trailing == b.trailing && a.blocks.size() == b.blocks.size();
    for (qsizetype i = 0; equal && i < a.blocks.size(); ++i)
        equal = a.blocks[i].name == b.blocks[i].name && a.blocks[i].data == b.blocks[i].data
                && a.blocks[i].stored == b.blocks[i].stored;
    return equal;
}

constexpr int Clips = 300;
constexpr int Tracks = 32;
constexpr int KeysPerTrack = 30;
// An even count gives each running order 15 of the 30 timed rounds. The median is then the upper
// of the two middle values, index 15.
constexpr int Rounds = 30;

// Builds 300 x 32 x 30 = 288,000 packed keys by formula, so every run parses the same bytes.
QByteArray package()
{
    QList<Anp3Animation> animations;
    for (int c = 0; c < Clips; ++c) {
        Anp3Animation animation;
        animation.name = "clip" + QByteArray::number(c);
        animation.compressed = 1;
        for (int t = 0; t < Tracks; ++t) {
            Anp3Object object;
            object.name = "bone" + QByteArray::number(t);
            object.boneId = t;
            // The type must match the key layout chosen below: 4 goes with anp3Key4, which carries
            // a translation, and 3 with anp3Key3.
            object.frameType = t == 0 ? 4 : 3;
            for (int k = 0; k < KeysPerTrack; ++k) {
                const double angle = 0.05 * (k + t + c);
                // Sine and cosine of one angle, both times 4096, keep the rotation's length near
                // 4096 whatever the angle: angle 0 gives x = 0 and w = 4096.
                const auto x = std::int16_t(std::lround(4096 * std::sin(angle)));
                const auto w = std::int16_t(std::lround(4096 * std::cos(angle)));
                object.keys.append(t == 0 ? anp3Key4(x, 0, 0, w, std::uint16_t(2 * k), 0, std::int16_t(k), 1024)
                                          : anp3Key3(x, 0, 0, w, std::uint16_t(2 * k)));
            }
            animation.objects.append(object);
        }
        animations.append(animation);
    }
    return anp3File("ped", animations);
}

} // namespace

int main()
{
    QTemporaryDir dir(QStringLiteral("/tmp/klvn-bench-ifp-XXXXXX"));
    if (!dir.isValid())
        return 1;
    const QString path = dir.filePath(QStringLiteral("ped.ifp"));
    writeAssetFile(path, package());

    QByteArray bytes;
    // bytes keeps the result of the last read, and both parsers work on it.
    const double readMs = medianMs([&] { bytes = readAssetFile(path); }, Rounds);
    // Alternately, which goes first changing every round; each result replaces the last one of
    // its side, destroyed after the round, untimed.
    BlockList lean, list;
    std::vector<double> leanTimes, splitTimes;
    const auto timed = [](auto action) {
        const auto start = BenchClock::now();
        action();
        return secondsSince(start) * 1e3;
    };
    // Round -1 is the warm-up. Its remainder by 2 is -1, not 0, so it takes the else branch and
    // runs splitPackage first.
    for (int round = -1; round < Rounds; ++round) {
        BlockList lastLean = std::move(lean), last = std::move(list);
        double leanMs = 0, splitMs = 0;
        if (round % 2 == 0) {
            leanMs = timed([&] { lean = leanSplit(bytes); });
            splitMs = timed([&] { list = splitPackage(bytes); });
        } else {
            splitMs = timed([&] { list = splitPackage(bytes); });
            leanMs = timed([&] { lean = leanSplit(bytes); });
        }
        if (round >= 0) { // the first round warms the heap
            leanTimes.push_back(leanMs);
            splitTimes.push_back(splitMs);
        }
    }
    // Compares the results of the last round; the input is the same in all of them.
    const bool same = sameRecords(lean, list);
    const double leanMs = median(leanTimes), splitMs = median(splitTimes);
    const double leanMin = *std::min_element(leanTimes.begin(), leanTimes.end());
    const double splitMin = *std::min_element(splitTimes.begin(), splitTimes.end());
    qsizetype keys = 0;
    const double clipsMs = medianMs([&] {
        // medianMs runs the action 31 times, warm-up included. Without this reset the count would
        // end at 31 times the number of keys.
        keys = 0;
        for (const AssetBlock& block : list.blocks)
            for (const AnimationTrack& track : readClip(block.data).tracks)
                keys += track.keys.size();
    }, Rounds);

    std::printf("ANP3 package: %lld bytes, %lld clips, %lld keys\n", static_cast<long long>(bytes.size()),
                static_cast<long long>(list.blocks.size()), static_cast<long long>(keys));
    // Per clip and per key as well: the page-cache read alone is no measure of the work.
    std::printf("read file bytes        %8.3f ms  (baseline)\n", readMs);
    // Milliseconds times 1e3 are microseconds and times 1e6 nanoseconds: 2.88 ms would be 9.6 us
    // for each of 300 clips and 10 ns for each of 288,000 keys.
    std::printf("lean parser            %8.3f ms  ratio %6.2fx  %7.1f us per clip  %6.1f ns per key\n", leanMs,
                leanMs / readMs, leanMs * 1e3 / double(list.blocks.size()), leanMs * 1e6 / double(keys));
    std::printf("splitPackage           %8.3f ms  ratio %6.2fx  %7.1f us per clip  %6.1f ns per key\n", splitMs,
                splitMs / readMs, splitMs * 1e3 / double(list.blocks.size()), splitMs * 1e6 / double(keys));
    std::printf("splitPackage against the lean parser of the same work: %.2fx its time (min against min %.2fx), "
                "%s records\n",
                splitMs / leanMs, splitMin / leanMin, same ? "the same" : "DIFFERENT");
    std::printf("readClip, every clip   %8.3f ms  ratio %6.2fx  %7.1f us per clip  %6.1f ns per key\n", clipsMs,
                clipsMs / readMs, clipsMs * 1e3 / double(list.blocks.size()), clipsMs * 1e6 / double(keys));
    std::printf("both                   %8.3f ms  ratio %6.2fx\n", splitMs + clipsMs, (splitMs + clipsMs) / readMs);
    // Differing records make the run fail, since the times then do not stand for the same work.
    return same ? 0 : 1;
}
