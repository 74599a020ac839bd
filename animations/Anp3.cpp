#include "animations/Anp3.h"

#include "renderware/Require.h"
#include "renderware/ChunkFraming.h"
#include "renderware/ByteWriter.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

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

} // namespace

BlockList readAnp3(ByteCursor& cursor)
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
