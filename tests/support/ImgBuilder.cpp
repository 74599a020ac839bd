/*
 * Packs named entries into archive bytes, either as a separate directory and image or as one file
 * with a leading header. Every entry is padded to whole sectors, which lets offsets and sizes be
 * given in sectors. The two file helpers move such bytes to and from disk.
 */
#include "support/ImgBuilder.h"

#include "support/ByteBuilder.h"

#include <QFile>

namespace {
constexpr int Sector = 2048;

// Rounds up: 2048 bytes take 1 sector, 2049 take 2 and empty data takes none.
std::uint32_t sectorsOf(const QByteArray& data)
{
    return std::uint32_t((data.size() + Sector - 1) / Sector);
}
} // namespace

QByteArray dirBytes(const QList<DirRecord>& records)
{
    ByteBuilder out;
    for (const DirRecord& r : records)
        out.u32(r.offsetSectors).u32(r.sizeSectors).fixed(r.name, 24);
    return out;
}

QByteArray ver2Header(const QList<Ver2Record>& records)
{
    ByteBuilder out;
    out.ascii("VER2").u32(std::uint32_t(records.size()));
    for (const Ver2Record& r : records)
        out.u32(r.offsetSectors).u16(r.streamingSectors).u16(r.archiveSectors).fixed(r.name, 24);
    return out;
}

QByteArray sectorPadded(const QByteArray& data)
{
    return data + QByteArray(qsizetype(sectorsOf(data)) * Sector - data.size(), '\0');
}

DirArchiveBytes dirArchive(const QList<FixtureEntry>& entries)
{
    DirArchiveBytes out;
    QList<DirRecord> records;
    for (const FixtureEntry& e : entries) {
        // The offset must be read before the entry is appended; padding keeps the division exact.
        records.append({std::uint32_t(out.img.size() / Sector), sectorsOf(e.data), e.name});
        out.img += sectorPadded(e.data);
    }
    out.dir = dirBytes(records);
    return out;
}

QByteArray ver2Archive(const QList<FixtureEntry>& entries)
{
    // Data starts after the padded header: 63 entries need 2024 bytes, so sector 1, while 64 need
    // 2056, so sector 2.
    const std::uint32_t first = std::uint32_t((8 + 32 * entries.size() + Sector - 1) / Sector);
    QList<Ver2Record> records;
    QByteArray data;
    for (const FixtureEntry& e : entries) {
        records.append({first + std::uint32_t(data.size() / Sector), std::uint16_t(sectorsOf(e.data)), 0, e.name});
        data += sectorPadded(e.data);
    }
    QByteArray head = ver2Header(records);
    head.append(QByteArray(qsizetype(first) * Sector - head.size(), '\0'));
    return head + data;
}

bool writeFixtureFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
        && file.flush();
}

QByteArray readFixtureFile(const QString& path)
{
    QFile file(path);
    // A file that can't be opened and an empty one both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
