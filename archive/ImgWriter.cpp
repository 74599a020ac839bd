#include "archive/ImgWriter.h"

#include "renderware/Require.h"
#include "renderware/ByteCursor.h"
#include "renderware/ByteWriter.h"

#include <QFile>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

constexpr std::int64_t MaxDataStart = std::int64_t(1) << 43; // sector offsets are 32-bit
constexpr std::int64_t MaxVer2Sectors = 65535;
constexpr std::int64_t WritebackBytes = 16 << 20;

bool writeAll(QFile& file, const char* bytes, std::int64_t size)
{
    return file.write(bytes, size) == size;
}

bool writeZeros(QFile& file, std::int64_t count)
{
    static const QByteArray block(64 * 1024, '\0');
    while (count > 0) {
        const std::int64_t n = std::min<std::int64_t>(count, block.size());
        if (!writeAll(file, block.constData(), n))
            return false;
        count -= n;
    }
    return true;
}

// Starts writing what has been written so far to the disk without waiting, so the final
// sync has little left to wait for.
void startWriteback(QFile& file)
{
#ifdef __linux__
    if (file.flush())
        ::sync_file_range(file.handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(file);
#endif
}

// Flushes Qt's buffer and makes the data durable, so a crash after the files are swapped
// in cannot leave the user with a saved archive that never reached the disk.
bool finish(QFile& file)
{
#ifdef _WIN32
    return file.flush() && ::_commit(file.handle()) == 0;
#else
    return file.flush() && ::fsync(file.handle()) == 0;
#endif
}

void writeEntries(const ImgArchive& archive, QFile& img, QFile* dir)
{
    const bool ver2 = archive.kind == ArchiveKind::ImgVer2;
    const std::int64_t count = archive.entries.size();
    QByteArray directory;
    std::int64_t position = 0;
    if (ver2) {
        require(count <= MaxImgEntries, QStringLiteral("Too many IMG entries"));
        directory = QByteArrayLiteral("VER2");
        directory.reserve(8 + 32 * count);
        appendU32(directory, std::uint32_t(count));
        position = (8 + 32 * count + SectorBytes - 1) / SectorBytes * SectorBytes;
        require(writeZeros(img, position), QStringLiteral("Cannot reserve IMG directory"));
    }

    for (qsizetype i = 0; i < count; ++i) {
        const ImgEntry& entry = archive.entries[i];
        const QByteArray data = readEntryData(archive, i);
        const QByteArray name = entry.name.toLatin1();
        require(!data.isEmpty() && name.size() <= 24 && position < MaxDataStart,
                QStringLiteral("Invalid entry: ") + entry.name);
        const std::int64_t sectors = (data.size() + SectorBytes - 1) / SectorBytes;
        const std::int64_t padding = sectors * SectorBytes - data.size();

        QByteArray record;
        appendU32(record, std::uint32_t(position / SectorBytes));
        if (ver2) {
            require(sectors <= MaxVer2Sectors, QStringLiteral("Entry too large for San Andreas IMG"));
            // An untouched entry keeps both size fields as they were read.
            appendU16(record, entry.archiveSectorsSet ? entry.streamingSectors : std::uint16_t(sectors));
            appendU16(record, entry.archiveSectorsSet ? std::uint16_t(sectors) : 0);
        } else {
            appendU32(record, std::uint32_t(sectors));
        }
        record += fixedName(entry.name, 24);

        if (ver2)
            directory += record;
        else
            require(writeAll(*dir, record.constData(), record.size()), QStringLiteral("Failed to write DIR"));
        // The padding goes out separately so a large entry is never copied to grow it.
        require(writeAll(img, data.constData(), data.size()) && writeZeros(img, padding),
                QStringLiteral("Failed to write archive"));
        const std::int64_t before = position;
        position += sectors * SectorBytes;
        if (before / WritebackBytes != position / WritebackBytes)
            startWriteback(img);
    }

    if (ver2)
        require(img.seek(0) && writeAll(img, directory.constData(), directory.size()),
                QStringLiteral("Failed to write IMG directory"));
    require(finish(img) && (dir == nullptr || finish(*dir)), QStringLiteral("Could not finish writing archive"));
}

} // namespace

void writeImgArchive(const ImgArchive& archive, const QString& path)
{
    require(path.endsWith(QStringLiteral(".img"), Qt::CaseInsensitive) && !archive.entries.isEmpty()
                && archive.kind != ArchiveKind::Standalone,
            QStringLiteral("Select a new IMG name and include at least one file"));
    QFile img(path);
    require(img.open(QIODevice::WriteOnly | QIODevice::NewOnly), QStringLiteral("Choose a new, writable IMG path"));
    QFile dir(companionDirPath(path));
    bool dirOpened = false;
    try {
        if (archive.kind == ArchiveKind::ImgDir) {
            // Opening as a new file fails before touching a .dir that already exists.
            dirOpened = dir.open(QIODevice::WriteOnly | QIODevice::NewOnly);
            require(dirOpened, QStringLiteral("Cannot create companion DIR. Choose an unused name."));
        }
        writeEntries(archive, img, dirOpened ? &dir : nullptr);
    } catch (...) {
        // QFile::remove() keeps a file whose close reports an error, such as a failed flush,
        // so close first and remove by name.
        img.close();
        QFile::remove(img.fileName());
        if (dirOpened) {
            dir.close();
            QFile::remove(dir.fileName());
        }
        throw;
    }
}
