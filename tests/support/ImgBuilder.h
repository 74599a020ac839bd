#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

// IMG archives byte by byte: the VER2 header and the IMG directory record (32 bytes), sector
// units (2048 bytes), names NUL-padded to 24 bytes or cut.

struct DirRecord {
    std::uint32_t offsetSectors = 0;
    std::uint32_t sizeSectors = 0;
    QByteArray name;
};

struct Ver2Record {
    std::uint32_t offsetSectors = 0;
    std::uint16_t streamingSectors = 0;
    std::uint16_t archiveSectors = 0;
    QByteArray name;
};

// A Vice City .dir file: the bare records.
QByteArray dirBytes(const QList<DirRecord>& records);
// "VER2", the record count and the records; no padding after them.
QByteArray ver2Header(const QList<Ver2Record>& records);

struct FixtureEntry {
    QByteArray name;
    QByteArray data;
};

struct DirArchiveBytes {
    QByteArray img;
    QByteArray dir;
};

// Complete archives: data in entry order, each padded with zeros to whole sectors, no gaps.
// Vice City data starts at byte 0; VER2 data at the first sector after its directory, with
// streaming size = sectors and size in archive = 0.
DirArchiveBytes dirArchive(const QList<FixtureEntry>& entries);
QByteArray ver2Archive(const QList<FixtureEntry>& entries);

// Bytes padded with zeros to a whole number of sectors.
QByteArray sectorPadded(const QByteArray& data);

// Writes bytes to a file (creating or truncating it); returns false on any failure.
bool writeFixtureFile(const QString& path, const QByteArray& bytes);
QByteArray readFixtureFile(const QString& path);
