/*
 * Shared helpers for the archive tests: they place fixture archives in a temporary folder and
 * collect names or data from an opened archive in directory order. The functions are inline
 * because several test sources include them.
 */
#pragma once

#include "support/ErrorMessage.h"
#include "archive/ImgArchive.h"
#include "support/ImgBuilder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace imgtest {

inline std::string str(const QString& text)
{
    return text.toStdString();
}

// Writes a Vice City pair from the fixture builder; returns the .img path.
inline QString putDirArchive(const QTemporaryDir& dir, const QString& name, const QList<FixtureEntry>& entries)
{
    const DirArchiveBytes bytes = dirArchive(entries);
    const QString img = dir.filePath(name + ".img");
    EXPECT_TRUE(writeFixtureFile(img, bytes.img));
    EXPECT_TRUE(writeFixtureFile(dir.filePath(name + ".dir"), bytes.dir));
    return img;
}

// The directory and the data share one file, so no .dir is written. A failed write marks the test
// as failed, but the path is still returned.
inline QString putVer2Archive(const QTemporaryDir& dir, const QString& name, const QList<FixtureEntry>& entries)
{
    const QString img = dir.filePath(name + ".img");
    EXPECT_TRUE(writeFixtureFile(img, ver2Archive(entries)));
    return img;
}

// Reads through the archive's device, so that must still be open unless the entries hold their own
// data.
inline QList<QByteArray> allEntryData(const ImgArchive& archive)
{
    QList<QByteArray> out;
    for (qsizetype i = 0; i < archive.entries.size(); ++i)
        out.append(readEntryData(archive, i));
    return out;
}

inline QStringList entryNames(const ImgArchive& archive)
{
    QStringList out;
    for (const ImgEntry& e : archive.entries)
        out.append(e.name);
    return out;
}

inline bool makeSparse(const QString& path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(size);
}

} // namespace imgtest
