// Opening an ANP3 package of 300 clips with 32 tracks each (the scale of the game's main
// character animations): splitPackage against the previous conversion and against a plain
// conversion doing the same work, each run alternately with it, and readClip over every clip,
// against reading the file's bytes from disk.
#include "Timing.h"
#include "animations/AnimationClip.h"
#include "archive/AssetFile.h"
#include "renderware/ByteWriter.h"
#include "renderware/LittleEndian.h"
#include "renderware/ChunkFraming.h"
#include "renderware/Require.h"
#include "archive/Package.h"
#include "support/IfpFixtures.h"

#include <QTemporaryDir>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

// The conversion as it was before objects were read in place, kept here only as the baseline:
// each object through the cursor's reads one field at a time, sections patched after their bodies.

constexpr float RotationScale = 0.000244140625f;    // 1/4096
constexpr float TranslationScale = 0.0009765625f;   // 1/1024
constexpr float TicksPerSecond = 60.0f;

float component(ByteCursor& cursor, bool compressed, float scale)
{
    return compressed ? float(cursor.readI16()) * scale : cursor.readFiniteFloat();
}

// Sections are written in place: the tag and a size patched once the body is there, so no
// object's bytes are copied through intermediate arrays.
qsizetype openSection(QByteArray& out, const char (&tag)[5])
{
    out.append(tag, 4);
    appendU32(out, 0);
    return out.size();
}

void closeSection(QByteArray& out, qsizetype bodyStart)
{
    const qsizetype size = out.size() - bodyStart;
    storeU32(out, bodyStart - 4, std::uint32_t(size));
    out.append((4 - size % 4) % 4, '\0');
}

// One object: its ANIM header and keys appended to out as an ANPK CPAN section.
void convertObject(ByteCursor& cursor, bool compressed, QByteArray& out)
{
    const QString name = cursor.readFixedString(24);
    const std::uint32_t frameType = cursor.readU32();
    const std::uint32_t frameCount = cursor.readU32();
    const QByteArray boneId = cursor.take(4);
    require(frameType >= 1 && frameType <= 4 && (frameType > 2) == compressed && frameCount <= 32767, InvalidAssetMessage);
    const bool hasTranslation = frameType == 2 || frameType == 4;
    const int keySize = hasTranslation ? 32 : 20;

    const qsizetype cpan = openSection(out, "CPAN");
    const qsizetype anim = openSection(out, "ANIM");
    out.append(fixedName(name, 28));
    appendU32(out, frameCount);
    appendU32(out, 0);
    appendU32(out, frameCount == 0 ? 0 : frameCount - 1);
    out.append(boneId);
    closeSection(out, anim);
    if (frameCount > 0) {
        const qsizetype keys = openSection(out, hasTranslation ? "KRT0" : "KR00");
        // The keys go into space made for all of them at once: byte-wise appends dominate
        // the time of opening large packages otherwise.
        out.resize(keys + qsizetype(frameCount) * keySize);
        char* key = out.data() + keys;
        for (std::uint32_t k = 0; k < frameCount; ++k, key += keySize) {
            const float x = component(cursor, compressed, RotationScale);
            const float y = component(cursor, compressed, RotationScale);
            const float z = component(cursor, compressed, RotationScale);
            const float w = component(cursor, compressed, RotationScale);
            const float lengthSquared = x * x + y * y + z * z + w * w;
            require(lengthSquared > 0.01f && lengthSquared < 4.0f, InvalidAssetMessage);
            const float s = std::sqrt(lengthSquared);
            const float time = compressed ? float(cursor.readU16()) / TicksPerSecond : cursor.readFiniteFloat();
            // ANPK stores the conjugate of the rotation ANP3 stores.
            float values[8] = {-x / s, -y / s, -z / s, w / s};
            int count = 4;
            if (hasTranslation) {
                for (int i = 0; i < 3; ++i)
                    values[count++] = component(cursor, compressed, TranslationScale);
            }
            values[count++] = time;
            static_assert(std::endian::native == std::endian::little); // floats are stored as they lie
            std::memcpy(key, values, std::size_t(count) * 4);
        }
        closeSection(out, keys);
    }
    closeSection(out, cpan);
}

BlockList previousReadAnp3(ByteCursor& cursor)
{
    BlockList list;
    list.name = cursor.readFixedString(24);
    const std::uint32_t animationCount = cursor.readU32();
    require(animationCount <= 8192, InvalidAssetMessage);

    for (std::uint32_t a = 0; a < animationCount; ++a) {
        AssetBlock block;
        block.name = cursor.readFixedString(24);
        const std::uint32_t objectCount = cursor.readU32();
        const std::uint32_t keyDataSize = cursor.readU32();
        const std::uint32_t compressed = cursor.readU32();
        require(objectCount <= 256 && compressed <= 1, QStringLiteral("Unsupported ANP3 layout"));

        // About what the converted clip takes; the declared key size is trusted no further
        // than the bytes that are there.
        block.data.reserve(qsizetype(16 + objectCount * 96 + std::min<std::int64_t>(keyDataSize, cursor.remaining()) * 2));
        const qsizetype info = openSection(block.data, "INFO");
        appendU32(block.data, objectCount);
        appendU32(block.data, 0);
        closeSection(block.data, info);
        const std::int64_t start = cursor.position;
        for (std::uint32_t o = 0; o < objectCount; ++o)
            convertObject(cursor, compressed == 1, block.data);
        // Objects delimit themselves by their frame counts. Editing tools leave the declared key
        // size stale when they add keys (real packages show it), so only a size promising more
        // bytes than the objects hold is refused: that means key data is missing.
        require(cursor.position - start >= std::int64_t(objectCount) * 36 + keyDataSize, InvalidAssetMessage);
        list.blocks.append(block);
    }
    require(cursor.atEnd(), InvalidAssetMessage);
    return list;
}

BlockList previousSplit(const QByteArray& bytes)
{
    ByteCursor file(bytes);
    file.skip(SectionTagBytes);
    ByteCursor body(file.take(file.readU32()));
    return previousReadAnp3(body);
}

// The same conversion written plainly: raw loads from the bytes, one
// length check per record instead of one per field, the output written in place.
struct PlainReader {
    const uchar* at;
    const uchar* end;
    void need(qsizetype n) const
    {
        if (end - at < n)
            throw std::runtime_error("Invalid or truncated asset");
    }
    QString name24()
    {
        const char* text = reinterpret_cast<const char*>(at);
        at += 24;
        return QString::fromLatin1(text, qsizetype(qstrnlen(text, 24)));
    }
    std::uint32_t u32()
    {
        const std::uint32_t v = loadU32(at);
        at += 4;
        return v;
    }
    float component(bool compressed, float scale)
    {
        if (compressed) {
            const auto v = std::int16_t(loadU16(at));
            at += 2;
            return float(v) * scale;
        }
        const float v = loadFloat(at);
        at += 4;
        if (!isUsableFloat(v))
            throw std::runtime_error("Invalid or truncated asset");
        return v;
    }
};

void plainObject(PlainReader& in, bool compressed, QByteArray& out)
{
    in.need(36);
    const QString name = in.name24();
    const std::uint32_t frameType = in.u32();
    const std::uint32_t frameCount = in.u32();
    const QByteArray boneId(reinterpret_cast<const char*>(in.at), 4);
    in.at += 4;
    require(frameType >= 1 && frameType <= 4 && (frameType > 2) == compressed && frameCount <= 32767, InvalidAssetMessage);
    const bool hasTranslation = frameType == 2 || frameType == 4;
    const int keySize = hasTranslation ? 32 : 20;
    const int storedKey = (compressed ? 2 : 4) * (hasTranslation ? 7 : 4) + (compressed ? 2 : 4);
    in.need(qsizetype(frameCount) * storedKey);

    const qsizetype cpan = openSection(out, "CPAN");
    const qsizetype anim = openSection(out, "ANIM");
    out.append(fixedName(name, 28));
    appendU32(out, frameCount);
    appendU32(out, 0);
    appendU32(out, frameCount == 0 ? 0 : frameCount - 1);
    out.append(boneId);
    closeSection(out, anim);
    if (frameCount > 0) {
        const qsizetype keys = openSection(out, hasTranslation ? "KRT0" : "KR00");
        out.resize(keys + qsizetype(frameCount) * keySize);
        char* key = out.data() + keys;
        for (std::uint32_t k = 0; k < frameCount; ++k, key += keySize) {
            const float x = in.component(compressed, RotationScale);
            const float y = in.component(compressed, RotationScale);
            const float z = in.component(compressed, RotationScale);
            const float w = in.component(compressed, RotationScale);
            const float lengthSquared = x * x + y * y + z * z + w * w;
            require(lengthSquared > 0.01f && lengthSquared < 4.0f, InvalidAssetMessage);
            const float s = std::sqrt(lengthSquared);
            float time;
            if (compressed) {
                time = float(loadU16(in.at)) / TicksPerSecond;
                in.at += 2;
            } else {
                time = in.component(false, 1);
            }
            float values[8] = {-x / s, -y / s, -z / s, w / s};
            int count = 4;
            if (hasTranslation)
                for (int i = 0; i < 3; ++i)
                    values[count++] = in.component(compressed, TranslationScale);
            values[count++] = time;
            std::memcpy(key, values, std::size_t(count) * 4);
        }
        closeSection(out, keys);
    }
    closeSection(out, cpan);
}

BlockList plainSplit(const QByteArray& bytes)
{
    PlainReader in{reinterpret_cast<const uchar*>(bytes.constData()), reinterpret_cast<const uchar*>(bytes.constData()) + bytes.size()};
    in.need(8);
    in.at += 4;
    const std::uint32_t size = in.u32();
    in.need(size);
    in.end = in.at + size;
    in.need(28);
    BlockList list;
    list.name = in.name24();
    const std::uint32_t animationCount = in.u32();
    require(animationCount <= 8192, InvalidAssetMessage);
    for (std::uint32_t a = 0; a < animationCount; ++a) {
        in.need(36);
        AssetBlock block;
        block.name = in.name24();
        const std::uint32_t objectCount = in.u32();
        const std::uint32_t keyDataSize = in.u32();
        const std::uint32_t compressed = in.u32();
        require(objectCount <= 256 && compressed <= 1, QStringLiteral("Unsupported ANP3 layout"));
        block.data.reserve(qsizetype(16 + objectCount * 96 + std::min<qsizetype>(keyDataSize, in.end - in.at) * 2));
        const qsizetype info = openSection(block.data, "INFO");
        appendU32(block.data, objectCount);
        appendU32(block.data, 0);
        closeSection(block.data, info);
        const uchar* start = in.at;
        for (std::uint32_t o = 0; o < objectCount; ++o)
            plainObject(in, compressed == 1, block.data);
        require(in.at - start >= qsizetype(objectCount) * 36 + qsizetype(keyDataSize), InvalidAssetMessage);
        list.blocks.append(block);
    }
    require(in.at == in.end, InvalidAssetMessage);
    return list;
}

constexpr int Clips = 300;
constexpr int Tracks = 32;
constexpr int KeysPerTrack = 30;
constexpr int Rounds = 30;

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
            object.frameType = t == 0 ? 4 : 3;
            for (int k = 0; k < KeysPerTrack; ++k) {
                const double angle = 0.05 * (k + t + c);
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
    const double readMs = medianMs([&] { bytes = readAssetFile(path); }, Rounds);
    BlockList previous, list;
    const auto [previousMs, splitMs] =
        interleavedMedianMs([&] { previous = previousSplit(bytes); }, [&] { list = splitPackage(bytes); }, Rounds);
    BlockList plain;
    const auto [plainMs, splitAgainMs] =
        interleavedMedianMs([&] { plain = plainSplit(bytes); }, [&] { list = splitPackage(bytes); }, Rounds);
    const auto same = [&](const BlockList& other) {
        bool equal = other.name == list.name && other.blocks.size() == list.blocks.size();
        for (qsizetype i = 0; equal && i < list.blocks.size(); ++i)
            equal = other.blocks[i].name == list.blocks[i].name && other.blocks[i].data == list.blocks[i].data;
        return equal;
    };
    const bool sameBytes = same(previous) && same(plain);
    qsizetype keys = 0;
    const double clipsMs = medianMs([&] {
        keys = 0;
        for (const AssetBlock& block : list.blocks)
            for (const AnimationTrack& track : readClip(block.data).tracks)
                keys += track.keys.size();
    }, Rounds);

    std::printf("ANP3 package: %lld bytes, %lld clips, %lld keys\n", static_cast<long long>(bytes.size()),
                static_cast<long long>(list.blocks.size()), static_cast<long long>(keys));
    // Per clip and per key as well: the page-cache read alone is no measure of the work.
    std::printf("read file bytes        %8.3f ms  (baseline)\n", readMs);
    std::printf("previous conversion    %8.3f ms  ratio %6.2fx  %7.1f us per clip  %6.1f ns per key\n", previousMs,
                previousMs / readMs, previousMs * 1e3 / double(list.blocks.size()), previousMs * 1e6 / double(keys));
    std::printf("splitPackage           %8.3f ms  ratio %6.2fx  %7.1f us per clip  %6.1f ns per key\n", splitMs,
                splitMs / readMs, splitMs * 1e3 / double(list.blocks.size()), splitMs * 1e6 / double(keys));
    std::printf("splitPackage against the previous conversion: %.2fx faster, %s bytes\n", previousMs / splitMs,
                sameBytes ? "the same" : "DIFFERENT");
    std::printf("splitPackage against a plain conversion of the same work (raw loads, one check per record, sections appended): "
                "%.2fx its time (plain %.3f ms, splitPackage %.3f ms), %s bytes\n",
                splitAgainMs / plainMs, plainMs, splitAgainMs, same(plain) ? "the same" : "DIFFERENT");
    std::printf("readClip, every clip   %8.3f ms  ratio %6.2fx  %7.1f us per clip  %6.1f ns per key\n", clipsMs,
                clipsMs / readMs, clipsMs * 1e3 / double(list.blocks.size()), clipsMs * 1e6 / double(keys));
    std::printf("both                   %8.3f ms  ratio %6.2fx\n", splitMs + clipsMs, (splitMs + clipsMs) / readMs);
    return sameBytes ? 0 : 1;
}
