#include "Seeds.h"

#include "support/ByteBuilder.h"
#include "support/ImgBuilder.h"

// Inputs of fuzz_img: layout byte, sector count, then the .dir or the VER2 header after its
// signature (see fuzz/fuzz_img.cpp).
namespace {
QByteArray vc(int sectors, const QList<DirRecord>& records)
{
    return ByteBuilder().u8(0).u8(std::uint8_t(sectors)).bytes(dirBytes(records)).build();
}

QByteArray sa(int sectors, const QList<Ver2Record>& records)
{
    QByteArray header = ver2Header(records).mid(4);
    header.append(QByteArray(2048 - 4 - header.size(), '\0'));
    return ByteBuilder().u8(1).u8(std::uint8_t(sectors)).bytes(header).build();
}

const bool registered = registerSeeds({"fuzz_img", [] {
    return QList<QByteArray>{
        vc(3, {{0, 1, "a.txd"}, {1, 2, "abcdefghijklmnopqrstuvwx"}, {3, 0, "empty.dat"}}),
        vc(0, {}),
        sa(2, {{1, 1, 0, "a.dff"}, {2, 1, 0, "b.dff"}}),
        sa(4, {{1, 3, 5, "both.ifp"}}),
        ByteBuilder().u8(1).u8(0).u32(0).build(),
    };
}});
} // namespace
