/*
 * Checks how a split texture dictionary is judged to be San Andreas's or not. The first test
 * builds dictionaries from natives, a device id and a library stamp, sends them through
 * splitPackage and compares the verdict; one newer stamp, device id 2 or one platform 9 native is
 * enough for true. The second test gives a hand-made list that holds no texture natives.
 */
#include "archive/Package.h"
#include "support/TxdFixtures.h"
#include "textures/DictionaryGame.h"

#include <gtest/gtest.h>

namespace {

QByteArray native(std::uint32_t platform, std::uint32_t stamp)
{
    NativeFields f;
    f.platform = platform;
    f.stamp = stamp;
    return textureNativeChunk(f);
}

struct GameCase {
    const char* what;
    std::uint32_t dictionaryStamp;
    std::uint16_t deviceId;
    QList<QByteArray> natives;
    bool sanAndreas;
};

} // namespace

TEST(IsSanAndreasDictionary, DecidesFromDictionaryThenNatives)
{
    const GameCase cases[] = {
        {"plain Vice City", 0x1003FFFF, 0, {native(8, 0x1003FFFF), native(8, 0x1003FFFF)}, false},
        {"newer dictionary stamp", 0x1803FFFF, 0, {native(8, 0x1003FFFF)}, true},
        {"device id 2", 0x1003FFFF, 2, {native(8, 0x1003FFFF)}, true},
        {"device id 1 is not San Andreas", 0x1003FFFF, 1, {native(8, 0x1003FFFF)}, false},
        {"a later native of platform 9", 0x1003FFFF, 0, {native(8, 0x1003FFFF), native(9, 0x1003FFFF)}, true},
        {"a platform 8 native with a newer stamp", 0x1003FFFF, 0, {native(8, 0x1803FFFF)}, true},
        {"old library, old natives", 0x0C02FFFF, 0, {native(8, 0x1003FFFF)}, false},
        {"empty Vice City", 0x1003FFFF, 0, {}, false},
        {"empty with device id 2", 0x1003FFFF, 2, {}, true},
    };
    for (const GameCase& c : cases) {
        const BlockList list = splitPackage(dictionaryChunk(c.natives, c.deviceId, c.dictionaryStamp));
        EXPECT_EQ(isSanAndreasDictionary(list), c.sanAndreas) << c.what;
    }
}

TEST(IsSanAndreasDictionary, AnimationPackageIsNot)
{
    // Each byte of the clip is 9, so its byte 24, which holds 9 in a San Andreas native, does too;
    // that must not tip the verdict.
    BlockList ifp;
    ifp.name = "anim";
    ifp.blocks.append({"clip", QByteArray(64, '\x09')});
    EXPECT_FALSE(isSanAndreasDictionary(ifp));
}
