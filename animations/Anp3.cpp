#include "animations/Anp3.h"

#include "renderware/Require.h"
#include "renderware/ChunkFraming.h"
#include "renderware/ByteWriter.h"

#include <cmath>

namespace {

constexpr float RotationScale = 0.000244140625f;    // 1/4096
constexpr float TranslationScale = 0.0009765625f;   // 1/1024
constexpr float TicksPerSecond = 60.0f;

float component(ByteCursor& cursor, bool compressed, float scale)
{
    return compressed ? float(cursor.readI16()) * scale : cursor.readFiniteFloat();
}

// One object: its ANIM header and keys rewritten as an ANPK CPAN section.
QByteArray convertObject(ByteCursor& cursor, bool compressed)
{
    const QString name = cursor.readFixedString(24);
    const std::uint32_t frameType = cursor.readU32();
    const std::uint32_t frameCount = cursor.readU32();
    const QByteArray boneId = cursor.take(4);
    require(frameType >= 1 && frameType <= 4 && (frameType > 2) == compressed && frameCount <= 32767, InvalidAssetMessage);
    const bool hasTranslation = frameType == 2 || frameType == 4;

    QByteArray anim = fixedName(name, 28);
    appendU32(anim, frameCount);
    appendU32(anim, 0);
    appendU32(anim, frameCount == 0 ? 0 : frameCount - 1);
    anim.append(boneId);

    // Keys are assembled in a fixed buffer and appended whole: byte-wise appends dominate
    // the time of opening large packages otherwise.
    const int keySize = hasTranslation ? 32 : 20;
    QByteArray keys;
    keys.reserve(qsizetype(frameCount) * keySize);
    for (std::uint32_t k = 0; k < frameCount; ++k) {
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
        const qsizetype at = keys.size();
        keys.resize(at + keySize);
        for (int i = 0; i < count; ++i)
            storeFloat(keys, at + 4 * i, values[i]);
    }

    QByteArray cpan = makeSection("ANIM", anim);
    if (frameCount > 0)
        cpan.append(hasTranslation ? makeSection("KRT0", keys) : makeSection("KR00", keys));
    return makeSection("CPAN", cpan);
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

        QByteArray info;
        appendU32(info, objectCount);
        appendU32(info, 0);
        block.data = makeSection("INFO", info);
        const std::int64_t start = cursor.position;
        for (std::uint32_t o = 0; o < objectCount; ++o)
            block.data.append(convertObject(cursor, compressed == 1));
        // Objects delimit themselves by their frame counts. Editing tools leave the declared key
        // size stale when they add keys (real packages show it), so only a size promising more
        // bytes than the objects hold is refused: that means key data is missing.
        require(cursor.position - start >= std::int64_t(objectCount) * 36 + keyDataSize, InvalidAssetMessage);
        list.blocks.append(block);
    }
    require(cursor.atEnd(), InvalidAssetMessage);
    return list;
}
