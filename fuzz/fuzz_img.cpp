#include "ScratchFolder.h"
#include "archive/ImgArchive.h"

#include <QByteArray>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

// Input: byte 0 picks the layout (bit 0) and the low bytes of the data file's size, byte 1
// the number of whole sectors (0 to 16) in it; the rest is the .dir (Vice City) or what
// follows the signature in the .img (San Andreas: count, records, then data).
namespace {

void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const bool ver2 = data[0] & 1;
    const qsizetype fill = qsizetype(data[1] % 17) * 2048 + (data[0] >> 1);
    const QByteArray rest(reinterpret_cast<const char*>(data) + 2, qsizetype(size) - 2);
    static const QByteArray pattern = [] {
        QByteArray bytes(16 * 2048 + 127, '\0');
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 31 + 7);
        return bytes;
    }();
    const QByteArray dataBytes = pattern.left(fill);

    const QString img = scratchFolder(QStringLiteral("img")) + "/x.img";
    const QString dir = scratchFolder(QStringLiteral("img")) + "/x.dir";
    if (ver2) {
        put(img, QByteArray(ImgVer2Signature, ImgVer2SignatureBytes) + rest + dataBytes);
        QFile::remove(dir);
    } else {
        put(img, dataBytes);
        put(dir, rest);
    }

    try {
        const ImgArchive archive = readImgArchive(img);
        // A returned archive is whole: one entry per record, each readable at its size.
        const qsizetype records = ver2 ? qsizetype(archive.entries.size()) : rest.size() / 32;
        if (archive.entries.size() != records || archive.kind != (ver2 ? ArchiveKind::ImgVer2 : ArchiveKind::ImgDir))
            std::abort();
        for (qsizetype i = 0; i < archive.entries.size(); ++i)
            if (readEntryData(archive, i).size() != archive.entries[i].size)
                std::abort();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
