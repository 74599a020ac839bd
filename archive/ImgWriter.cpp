#include "archive/ImgWriter.h"

#include "archive/SystemReason.h"
#include "renderware/Require.h"
#include "renderware/ByteCursor.h"
#include "renderware/ByteWriter.h"

#include <QFile>

#include <cerrno>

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

// The files are unbuffered, so a failing write is the system call itself and errno says why.
bool writeAll(QFile& file, const char* bytes, std::int64_t size)
{
    errno = 0;
    return file.write(bytes, size) == size;
}

void requireDone(bool done, const QString& message, const QFile& file)
{
    if (done)
        return;
    const QString reason = failedCallReason(file); // first, before anything can change errno
    fail(message + QStringLiteral("\n") + reason);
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
    ::sync_file_range(file.handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(file);
#endif
}

// Flushes Qt's buffer and makes the data durable, so a crash after the files are swapped
// in cannot leave the user with a saved archive that never reached the disk.
bool finish(QFile& file)
{
    errno = 0;
#ifdef _WIN32
    return ::_commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

void writeEntries(const ImgArchive& archive, QFile& img, QFile* dir, Progress& progress)
{
    const bool ver2 = archive.kind == ArchiveKind::ImgVer2;
    const std::int64_t count = archive.entries.size();
    // Both directories are collected in memory (one record an entry) and written in one go.
    QByteArray directory;
    std::int64_t position = 0;
    if (ver2) {
        require(count <= MaxImgEntries, QStringLiteral("Too many IMG entries"));
        directory = QByteArray(ImgVer2Signature, ImgVer2SignatureBytes);
        directory.reserve(ImgVer2HeaderBytes + ImgRecordBytes * count);
        appendU32(directory, std::uint32_t(count));
        position = (ImgVer2HeaderBytes + ImgRecordBytes * count + SectorBytes - 1) / SectorBytes * SectorBytes;
        requireDone(writeZeros(img, position), QStringLiteral("Cannot reserve IMG directory"), img);
    } else {
        directory.reserve(ImgRecordBytes * count);
    }

    progress.begin(WritingEntriesStep, entryBytesTotal(archive), ProgressUnit::Bytes, true);
    for (qsizetype i = 0; i < count; ++i) {
        stopIfCancelled(progress);
        const ImgEntry& entry = archive.entries[i];
        const QByteArray data = readEntryData(archive, i);
        const QByteArray name = entry.name.toLatin1();
        // An empty entry becomes a record of zero sectors; real archives hold such entries.
        require(name.size() <= ImgNameBytes && position < MaxDataStart, QStringLiteral("Invalid entry: ") + entry.name);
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
        record += fixedName(entry.name, int(ImgNameBytes));

        directory += record;
        // The padding goes out separately so a large entry is never copied to grow it.
        requireDone(writeAll(img, data.constData(), data.size()) && writeZeros(img, padding),
                    QStringLiteral("Failed to write archive"), img);
        const std::int64_t before = position;
        position += sectors * SectorBytes;
        if (before / WritebackBytes != position / WritebackBytes)
            startWriteback(img);
        progress.advance(data.size());
    }
    stopIfCancelled(progress);

    if (ver2)
        requireDone(img.seek(0) && writeAll(img, directory.constData(), directory.size()),
                    QStringLiteral("Failed to write IMG directory"), img);
    else
        requireDone(writeAll(*dir, directory.constData(), directory.size()), QStringLiteral("Failed to write DIR"),
                    *dir);
    requireDone(finish(img), QStringLiteral("Could not finish writing archive"), img);
    if (dir != nullptr)
        requireDone(finish(*dir), QStringLiteral("Could not finish writing archive"), *dir);
}

} // namespace

void writeImgArchive(const ImgArchive& archive, const QString& path, Progress& progress)
{
    require(path.endsWith(QStringLiteral(".img"), Qt::CaseInsensitive) && !archive.entries.isEmpty()
                && archive.kind != ArchiveKind::Standalone,
            QStringLiteral("Select a new IMG name and include at least one file"));
    QFile img(path);
    errno = 0;
    requireDone(img.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered),
                QStringLiteral("Choose a new, writable IMG path"), img);
    QFile dir(companionDirPath(path));
    bool dirOpened = false;
    try {
        if (archive.kind == ArchiveKind::ImgDir) {
            // Opening as a new file fails before touching a .dir that already exists.
            errno = 0;
            dirOpened = dir.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered);
            requireDone(dirOpened, QStringLiteral("Cannot create companion DIR. Choose an unused name."), dir);
        }
        writeEntries(archive, img, dirOpened ? &dir : nullptr, progress);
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
