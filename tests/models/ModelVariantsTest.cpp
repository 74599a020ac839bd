/*
 * Checks reading a file of several clumps laid end to end, optionally behind a UV animation
 * dictionary. Files are built by joining fixture bytes, and the first frame's name tells the
 * variants apart after reading. The cases separate bytes that merely end the list from those that
 * fail the whole read, and the last test writes the parsed file back to compare bytes.
 */
#include "models/ModelVariants.h"

#include "support/ByteBuilder.h"
#include "support/DffFixtures.h"
#include "support/ErrorMessage.h"

#include <gtest/gtest.h>

namespace {

QByteArray namedClump(const QByteArray& name)
{
    DffClump clump = dffStaticClump();
    clump.frames[0].name = name;
    return dffClump(clump);
}

QList<QString> firstNames(const QList<Model>& variants)
{
    QList<QString> names;
    for (const Model& model : variants)
        names.append(model.frames[0].name);
    return names;
}

TEST(ReadModelVariants, ClumpsEndToEnd)
{
    EXPECT_EQ(firstNames(readModelVariants(namedClump("car"))), QList<QString>{"car"});
    const QByteArray two = namedClump("car") + namedClump("car_lod");
    EXPECT_EQ(firstNames(readModelVariants(two)), (QList<QString>{"car", "car_lod"}));
    EXPECT_EQ(firstNames(readModelVariants(dffUvAnimationDictionary() + two)), (QList<QString>{"car", "car_lod"}));
}

TEST(ReadModelVariants, WhatEndsTheList)
{
    const QByteArray two = namedClump("a") + namedClump("b");
    // A RenderWare chunk header takes 12 bytes, so 11 cannot hold one; the 40 bytes in the next
    // case can, but do not begin a clump. Both tails leave the two clumps readable.
    EXPECT_EQ(readModelVariants(two + QByteArray(11, '\x10')).size(), 2);
    EXPECT_EQ(readModelVariants(two + QByteArray(40, '\x11')).size(), 2);
    // A dictionary before a later clump ends the list there.
    EXPECT_EQ(readModelVariants(namedClump("a") + dffUvAnimationDictionary() + namedClump("b")).size(), 1);
    // Eleven bytes that begin like a clump are too short to be one.
    EXPECT_EQ(readModelVariants(namedClump("a") + namedClump("b").left(11)).size(), 1);
}

TEST(ReadModelVariants, LaterClumpFailuresFailTheWholeRead)
{
    const QByteArray first = namedClump("a");
    // Twenty bytes hold a complete clump header, so the second clump counts as begun and its
    // cut-off body is an error, unlike an 11-byte tail.
    EXPECT_EQ(messageOf([&] { readModelVariants(first + namedClump("b").left(20)); }), "Invalid or truncated asset");
    DffClump broken = dffStaticClump();
    broken.frames[0].parent = 0;
    EXPECT_EQ(messageOf([&] { readModelVariants(first + dffClump(broken)); }), "Invalid or truncated asset");
    DffClump unbound = dffBoneChainClump(true);
    unbound.frames[1].hierarchy[0].id = 9;
    EXPECT_EQ(messageOf([&] { readModelVariants(first + dffClump(unbound)); }), "Missing HAnim bone");
    // At least one clump is required: a dictionary alone fails, and so do filler bytes that would
    // only end the list after a clump.
    EXPECT_EQ(messageOf([&] { readModelVariants(dffUvAnimationDictionary()); }), "Invalid or truncated asset");
    EXPECT_EQ(messageOf([&] { readModelVariants(QByteArray(16, '\x10')); }), "Unexpected RenderWare chunk");
}

TEST(ReadModelVariants, SixtyFourAtMost)
{
    QByteArray file;
    for (int i = 0; i < 64; ++i)
        file += namedClump(QByteArray::number(i));
    const QList<Model> variants = readModelVariants(file);
    ASSERT_EQ(variants.size(), 64);
    EXPECT_EQ(variants[63].frames[0].name, "63");
    // A 65th clump fails the read instead of being dropped.
    EXPECT_EQ(messageOf([&] { readModelVariants(file + namedClump("64")); }), "Too many DFF variants");
}

TEST(ReadModelVariants, ClumpsAfterADictionaryWriteBackAsTheWholeFile)
{
    for (bool dictionary : {false, true}) {
        SCOPED_TRACE(dictionary);
        DffClump padded = dffStaticClump();
        padded.afterAtomics = QByteArray(5000, '\0'); // so the second clump starts far in
        const QByteArray front = (dictionary ? dffUvAnimationDictionary() : QByteArray()) + dffClump(padded);
        const QByteArray second = dffClump(dffBoneChainClump(false));
        const QByteArray file = front + second + QByteArray(11, '\x7f');

        const ModelFile read = readModelFile(file);
        ASSERT_EQ(read.clumps.size(), 2);
        EXPECT_EQ(read.uvAnimations.has_value(), dictionary);
        EXPECT_EQ(read.trailing, QByteArray(11, '\x7f'));
        const SkinVertex& half = read.clumps[1].geometries[0].skinVertices[1];
        // The two bone indices must be 0 and 1, and the sum accepts them in either order.
        EXPECT_EQ(half.bones[0] + half.bones[1], 1);
        EXPECT_EQ(half.weights[0], 0.5f);
        EXPECT_EQ(writeModel(read.clumps[1]), second);
        EXPECT_EQ(writeModelFile(read), file);
    }
}

} // namespace
