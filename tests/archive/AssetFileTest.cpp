#include "FileSizeLimit.h"
#include "support/ErrorMessage.h"
#include "archive/AssetFile.h"
#include "renderware/Require.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString makeSparseFile(const QTemporaryDir& dir, const QString& name, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_TRUE(file.resize(size));
    return path;
}

TEST(Require, ThrowsTheMessageAsUtf8)
{
    EXPECT_NO_THROW(require(true, "unused"));
    EXPECT_EQ(messageOf([] { require(false, QStringLiteral("Bake → done…")); }), "Bake → done…");
}

TEST(ReadAssetFile, SizeLimitIsInclusive)
{
    QTemporaryDir dir;
    const QString exact = makeSparseFile(dir, "exact.bin", MaxAssetBytes);
    EXPECT_EQ(readAssetFile(exact).size(), MaxAssetBytes);
    const QString over = makeSparseFile(dir, "over.bin", MaxAssetBytes + 1);
    EXPECT_EQ(messageOf([&] { readAssetFile(over); }), "Individual asset exceeds 512 MiB");
}

TEST(ReadAssetFile, UnreadablePathsNameThePathAsGiven)
{
    QTemporaryDir dir;
    const QString missing = dir.path() + "/missing.txd";
    EXPECT_EQ(messageOf([&] { readAssetFile(missing); }), ("Cannot read " + missing).toStdString());
    EXPECT_EQ(messageOf([&] { readAssetFile(dir.path()); }), ("Cannot read " + dir.path()).toStdString());
    // Neither a pipe nor an endless device is read: either would block or never stop.
    const QString pipe = dir.filePath("pipe.txd");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(messageOf([&] { readAssetFile(pipe); }), ("Cannot read " + pipe).toStdString());
    if (QFile::exists("/dev/zero"))
        EXPECT_EQ(messageOf([&] { readAssetFile("/dev/zero"); }), "Cannot read /dev/zero");

    if (geteuid() != 0) { // root reads through any permission
        const QString locked = makeSparseFile(dir, "locked.txd", 4);
        QFile::setPermissions(locked, QFileDevice::WriteOwner);
        EXPECT_EQ(messageOf([&] { readAssetFile(locked); }), ("Cannot read " + locked).toStdString());
    }
}

TEST(ReadAssetFile, EmptyFileIsAnEmptyArray)
{
    QTemporaryDir dir;
    const QString path = makeSparseFile(dir, "empty.dff", 0);
    EXPECT_TRUE(readAssetFile(path).isEmpty());
}

TEST(WriteAssetFile, ReplacesContentAndKeepsOldFileOnFailure)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txd");
    writeAssetFile(path, "first");
    writeAssetFile(path, "second");
    EXPECT_EQ(readAssetFile(path), QByteArray("second"));

    // A folder that cannot take the temporary file makes the commit fail, even for root.
    const QString blocked = dir.filePath("sub/out.txd");
    const std::string message = messageOf([&] { writeAssetFile(blocked, "x"); });
    EXPECT_EQ(message.rfind(("Cannot save " + QDir::toNativeSeparators(blocked) + "\n").toStdString(), 0), 0u)
        << message;
    EXPECT_GT(message.size(), ("Cannot save " + blocked + "\n").toStdString().size());

    if (geteuid() != 0) {
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        EXPECT_NE(messageOf([&] { writeAssetFile(path, "third"); }), "<no error>");
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(readAssetFile(path), QByteArray("second"));
    }
}

TEST(WriteAssetFiles, OneFileThatCannotBeWrittenLeavesEveryOneUntouched)
{
    QTemporaryDir dir;
    const QString kept = dir.filePath("model.gltf");
    writeAssetFile(kept, "old");
    const QString blocked = dir.filePath("missing/model.bin");
    const std::string message =
        messageOf([&] { writeAssetFiles({{kept, "new"}, {blocked, "buffer"}, {dir.filePath("skin.png"), "png"}}); });
    EXPECT_EQ(message.rfind(("Cannot save " + QDir::toNativeSeparators(blocked) + "\n").toStdString(), 0), 0u) << message;
    EXPECT_EQ(readAssetFile(kept), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"model.gltf"});

    writeAssetFiles({{kept, "new"}, {dir.filePath("skin.png"), "png"}});
    EXPECT_EQ(readAssetFile(kept), QByteArray("new"));
    EXPECT_EQ(readAssetFile(dir.filePath("skin.png")), QByteArray("png"));
}

TEST(WriteAssetFile, AShortWriteFailsWithTheSystemsReason)
{
    // A full disk: the write falls short, and the file keeps what it had.
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txd");
    writeAssetFile(path, "first");
    std::string message;
    {
        FileSizeLimit limit(100);
        message = messageOf([&] { writeAssetFile(path, QByteArray(110, 'x')); });
    }
    EXPECT_EQ(message, ("Cannot save " + QDir::toNativeSeparators(path) + "\n").toStdString() + std::strerror(EFBIG));
    EXPECT_EQ(readAssetFile(path), QByteArray("first"));
}

} // namespace
