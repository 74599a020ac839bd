/*
 * Checks the bounds and framing rules of RenderWare reading from the bottom up: single values
 * through ByteCursor, then chunks and padded sections, then the writers and version stamps that
 * share those layouts. Input is assembled with ByteBuilder or written as raw bytes, and messageOf
 * turns a thrown error into its text, or "<no error>" when nothing is thrown. Many cases pair a
 * buffer that just suffices with one that falls short, which pins each limit from both sides.
 */
#include "support/ErrorMessage.h"
#include "renderware/ChunkFraming.h"

#include "support/ByteBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

namespace {

const std::string Truncated = "Invalid or truncated asset";

TEST(ByteCursor, ReadsLittleEndianAtAnyAlignment)
{
    // The leading single byte puts the u16 at offset 1, the u32 at 3 and the float at 7, so none
    // of them is aligned to its size.
    const QByteArray bytes = ByteBuilder().u8(0xAB).u16(0x1234).u32(0xDEADBEEF).f32(-2.5f).build();
    ByteCursor c(bytes);
    EXPECT_EQ(c.readU8(), 0xAB);
    EXPECT_EQ(c.readU16(), 0x1234);
    EXPECT_EQ(c.readU32(), 0xDEADBEEFu);
    EXPECT_EQ(c.readFloat(), -2.5f);
    EXPECT_TRUE(c.atEnd());
    // Reading never copies the caller's bytes (a texture body can be megabytes).
    EXPECT_TRUE(c.data.isSharedWith(bytes));
}

TEST(ByteCursor, EveryReadNeedsItsBytes)
{
    // In each row available is one less than needed. The short cursor must throw and the exact one
    // must be used up, so a bounds check that is off by one fails on one side or the other.
    struct Case {
        const char* name;
        int available;
        std::function<void(ByteCursor&)> read;
        int needed;
    };
    const Case cases[] = {
        {"u8", 0, [](ByteCursor& c) { c.readU8(); }, 1},
        {"u16", 1, [](ByteCursor& c) { c.readU16(); }, 2},
        {"u32", 3, [](ByteCursor& c) { c.readU32(); }, 4},
        {"float", 3, [](ByteCursor& c) { c.readFloat(); }, 4},
        {"take", 4, [](ByteCursor& c) { c.take(5); }, 5},
        {"in place", 4, [](ByteCursor& c) { c.inPlace(5); }, 5},
        {"skip", 4, [](ByteCursor& c) { c.skip(5); }, 5},
        {"string", 31, [](ByteCursor& c) { c.readFixedString(32); }, 32},
    };
    for (const Case& tc : cases) {
        ByteCursor shortCursor(QByteArray(tc.available, 'x'));
        EXPECT_EQ(messageOf([&] { tc.read(shortCursor); }), Truncated) << tc.name;
        ByteCursor exact(QByteArray(tc.needed, 'x'));
        EXPECT_EQ(messageOf([&] { tc.read(exact); }), "<no error>") << tc.name;
        EXPECT_TRUE(exact.atEnd()) << tc.name;
    }
    ByteCursor c(QByteArray(4, 'x'));
    // A check that merely compares position plus count with the size would let -1 pass, and a skip
    // would then move backwards.
    EXPECT_EQ(messageOf([&] { c.take(-1); }), Truncated);
    EXPECT_EQ(messageOf([&] { c.skip(-1); }), Truncated);
}

TEST(ByteCursor, InPlaceReadsTheParentsBytesButTakeCopiesThem)
{
    QByteArray source = ByteBuilder().u32(7).ascii("abcd").u32(9).build();
    ByteCursor parent(source);
    parent.skip(4);
    // The child covers bytes 4 to 8 of the source and the parent moves past them at once, whether
    // or not the child is read.
    ByteCursor child = parent.inPlace(4);
    EXPECT_EQ(parent.position, 8);
    EXPECT_EQ(child.data, QByteArray("abcd"));
    const QByteArray whole = child.take(4);
    // The parent still has four bytes after this range, but the child ends at its own limit.
    EXPECT_EQ(messageOf([&] { child.readU8(); }), Truncated);

    // Overwritten in place, the buffer shows through the view but not through what was taken,
    // even when that was the view's whole range.
    parent = ByteCursor(QByteArray());
    // The parent had to release its share first: fill detaches a shared QByteArray, and the new
    // letters would then go to a fresh buffer the child does not look at. The child does not own
    // its bytes, so source must outlive it.
    source.fill('z');
    EXPECT_EQ(child.data, QByteArray("zzzz"));
    EXPECT_EQ(whole, QByteArray("abcd"));
}

TEST(ByteCursor, FiniteFloatLimits)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The limit is exclusive: 9.99e9 passes and 1e10 does not, with either sign. NaN needs its own
    // row because it compares false with everything, so a test for "too large" alone would accept
    // it.
    const struct {
        float value;
        bool accepted;
    } cases[] = {{9.99e9f, true}, {-9.99e9f, true}, {0.0f, true},          {1e10f, false},
                 {-1e10f, false}, {inf, false},     {-inf, false},         {std::nanf(""), false}};
    for (const auto& tc : cases) {
        ByteCursor c(ByteBuilder().f32(tc.value).build());
        // A rejected value gives the same message as missing bytes, although all four are present.
        EXPECT_EQ(messageOf([&] { c.readFiniteFloat(); }), tc.accepted ? "<no error>" : Truncated) << tc.value;
    }
}

TEST(ByteCursor, FixedStringStopsAtNulAndReadsLatin1)
{
    // No NUL in the field: all 32 characters belong to the text and nothing beyond them is looked
    // at.
    ByteCursor full(QByteArray(32, 'a'));
    EXPECT_EQ(full.readFixedString(32), QString(32, 'a'));
    // The text ends at the NUL after three characters, yet the cursor moves over the full eight.
    // Otherwise the next field would start inside the leftover "xyz".
    ByteCursor cut(QByteArray("abc\0xyz\xE9", 8));
    EXPECT_EQ(cut.readFixedString(8), "abc");
    EXPECT_TRUE(cut.atEnd());
    // 0xE9 is é in Latin-1 but an incomplete sequence in UTF-8, so a UTF-8 decoder would not give
    // this result.
    ByteCursor latin(QByteArray("caf\xE9", 4));
    EXPECT_EQ(latin.readFixedString(4), QString::fromUtf8("café"));
}

TEST(Chunk, BodyMustFitExactly)
{
    const QByteArray body = "12345678";
    ByteCursor exact(ByteBuilder().chunk(0x16, vcVersionStamp, body).build());
    const Chunk chunk = readChunk(exact);
    EXPECT_EQ(chunk.header.type, 0x16u);
    EXPECT_EQ(chunk.header.size, 8u);
    EXPECT_EQ(chunk.header.stamp, vcVersionStamp);
    EXPECT_EQ(chunk.body, body);
    EXPECT_TRUE(exact.atEnd());

    // The header claims nine bytes and eight follow, so the size must be checked against what is
    // left before the body is taken.
    ByteCursor overlong(ByteBuilder().u32(0x16).u32(9).u32(0).bytes(body).build());
    EXPECT_EQ(messageOf([&] { readChunk(overlong); }), Truncated);
}

TEST(Chunk, ExpectChunkTellsWrongTypeFromTruncation)
{
    // The type is judged as soon as its four bytes are read: 0x15 alone is reported as the wrong
    // type, while 0x16 alone gets past that check and fails on the missing size.
    const struct {
        const char* name;
        QByteArray bytes;
        std::string message;
    } cases[] = {
        {"three bytes", QByteArray("\x16\0\0", 3), Truncated},
        {"wrong type, rest missing", ByteBuilder().u32(0x15).build(), "Unexpected RenderWare chunk"},
        {"cut after type", ByteBuilder().u32(0x16).build(), Truncated},
        {"cut after size", ByteBuilder().u32(0x16).u32(0).build(), Truncated},
        {"stamp cut", ByteBuilder().u32(0x16).u32(0).u16(0).build(), Truncated},
        {"empty body", ByteBuilder().u32(0x16).u32(0).u32(0).build(), "<no error>"},
    };
    for (const auto& tc : cases) {
        ByteCursor c(tc.bytes);
        EXPECT_EQ(messageOf([&] { expectChunk(c, ChunkId::TextureDictionary); }), tc.message) << tc.name;
        // A new cursor, since the first call has already moved the other one. Copying and reading
        // in place must report the same error.
        ByteCursor inPlace(tc.bytes);
        EXPECT_EQ(messageOf([&] { chunkInPlace(inPlace, ChunkId::TextureDictionary); }), tc.message) << tc.name;
    }
}

TEST(Chunk, ChildReadsCannotRunIntoTheParent)
{
    // The body copy ends where the chunk ends; the following bytes stay out of reach.
    ByteCursor parent(ByteBuilder().chunk(1, 0, "ab").u32(0xFFFFFFFF).build());
    // The body is two bytes and a u32 needs four. The parent's next bytes would fill the gap if
    // the child could reach them, so the error proves the boundary.
    ByteCursor child(expectChunk(parent, ChunkId::Struct));
    EXPECT_EQ(child.data.size(), 2);
    EXPECT_EQ(messageOf([&] { child.readU32(); }), Truncated);
    EXPECT_EQ(parent.remaining(), 4);
}

TEST(Section, PaddingIsConsumedAndRequired)
{
    // Copied out or read in place, a section passes the same checks.
    const std::function<QByteArray(ByteCursor&, const char(&)[5])> readers[] = {
        expectSection, [](ByteCursor& c, const char (&tag)[5]) { return sectionInPlace(c, tag).data; }};
    // The second reader unwraps the cursor that sectionInPlace returns, which lets one set of
    // checks serve both.
    for (const auto& read : readers) {
        ByteCursor c(ByteBuilder().section("NAME", "abcde").build());
        // Eight bytes of tag and size, five of body, three of padding up to a multiple of four.
        // The size field counts the five alone.
        EXPECT_EQ(c.data.size(), 8 + 5 + 3);
        EXPECT_EQ(read(c, "NAME"), QByteArray("abcde"));
        EXPECT_TRUE(c.atEnd());

        // The body is complete and only the padding is missing, which is still an error.
        ByteCursor unpadded(ByteBuilder().ascii("NAME").u32(5).ascii("abcde").build());
        EXPECT_EQ(messageOf([&] { read(unpadded, "NAME"); }), Truncated);

        ByteCursor wrongTag(ByteBuilder().section("INFO", "").build());
        EXPECT_EQ(messageOf([&] { read(wrongTag, "ANPK"); }), "Expected ANPK");

        // Too few bytes for a tag count as truncation, not as a wrong tag.
        ByteCursor shortTag(QByteArray("AN", 2));
        EXPECT_EQ(messageOf([&] { read(shortTag, "ANPK"); }), Truncated);
    }
}

TEST(Building, MatchesTheFixtureLayouts)
{
    EXPECT_EQ(makeSection("ANPK", {}), ByteBuilder().ascii("ANPK").u32(0).build());
    EXPECT_EQ(makeSection("NAME", "abcde"), ByteBuilder().section("NAME", "abcde").build());
    // Four body bytes are already a multiple of four, so nothing is added: 8 + 4 = 12.
    EXPECT_EQ(makeSection("INFO", "abcd").size(), 12);
    EXPECT_EQ(makeChunk(ChunkId::TextureNative, saVersionStamp, "xyz"), ByteBuilder().chunk(0x15, saVersionStamp, "xyz").build());
}

TEST(LibraryVersion, Decodes)
{
    // The last two rows have nothing above the low sixteen bits, and there the version is the
    // stamp shifted left by eight: 0x0310 gives 0x31000. In the others the low bits of the upper
    // half end the version, as 0x1003 does in 0x34003.
    const struct {
        std::uint32_t stamp, version;
    } cases[] = {{vcVersionStamp, 0x34003}, {saVersionStamp, 0x36003}, {0x0C02FFFF, 0x33002}, {0x0310, 0x31000},
                 {0xFFFF, 0xFFFF00}};
    for (const auto& tc : cases)
        EXPECT_EQ(decodeLibraryVersion(tc.stamp), tc.version) << std::hex << tc.stamp;
    // The two stamps differ in bit 27 alone, which is what turns 0x34003 into 0x36003.
    EXPECT_EQ(vcVersionStamp, (0u << 27) | 0x1003FFFFu);
    EXPECT_EQ(saVersionStamp, (1u << 27) | 0x1003FFFFu);
}

TEST(LibraryVersion, FirstChunkStamp)
{
    // With an empty body the chunk is just its twelve-byte header, and the stamp is the last four
    // of them.
    const QByteArray sa = ByteBuilder().chunk(0x10, saVersionStamp, {});
    EXPECT_EQ(dffVersionStamp(sa), saVersionStamp);
    EXPECT_TRUE(isSanAndreasStamped(sa));
    EXPECT_FALSE(isSanAndreasStamped(ByteBuilder().chunk(0x10, vcVersionStamp, {})));
    // Too short to hold a stamp: no San Andreas file, and no stamp to read.
    EXPECT_FALSE(isSanAndreasStamped(sa.left(11)));
    // Eleven bytes cut the stamp by one. The yes-or-no question above answers false for that,
    // while asking for the stamp itself throws.
    EXPECT_EQ(messageOf([&] { dffVersionStamp(sa.left(11)); }), "Invalid or truncated asset");
}

} // namespace
