/*
 * Reads IMG archives in both layouts: readImgArchive opens the file, picks the layout from its
 * first bytes and turns the directory into entries, without reading entry data. The open device
 * stays in the returned archive, and readEntryData and readEntryStart later seek in it, so copies
 * share one file position. An entry with size 0 takes its bytes from data instead.
 */
#include "archive/ImgArchive.h"

#include "archive/AssetFile.h"
#include "archive/RegularFile.h"
#include "archive/SystemReason.h"
#include "renderware/Require.h"
#include "renderware/ByteCursor.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr std::int64_t MaxDirectoryBytes = MaxImgEntries * ImgRecordBytes;

ImgEntry readRecord(ByteCursor& cursor, ArchiveKind kind, std::int64_t directoryEnd, std::int64_t fileSize)
{
    ImgEntry entry;
    // Widened before multiplying, as a 32-bit product would overflow from sector 2097152 (4 GiB)
    // on.
    entry.offset = std::int64_t(cursor.readU32()) * SectorBytes;
    if (kind == ArchiveKind::ImgVer2) {
        const std::uint16_t streaming = cursor.readU16();
        const std::uint16_t inArchive = cursor.readU16();
        entry.streamingSectors = streaming;
        entry.archiveSectorsSet = inArchive != 0;
        // The in-archive count wins when set: counts 10 and 0 give 20480 bytes, 10 and 4 give
        // 8192.
        entry.size = std::int64_t(inArchive != 0 ? inArchive : streaming) * SectorBytes;
        require(entry.offset >= directoryEnd, QStringLiteral("Entry overlaps IMG directory"));
    } else {
        entry.size = std::int64_t(cursor.readU32()) * SectorBytes;
    }
    // Decoded in place: one copy fewer per record matters for archives of many thousands.
    cursor.need(ImgNameBytes);
    const char* name = cursor.data.constData() + cursor.position;
    // qstrnlen stops after 24 bytes, so a name that fills the field without a NUL is read no
    // further.
    entry.name = QString::fromLatin1(name, qsizetype(qstrnlen(name, ImgNameBytes)));
    cursor.skip(ImgNameBytes);
    // Thrown directly: building the message for every record would cost more than the read.
    if (entry.name.isEmpty() || entry.offset + entry.size > fileSize)
        throw std::runtime_error((QStringLiteral("DIR entry outside IMG: ") + entry.name).toStdString());
    return entry;
}

} // namespace

QString companionDirPath(const QString& imgPath)
{
    const QFileInfo info(imgPath);
    // Only the last suffix is dropped: maps/a.old.img gives a.old.dir in the same folder.
    return info.absolutePath() + QStringLiteral("/") + info.completeBaseName() + QStringLiteral(".dir");
}

bool startsAsVer2(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArrayView(ImgVer2Signature, ImgVer2SignatureBytes));
}

ImgArchive readImgArchive(const QString& path)
{
    ImgArchive archive;
    archive.archivePath = QFileInfo(path).absoluteFilePath();
    auto file = QSharedPointer<QFile>::create();
    // Unbuffered, so opening reads exactly the directory and entries are read straight
    // into their arrays.
    const RegularOpen opened = openRegularFile(*file, archive.archivePath, QIODevice::ReadOnly | QIODevice::Unbuffered);
    // Taken at once, before another call can change errno.
    const QString reason = opened == RegularOpen::Failed ? failedCallReason(*file) : QString();
    require(opened != RegularOpen::NotAFile, QStringLiteral("Cannot read ") + path);
    if (opened == RegularOpen::Failed)
        fail(QStringLiteral("Cannot open ") + archive.archivePath + QStringLiteral("\n") + reason);
    // Taken from the open descriptor, so it describes the very file being read even if the path is
    // replaced meanwhile.
    archive.imgIdentity = openFileIdentity(file->handle());
    const std::int64_t fileSize = file->size();

    // This read also moves a VER2 file past its signature, so the entry count comes next; a file
    // too short for the signature counts as the .img plus .dir layout.
    archive.kind = startsAsVer2(file->read(ImgVer2SignatureBytes)) ? ArchiveKind::ImgVer2 : ArchiveKind::ImgDir;

    QByteArray directory;
    std::int64_t directoryEnd = 0;
    if (archive.kind == ArchiveKind::ImgVer2) {
        const QByteArray count = file->read(4);
        require(count.size() == 4, InvalidAssetMessage);
        const std::int64_t n = ByteCursor(count).readU32();
        directoryEnd = ImgVer2HeaderBytes + ImgRecordBytes * n;
        // The count is limited before the directory is read, so that read asks for at most
        // 32000000 bytes. With 100 entries the directory ends at byte 3208.
        require(n <= MaxImgEntries && fileSize >= directoryEnd, QStringLiteral("Invalid San Andreas IMG directory"));
        directory = file->read(ImgRecordBytes * n);
        require(directory.size() == ImgRecordBytes * n, QStringLiteral("Incomplete IMG directory"));
    } else {
        const QString dirPath = companionDirPath(archive.archivePath);
        // Recorded before the read, so a change made during it shows up as a difference later.
        archive.dirIdentity = fileIdentity(dirPath);
        directory = readAssetFile(dirPath);
    }
    // A VER2 directory already meets both conditions, so this effectively checks the .dir: one of
    // 100 bytes would leave a partial record of 4.
    require(directory.size() % ImgRecordBytes == 0 && directory.size() <= MaxDirectoryBytes,
            QStringLiteral("Invalid Vice City DIR"));

    ByteCursor cursor(directory);
    archive.entries.reserve(directory.size() / ImgRecordBytes);
    while (!cursor.atEnd())
        archive.entries.append(readRecord(cursor, archive.kind, directoryEnd, fileSize));
    archive.device = file;
    return archive;
}

std::int64_t entryBytesTotal(const ImgArchive& archive)
{
    std::int64_t total = 0;
    for (const ImgEntry& entry : archive.entries)
        total += entry.size == 0 ? entry.data.size() : entry.size;
    return total;
}

QByteArray readEntryData(const ImgArchive& archive, qsizetype index)
{
    require(index >= 0 && index < archive.entries.size(), InvalidAssetMessage);
    const ImgEntry& entry = archive.entries[index];
    if (entry.size == 0)
        return entry.data;
    require(entry.size <= MaxAssetBytes, QStringLiteral("Cannot access ") + entry.name);
    return readEntryStart(archive, index, entry.size);
}

QByteArray readEntryStart(const ImgArchive& archive, qsizetype index, std::int64_t limit)
{
    require(index >= 0 && index < archive.entries.size(), InvalidAssetMessage);
    const ImgEntry& entry = archive.entries[index];
    if (entry.size == 0)
        return entry.data.left(qsizetype(std::min<std::int64_t>(limit, entry.data.size())));
    require(!archive.device.isNull(), InvalidAssetMessage);
    require(archive.device->seek(entry.offset), QStringLiteral("Cannot access ") + entry.name);
    // An entry shorter than limit is read whole, and coming up short of this amount throws rather
    // than returning part.
    const std::int64_t wanted = std::min(entry.size, limit);
    const QByteArray bytes = archive.device->read(wanted);
    require(bytes.size() == wanted, QStringLiteral("Incomplete read: ") + entry.name);
    return bytes;
}
