/*
 * Registers three small hand-built chunk streams for fuzz_chunks: one with chunks nested in a
 * parent, one with two chunks side by side, and one holding a tagged section.
 */
#include "Seeds.h"

#include "support/ByteBuilder.h"

namespace {
const bool registered = registerSeeds({"fuzz_chunks", [] {
    const QByteArray strct = ByteBuilder().chunk(0x01, 0x1003FFFF, ByteBuilder().u16(1).u16(0)).build();
    const QByteArray ext = ByteBuilder().chunk(0x03, 0x1003FFFF, {}).build();
    return QList<QByteArray>{
        ByteBuilder().chunk(0x16, 0x1003FFFF, strct + ext).build(),
        ByteBuilder().chunk(0x10, 0x1803FFFF, strct).chunk(0x03, 0, {}).build(),
        ByteBuilder().chunk(0x01, 0, ByteBuilder().section("ANPK", "abcde")).build(),
    };
}});
}
