#include "ScratchFolder.h"
#include "archive/ImgArchive.h"
#include "archive/ImgWriter.h"

#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

// Input: byte 0 picks the layout (bit 0); then entries, each a name length (byte, 1 to 24
// used), the name, a data length (two bytes, little-endian) and the data. Writing the
// archive and reading it back must give the same entries, each padded to whole sectors.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    ImgArchive archive;
    archive.kind = (data[0] & 1) ? ArchiveKind::ImgVer2 : ArchiveKind::ImgDir;
    std::size_t at = 1;
    while (at < size && archive.entries.size() < 64) {
        const std::size_t nameBytes = std::min<std::size_t>(1 + data[at] % 24, size - at - 1);
        ++at;
        ImgEntry entry;
        // Names end at the first NUL in the file; the window never lets one in.
        for (std::size_t i = 0; i < nameBytes; ++i)
            entry.name.append(QChar(data[at + i] ? data[at + i] : 'n'));
        at += nameBytes;
        if (entry.name.isEmpty())
            break;
        std::size_t dataBytes = 0;
        if (at + 2 <= size) {
            dataBytes = std::min<std::size_t>(data[at] | data[at + 1] << 8, size - at - 2);
            at += 2;
        }
        entry.data = QByteArray(reinterpret_cast<const char*>(data) + at, qsizetype(dataBytes));
        at += dataBytes;
        archive.entries.append(entry);
    }
    if (archive.entries.isEmpty())
        return 0;

    const QString img = scratchFolder(QStringLiteral("imgw")) + "/x.img";
    QFile::remove(img);
    QFile::remove(scratchFolder(QStringLiteral("imgw")) + "/x.dir");
    writeImgArchive(archive, img); // every entry here is writable: a failure is a fault
    {
        // Vice City data that begins with the VER2 signature reads as the other layout; the
        // save's verification refuses that case.
        QFile written(img);
        if (archive.kind == ArchiveKind::ImgDir && written.open(QIODevice::ReadOnly)
            && startsAsVer2(written.read(ImgVer2SignatureBytes)))
            return 0;
    }
    const ImgArchive back = readImgArchive(img);
    if (back.kind != archive.kind || back.entries.size() != archive.entries.size())
        std::abort();
    for (qsizetype i = 0; i < archive.entries.size(); ++i) {
        const QByteArray& original = archive.entries[i].data;
        const QByteArray read = readEntryData(back, i);
        const qsizetype padded = (original.size() + SectorBytes - 1) / SectorBytes * SectorBytes;
        if (back.entries[i].name != archive.entries[i].name || read.size() != padded || !read.startsWith(original)
            || read.mid(original.size()).count('\0') != padded - original.size())
            std::abort();
    }
    return 0;
}
