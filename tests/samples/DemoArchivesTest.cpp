/*
 * Writes the demo archives to a temporary folder and reads them back against demoEntries, the list
 * they are made from. Both layouts go through the same checks: kind, entry names in order, then
 * contents. The folder is removed with the QTemporaryDir, so nothing outlives the test.
 */
#include "samples/DemoAssets.h"

#include "archive/ImgArchive.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QStringList names(const QList<ImgEntry>& entries)
{
    QStringList out;
    for (const ImgEntry& e : entries)
        out.append(e.name);
    return out;
}

TEST(DemoArchives, BothLayoutsOpenWithEveryRegisteredEntry)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("out/samples");
    // Twice: a second run replaces its own earlier output.
    writeDemoArchives(folder);
    writeDemoArchives(folder);
    // The Vice City archive is a pair, directory and data; the San Andreas one is a single file.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), QStringList({"demo-sa.img", "demo.dir", "demo.img"}));

    const struct {
        const char* file;
        ArchiveKind kind;
        DemoGame game;
    } archives[] = {{"demo.img", ArchiveKind::ImgDir, DemoGame::ViceCity},
                    {"demo-sa.img", ArchiveKind::ImgVer2, DemoGame::SanAndreas}};
    for (const auto& a : archives) {
        const QList<ImgEntry> expected = demoEntries(a.game);
        ASSERT_FALSE(expected.isEmpty());
        const QStringList expectedNames = names(expected);
        EXPECT_TRUE(expectedNames.contains("readme.txt"));
        // Names are what users select by, so each appears once.
        EXPECT_EQ(QSet<QString>(expectedNames.begin(), expectedNames.end()).size(), expected.size());

        const ImgArchive archive = readImgArchive(QDir(folder).filePath(a.file));
        EXPECT_EQ(archive.kind, a.kind) << a.file;
        // Equal name lists also mean equal counts, so index i below is valid in both.
        ASSERT_EQ(names(archive.entries), expectedNames) << a.file;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const QByteArray bytes = readEntryData(archive, i);
            EXPECT_EQ(bytes.left(expected[i].data.size()), expected[i].data) << a.file << " " << expected[i].name.toStdString();
            // Entries are read in whole 2048-byte sectors: 2049 bytes come back as 4096, while
            // 2048 stay 2048. Hence only the leading bytes are compared above.
            EXPECT_EQ(bytes.size(), (expected[i].data.size() + 2047) / 2048 * 2048);
        }
    }
}

} // namespace
