#pragma once

#include "archive/FileIdentity.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QSharedPointer>
#include <QString>

#include <cstdint>

// Both IMG layouts count offsets and sizes in sectors of this many bytes.
inline constexpr std::int64_t SectorBytes = 2048;
inline constexpr std::int64_t MaxImgEntries = 1000000;

// A San Andreas archive starts with this signature and the u32 entry count, then its directory.
inline constexpr char ImgVer2Signature[] = "VER2";
inline constexpr std::int64_t ImgVer2SignatureBytes = sizeof ImgVer2Signature - 1;
inline constexpr std::int64_t ImgVer2HeaderBytes = ImgVer2SignatureBytes + 4;
// A directory record is this many bytes and ends in the entry's name, NUL-padded to
// ImgNameBytes.
inline constexpr std::int64_t ImgRecordBytes = 32;
inline constexpr std::int64_t ImgNameBytes = 24;
// New names leave room for the NUL the game expects after them.
inline constexpr int ImgNameLongest = int(ImgNameBytes) - 1;

enum class ArchiveKind : std::uint8_t {
    ImgDir = 0,  // Vice City: data-only .img plus companion .dir
    ImgVer2 = 1, // San Andreas: one .img starting with its signature and its own directory
    Standalone,  // a single non-IMG file open as a document; never read from an archive
};

// An entry's bytes are `data` when `size` is 0, otherwise `size` bytes at `offset` in the .img.
struct ImgEntry {
    QString name;
    std::int64_t offset = 0;
    std::int64_t size = 0;
    QByteArray data;
    // The VER2 size fields as read, so an untouched entry is written back unchanged.
    std::uint16_t streamingSectors = 0;
    bool archiveSectorsSet = false;
};

struct ImgArchive {
    QString archivePath;
    QList<ImgEntry> entries;
    // The .img opened read-only; shared by every copy, null without a backing file.
    QSharedPointer<QIODevice> device;
    ArchiveKind kind = ArchiveKind::ImgDir;
    // The .img (and Vice City .dir) as they were when read, so a save can tell whether
    // another program has changed them since.
    FileIdentity imgIdentity;
    FileIdentity dirIdentity;
};

// The .dir beside a Vice City .img: same folder, same complete base name.
QString companionDirPath(const QString& imgPath);

// Whether bytes begin with the San Andreas signature.
bool startsAsVer2(const QByteArray& bytes);

// Opens the archive and reads its directory only; throws the user's message on any fault.
// Anything but a regular file is refused without waiting: a pipe would block a plain open.
ImgArchive readImgArchive(const QString& path);

// The entry's bytes, from memory or freshly read from the archive file (never cached).
QByteArray readEntryData(const ImgArchive& archive, qsizetype index);
// At most limit bytes from the start of the entry: a look at a large entry without reading it
// whole (and without its size cap).
QByteArray readEntryStart(const ImgArchive& archive, qsizetype index, std::int64_t limit);

// How many bytes readEntryData gives for the archive's entries, together.
std::int64_t entryBytesTotal(const ImgArchive& archive);
