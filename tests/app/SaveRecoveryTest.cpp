#include "app/MainWindow.h"

#include "ArchivePaneTesting.h"
#include "archive/AssetFile.h"

#include <QLocale>
#include <QStatusBar>

#include <cerrno>
#include <cstring>

namespace {

const QList<FixtureEntry> previous = {{"one.dff", "one"}, {"two.txd", "two"}};

QStringList stagingFolders(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList({"KLVN-save-*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

// What a save of a.img killed between its renames leaves: the archive only in its staging
// folder, plus the folder of an earlier save killed while writing.
void interruptedSave(OpenArchive& o)
{
    o.file("KLVN-save-moved1", ".target", "a.img");
    o.file("KLVN-save-moved1", "original.img", ver2Archive(previous));
    o.file("KLVN-save-moved1", "new.img", ver2Archive({{"one.dff", "edited"}}));
    o.file("KLVN-save-partly", ".target", "a.img");
    o.file("KLVN-save-partly", "new.img", QByteArray(100, 'p'));
}

TEST(OpenAfterInterruptedSave, OffersThePreviousVersionAndRemovesUnfinishedCopies)
{
    OpenArchive o;
    interruptedSave(o);
    o.dialogs->answer("question", QMessageBox::Yes);
    const QString path = o.dir.filePath("a.img");
    o.w.open(path);

    ASSERT_EQ(o.dialogs->asked.size(), 1);
    EXPECT_EQ(o.dialogs->asked[0].title, "Restore archive?");
    const QString kept = o.dir.filePath("KLVN-save-moved1");
    EXPECT_EQ(o.dialogs->asked[0].text, "Saving " + path
                                              + " was interrupted and left it incomplete. Put back its previous version, "
                                                "kept in "
                                              + kept + "?");
    EXPECT_EQ(readAssetFile(path), ver2Archive(previous));
    EXPECT_TRUE(stagingFolders(o.dir).isEmpty());
    ASSERT_EQ(o.w.openDocument().archive.entries.size(), 2);
    EXPECT_EQ(readEntryData(o.w.openDocument().archive, 0).left(3), QByteArray("one"));
    EXPECT_EQ(o.w.statusBar()->currentMessage(), "Restored " + path + " from " + kept);
}

TEST(OpenAfterInterruptedSave, DecliningKeepsThePreviousVersionWhereItIs)
{
    OpenArchive o;
    interruptedSave(o);
    o.dialogs->answer("question", QMessageBox::No);
    const QString path = o.dir.filePath("a.img");
    o.w.open(path);

    // The unfinished copy is gone and said so; the previous version stays for the user.
    EXPECT_EQ(stagingFolders(o.dir), QStringList{"KLVN-save-moved1"});
    EXPECT_EQ(o.dialogs->warnings(),
              QStringList{"Cannot open " + path + "\n" + QString::fromLocal8Bit(std::strerror(ENOENT))});
    EXPECT_EQ(o.w.statusBar()->currentMessage(),
              "Removed unfinished save folders: " + o.dir.filePath("KLVN-save-partly"));

    // A complete archive beside a folder of unfinished work opens with the folder removed.
    OpenArchive other;
    other.file("KLVN-save-partly", ".target", "gta3.img");
    other.file("KLVN-save-partly", "new.img", QByteArray(100, 'p'));
    other.open({{"one.dff", "one"}});
    EXPECT_TRUE(stagingFolders(other.dir).isEmpty());
    EXPECT_EQ(other.w.statusBar()->currentMessage(),
              "Removed unfinished save folders: " + other.dir.filePath("KLVN-save-partly"));
}

// A kill while a finished save removed its folder leaves the previous archive there, and maybe
// no name of its target; opening offers to remove such folders, each shown with its size.
TEST(OpenAfterInterruptedSave, OffersToRemoveFoldersNothingNeeds)
{
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        OpenArchive o;
        o.file("KLVN-save-named1", ".target", "gta3.img");
        o.file("KLVN-save-named1", "original.img", QByteArray(3000, 'o'));
        o.file("KLVN-save-nomark", "original.img", QByteArray(1024, 'o'));
        o.dialogs->answer("question", answer);
        o.open({{"one.dff", "one"}});

        ASSERT_EQ(o.dialogs->asked.size(), 1);
        EXPECT_EQ(o.dialogs->asked[0].title, "Remove leftover save folders?");
        const QString named = o.dir.filePath("KLVN-save-named1");
        const QString nomark = o.dir.filePath("KLVN-save-nomark");
        EXPECT_EQ(o.dialogs->asked[0].text, "Interrupted saves left these folders in " + o.dir.path()
                                                + ", beside gta3.img:\n\nKLVN-save-named1 — "
                                                + QLocale().formattedDataSize(3000 + 8) + "\nKLVN-save-nomark — "
                                                + QLocale().formattedDataSize(1024)
                                                + "\n\nThe archive does not need them. Remove them?");
        if (answer == QMessageBox::Yes) {
            EXPECT_TRUE(stagingFolders(o.dir).isEmpty());
            EXPECT_EQ(o.w.statusBar()->currentMessage(), "Removed leftover save folders: " + named + ", " + nomark);
        } else {
            EXPECT_EQ(stagingFolders(o.dir), (QStringList{"KLVN-save-named1", "KLVN-save-nomark"}));
        }
        EXPECT_EQ(o.w.openDocument().archive.entries.size(), 1);
    }
}

} // namespace
