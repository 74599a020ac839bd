/*
 * Checks that moveFile renames a file without replacing anything, and how it reports what went
 * wrong. Refusals by its own checks carry the generic category, failures of the rename carry the
 * system category, so the tests compare category as well as value. The fault hook stays set after
 * the call that installs it, so the test using it has to clear it before making a real move.
 */
#include "archive/MoveFile.h"

#include "ImgTesting.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {
using namespace imgtest;

TEST(MoveFile, RenamesAndNeverReplaces)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a"), b = dir.filePath("b"), c = dir.filePath("c");
    ASSERT_TRUE(writeFixtureFile(a, "first"));
    ASSERT_TRUE(writeFixtureFile(c, "third"));
    // The returned std::error_code is false when it holds no error, so false means the move
    // worked.
    EXPECT_FALSE(moveFile(a, b));
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(readFixtureFile(b), QByteArray("first"));

    // Anything at the destination, even a folder or a dangling link, is an existing file.
    QDir(dir.path()).mkdir("folder");
    // QFile::exists follows links and answers false for this one, so that check alone would take
    // the name for free.
    QFile::link(dir.filePath("nowhere"), dir.filePath("dangling"));
    for (const QString& occupied : {c, dir.filePath("folder"), dir.filePath("dangling")}) {
        const std::error_code error = moveFile(b, occupied);
        EXPECT_EQ(error.value(), 17) << str(occupied);
        // Category objects are told apart by address, so this compares identity and not just the
        // name.
        EXPECT_EQ(&error.category(), &std::generic_category());
        EXPECT_EQ(error.message(), std::generic_category().message(17));
    }
    // The three refused moves must leave the source in place and the occupied destination as it
    // was.
    EXPECT_EQ(readFixtureFile(b), QByteArray("first"));
    EXPECT_EQ(readFixtureFile(c), QByteArray("third"));

    // Only an existing file can be moved.
    for (const QString& missing : {dir.filePath("missing"), dir.filePath("folder")}) {
        const std::error_code error = moveFile(missing, dir.filePath("d"));
        EXPECT_EQ(error, std::error_code(2, std::generic_category())) << str(missing);
    }
}

TEST(MoveFile, SystemFailuresCarryTheSystemCodeAndText)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a");
    ASSERT_TRUE(writeFixtureFile(a, "x"));
    // The destination's folder does not exist: the rename itself fails.
    const std::error_code missingFolder = moveFile(a, dir.filePath("no/such"));
    EXPECT_EQ(missingFolder, std::error_code(ENOENT, std::system_category()));

    QList<std::pair<QString, QString>> asked;
    // A non-zero return is taken as the error number of the rename, which then does not happen:
    // the source still exists below.
    setMoveFileFault([&](const QString& s, const QString& d) {
        asked.append({s, d});
        return EBUSY;
    });
    const std::error_code busy = moveFile(a, dir.filePath("b"));
    EXPECT_EQ(moveFile(a, a), std::error_code(17, std::generic_category())); // checks come before the seam
    // The hook refers to the local list `asked`, so it must not outlive this test; the last move
    // below also needs it gone.
    setMoveFileFault({});
    EXPECT_EQ(busy, std::error_code(EBUSY, std::system_category()));
    EXPECT_EQ(busy.message(), std::system_category().message(EBUSY));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], std::make_pair(a, dir.filePath("b")));
    EXPECT_TRUE(QFile::exists(a));
    EXPECT_FALSE(moveFile(a, dir.filePath("b")));
}

} // namespace
