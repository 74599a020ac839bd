/*
 * Writes a package of ANPK clips as one ANP3 file. For each block it first tries the stored
 * record, which is converted again by the ANP3 reader and reused if the result equals the block's
 * data. Otherwise the clip is read back into keyframes and encoded anew, packed or as floats. Both
 * paths yield records of the same layout, so the two kinds can be mixed in one body.
 */
#include "animations/Anp3Writer.h"

#include "animations/AnimationClip.h"
#include "animations/Anp3.h"
#include "animations/IfpLayout.h"
#include "renderware/ByteCursor.h"
#include "renderware/ByteWriter.h"
#include "renderware/LittleEndian.h"
#include "renderware/Require.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using namespace Anp3;

constexpr int NameLongest = int(NameBytes) - 1; // a NUL after it
constexpr std::int64_t PackedMin = std::numeric_limits<std::int16_t>::min();
constexpr std::int64_t PackedMax = std::numeric_limits<std::int16_t>::max();
constexpr std::int64_t TicksMax = std::numeric_limits<std::uint16_t>::max();

QByteArray nameField(const QString& name)
{
    require(name.size() <= NameLongest,
            QStringLiteral("%1 is too long for an ANP3 name: at most %2 characters").arg(name).arg(NameLongest));
    return fixedName(name, int(NameBytes));
}

// The stored field while it still reads as name, so that bytes after its NUL stay.
QByteArray keptNameField(const QByteArray& stored, const QString& name)
{
    // A field of another length, such as an empty one, cannot be kept and is made anew from the
    // name.
    if (stored.size() == NameBytes) {
        ByteCursor field(stored);
        if (field.readFixedString(NameBytes) == name)
            return stored;
    }
    return nameField(name);
}

// A block's stored record when it still converts to exactly the block's clip and has the wanted
// packing; empty otherwise.
QByteArray unchangedRecord(const AssetBlock& block, Anp3Keys keys)
{
    const std::optional<bool> compressed = anp3Compressed(block);
    // AsRead accepts either packing; the other two choices turn down a record whose flag differs,
    // which makes the caller encode it again.
    if (!compressed || (keys != Anp3Keys::AsRead && *compressed != (keys == Anp3Keys::Compressed)))
        return {};
    ByteCursor cursor(block.stored);
    const AssetBlock read = readAnp3Animation(cursor);
    // block.data holds no clip name, so a rename alone passes this test and is dealt with below.
    if (read.data != block.data)
        return {};
    QByteArray record = block.stored;
    if (read.name != block.name)
        record.replace(0, qsizetype(NameBytes), nameField(block.name));
    return record;
}

// Nearest whole number of steps, halves away from zero: a translation of 1.5 gives 1536, a
// rotation part of -0.5 gives -2048.
std::int64_t steps(float value, float step) { return std::llround(double(value) / double(step)); }

// Time in sixtieths of a second, rounded the same way: 0.5 s gives 30.
std::int64_t ticks(float seconds) { return std::llround(double(seconds) * double(TicksPerSecond)); }

// Whether every key of the clip fits the packed ranges.
bool fitsPacked(const AnimationClip& clip)
{
    // Times may run from 0 to 65535 ticks (1092.25 s) and translations from -32 to just under 32.
    // Rotations need no test: parts of a unit rotation reach at most 4096 steps, far inside 16
    // bits.
    for (const AnimationTrack& track : clip.tracks) {
        for (const Keyframe& key : track.keys) {
            if (ticks(key.time) < 0 || ticks(key.time) > TicksMax)
                return false;
            for (int i = 0; track.hasTranslation && i < 3; ++i) {
                const std::int64_t t = steps(key.translation[i], TranslationScale);
                if (t < PackedMin || t > PackedMax)
                    return false;
            }
        }
    }
    return true;
}

// The value must already lie within PackedMin and PackedMax, since the casts would wrap it.
// Negative values are stored in two's complement: -1 becomes 0xFFFF.
void appendPacked(QByteArray& out, std::int64_t value) { appendU16(out, std::uint16_t(std::int16_t(value))); }

// The keys of one track, packed (rounded to nearest) or as floats.
QByteArray trackKeys(const QString& clipName, const AnimationTrack& track, bool compressed)
{
    const QString where = QStringLiteral("%1, %2: ").arg(clipName, track.name);
    QByteArray out;
    out.reserve(track.keys.size() * keyBytes(compressed, track.hasTranslation));
    for (const Keyframe& key : track.keys) {
        // ANP3 stores the rotation itself, not its conjugate.
        const float rotation[4] = {key.rotation.x(), key.rotation.y(), key.rotation.z(), key.rotation.scalar()};
        float lengthSquared = 0.0f;
        for (const float c : rotation) {
            if (compressed) {
                const std::int64_t packed = steps(c, RotationScale);
                appendPacked(out, packed);
                // The length is taken from the rounded value, as that is what the ANP3 reader will
                // check.
                const float stored = float(packed) * RotationScale;
                lengthSquared += stored * stored;
            } else {
                appendFloat(out, c);
                lengthSquared += c * c;
            }
        }
        // The clip reader keeps a lone all-zero rotation; the ANP3 reader refuses it.
        require(lengthSquared > float(MinRotationLengthSquared) && lengthSquared < float(MaxRotationLengthSquared),
                InvalidAssetMessage);
        // Time goes between rotation and translation, as TimeField and TranslationField have it,
        // whereas ANPK keys end with it.
        if (compressed) {
            require(ticks(key.time) >= 0 && ticks(key.time) <= TicksMax,
                    where + QStringLiteral("key time %1 s is outside packed ANP3 keys (0 to %2 s)")
                                .arg(key.time)
                                .arg(double(TicksMax) / TicksPerSecond));
            appendU16(out, std::uint16_t(ticks(key.time)));
        } else {
            appendFloat(out, key.time);
        }
        for (int i = 0; track.hasTranslation && i < 3; ++i) {
            if (compressed) {
                const std::int64_t packed = steps(key.translation[i], TranslationScale);
                require(packed >= PackedMin && packed <= PackedMax,
                        where + QStringLiteral("translation %1 is outside packed ANP3 keys (%2 to %3)")
                                    .arg(key.translation[i])
                                    .arg(double(PackedMin) * TranslationScale)
                                    .arg(double(PackedMax) * TranslationScale));
                appendPacked(out, packed);
            } else {
                appendFloat(out, key.translation[i]);
            }
        }
    }
    return out;
}

// A clip that has no record to keep, written from its keys.
QByteArray encodedRecord(const AssetBlock& block, Anp3Keys keys)
{
    const AnimationClip clip = readClip(block.data);
    require(std::uint64_t(clip.tracks.size()) <= MaxObjects, QStringLiteral("Unsupported ANP3 layout"));
    // Clips packed as the game's own are, unless a key is out of the packed range and the
    // caller left the choice open.
    const bool compressed = keys == Anp3Keys::Compressed || (keys == Anp3Keys::AsRead && fitsPacked(clip));

    // Gathered apart from the header, which comes first in the record but needs the total key
    // size.
    QByteArray objects;
    std::uint32_t keyDataSize = 0;
    for (const AnimationTrack& track : clip.tracks) {
        require(std::uint64_t(track.keys.size()) <= MaxFrames, InvalidAssetMessage);
        const std::uint32_t frameType = compressed ? (track.hasTranslation ? PackedTranslationFrames : PackedRotationFrames)
                                                   : (track.hasTranslation ? TranslationFrames : RotationFrames);
        objects.append(nameField(track.name));
        appendU32(objects, frameType);
        appendU32(objects, std::uint32_t(track.keys.size()));
        // A track without a bone id stores -1 as 0xFFFFFFFF, which reads back as -1.
        appendU32(objects, std::uint32_t(track.boneId));
        const QByteArray trackBytes = trackKeys(block.name, track, compressed);
        objects.append(trackBytes);
        // Cannot overflow: 256 objects of 32767 keys at 32 bytes come to 268427264.
        keyDataSize += std::uint32_t(trackBytes.size());
    }
    QByteArray record = nameField(block.name);
    // Counts the tracks readClip returned, not INFO's objects, as those without frames are left
    // out.
    appendU32(record, std::uint32_t(clip.tracks.size()));
    appendU32(record, keyDataSize);
    appendU32(record, compressed ? 1 : 0);
    record.append(objects);
    return record;
}

} // namespace

std::optional<bool> anp3Compressed(const AssetBlock& block)
{
    // Blocks with no record, or one too short to hold the flag, give no answer; this also keeps
    // the read below inside the array.
    if (block.stored.size() < AnimationHeaderBytes)
        return std::nullopt;
    return loadU32(reinterpret_cast<const unsigned char*>(block.stored.constData()) + CompressedFlagOffset) == 1;
}

QByteArray writeAnp3(const BlockList& package, Anp3Keys keys)
{
    require(!package.blocks.isEmpty(), QStringLiteral("An IFP needs at least one clip"));
    require(std::uint64_t(package.blocks.size()) <= MaxAnimations, InvalidAssetMessage);
    QByteArray body = keptNameField(package.storedName, package.name);
    appendU32(body, std::uint32_t(package.blocks.size()));
    for (const AssetBlock& block : package.blocks) {
        const QByteArray kept = unchangedRecord(block, keys);
        // An empty result can only mean that no record was kept, as a kept one has at least its
        // 36-byte header.
        body.append(kept.isEmpty() ? encodedRecord(block, keys) : kept);
    }
    QByteArray file(IfpTag::Anp3);
    // The size leaves out the tag and itself, 8 bytes in all.
    appendU32(file, std::uint32_t(body.size()));
    return file + body;
}
