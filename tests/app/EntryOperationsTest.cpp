/*
 * Exercises the Add, Replace, Extract and Remove buttons on small archives written to a scratch
 * folder, with each dialog answered from a script. Edits live in the open document: an added or
 * replaced entry carries its bytes in memory with size 0, while an untouched one has its size in
 * the file, and the checks use this to tell the two apart. The archive file must stay as it was,
 * since none of these tests saves. Failing input is tried repeatedly on one window, so a leftover
 * from one case would show up in the next.
 */
#include "app/MainWindow.h"

#include "ArchivePaneTesting.h"
#include "archive/AssetFile.h"
#include "renderware/Require.h"

#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>
#include <QStatusBar>

namespace {

// Shared tail of the messages for refused names; the window puts the file name and a colon in
// front of it.
const QString NameRule23 = "Use 1 to 23 ASCII characters without path separators.";

QList<FixtureEntry> threeEntries()
{
    return {{"tex.txd", dictionaryChunk({argbNative("a")})}, {"readme.txt", "hello"}, {"notes.bin", "12345"}};
}

// The archive is exactly as opened: entries, list, selection and clean state.
void expectUntouched(const MainWindow& w, int currentRow = 0)
{
    EXPECT_EQ(entryNames(w.openDocument().archive), QStringList({"tex.txd", "readme.txt", "notes.bin"}));
    EXPECT_EQ(rowTexts(w.archivePane().archiveList), QStringList({"tex.txd", "readme.txt", "notes.bin"}));
    // Replacing an entry keeps its name, so the name checks above would miss it. A replaced entry
    // has size 0, which this loop catches.
    for (const ImgEntry& entry : w.openDocument().archive.entries)
        EXPECT_GT(entry.size, 0) << entry.name.toStdString(); // still read from the file
    // Row 0 is the default because opening an archive makes its first entry current.
    EXPECT_EQ(w.archivePane().archiveList->currentRow(), currentRow);
    EXPECT_FALSE(w.isWindowModified());
    EXPECT_FALSE(w.headerBar().saveButton->isEnabled());
}

// The chosen files keep their order and go after the existing entries, so the first of them gets
// index 3 and becomes the current row.
TEST(AddEntries, AppendsTheChosenFilesInMemoryAndShowsTheFirst)
{
    OpenArchive o;
    o.open(threeEntries());
    MainWindow& w = o.w;
    const QString longest = "abcdefghijklmnopqrs.txt"; // 23 characters
    // Tex.txd.bak begins like the entry tex.txd but is a different name, so it must be accepted: a
    // clash needs the whole name to match.
    const QStringList chosen = {o.file("in", longest, "first"), o.file("in", "radio.mp3", "second"),
                                o.file("in", "Tex.txd.bak", "third")};
    o.dialogs->answer("openMany", chosen);
    pressButton(w.archivePane().archivePane, "Add");

    ASSERT_EQ(o.dialogs->asked.size(), 1);
    EXPECT_EQ(o.dialogs->asked[0].title, "Add entries");
    EXPECT_EQ(o.dialogs->asked[0].text, QFileInfo(o.path).absolutePath()); // beside the archive
    EXPECT_EQ(o.dialogs->asked[0].extra, QStringList{""}); // no filter
    EXPECT_TRUE(o.dialogs->warnings().isEmpty());
    EXPECT_EQ(rowTexts(w.archivePane().archiveList),
              QStringList({"tex.txd", "readme.txt", "notes.bin", longest, "radio.mp3", "Tex.txd.bak"}));
    EXPECT_EQ(w.openDocument().archive.entries[3].data, "first");
    EXPECT_EQ(w.openDocument().archive.entries[4].data, "second");
    EXPECT_EQ(w.openDocument().archive.entries[5].data, "third");
    // Offset and size stay 0 because the new entries have no place in the archive file until it is
    // saved.
    for (int i = 3; i < 6; ++i) {
        EXPECT_EQ(w.openDocument().archive.entries[i].size, 0);
        EXPECT_EQ(w.openDocument().archive.entries[i].offset, 0);
    }
    EXPECT_EQ(w.archivePane().archiveList->currentRow(), 3);
    EXPECT_EQ(w.openDocument().currentIndex, 3);
    EXPECT_EQ(w.statusBar()->currentMessage(), "Added 3 entries");
    EXPECT_TRUE(w.isWindowModified());
    EXPECT_TRUE(w.headerBar().saveButton->isEnabled());
    // The archive on disk is not touched before Save.
    EXPECT_EQ(readAssetFile(o.path), dirArchive(threeEntries()).img);
}

// Each case with a bad file puts an acceptable file first, so adding files one by one before
// checking the rest would leave fine.txt behind and fail expectUntouched.
TEST(AddEntries, OneBadFileAddsNothing)
{
    OpenArchive o;
    o.open(threeEntries());
    MainWindow& w = o.w;
    const QString good = o.file("ok", "fine.txt", "fine");
    struct Case {
        const char* what;
        QStringList chosen;
        QString message;
    };
    const QString missing = o.dir.filePath("ok/missing.txt");
    // The first name has 20 letters plus ".txt", 24 characters, one over the limit. New.txt and
    // NEW.txt lie in different folders, so they stay two files even where the file system ignores
    // case. The folder row passes the folder that the rows above it have filled, so it has to come
    // after them.
    const Case cases[] = {
        {"24 characters", {good, o.file("bad", "abcdefghijklmnopqrst.txt", "x")}, "abcdefghijklmnopqrst.txt" ": " + NameRule23},
        {"trailing space", {good, o.file("bad", "space.txt ", "x")}, "space.txt " ": " + NameRule23},
        {"leading space", {good, o.file("bad", " space.txt", "x")}, " space.txt" ": " + NameRule23},
        {"non-ASCII", {good, o.file("bad", "café.txt", "x")}, "café.txt" ": " + NameRule23},
        {"existing entry in another case", {good, o.file("bad", "README.TXT", "x")},
         "Already present: README.TXT. Use Replace."},
        {"two chosen files in different cases", {good, o.file("bad", "New.txt", "x"), o.file("ok", "NEW.txt", "y")},
         "Already present: NEW.txt. Use Replace."},
        {"the same file twice", {good, good}, "Already present: fine.txt. Use Replace."},
        {"empty file", {good, o.file("bad", "empty.txt", "")}, "Cannot import an empty file"},
        {"missing file", {good, missing}, "Cannot read " + missing},
        {"folder", {good, o.dir.filePath("bad")}, "Cannot read " + o.dir.filePath("bad")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the record keeps the previous case's message out of warnings(), which is
        // compared as a complete list.
        o.dialogs->asked.clear();
        o.dialogs->answer("openMany", c.chosen);
        pressButton(w.archivePane().archivePane, "Add");
        EXPECT_EQ(o.dialogs->warnings(), QStringList{c.message});
        expectUntouched(w);
    }

    // Nothing chosen: nothing asked after the dialog, nothing changed.
    o.dialogs->asked.clear();
    o.dialogs->answer("openMany", QStringList());
    pressButton(w.archivePane().archivePane, "Add");
    // The one record is the file picker itself.
    EXPECT_EQ(o.dialogs->asked.size(), 1);
    expectUntouched(w);
    EXPECT_TRUE(o.dialogs->allAnswered());
}

// Points the Desktop at a scratch folder for one test.
struct ScratchDesktop {
    // The old values are read in the initialisers, before the body overwrites the variables.
    // XDG_CONFIG_HOME is redirected too, because on Linux Qt looks there for the user's own
    // setting of the Desktop folder, which would win over HOME.
    explicit ScratchDesktop(const QString& home)
        : oldHome(qgetenv("HOME"))
        , oldConfig(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("HOME", home.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home + "/.config").toLocal8Bit());
        // Must come after both variables are set, or it would return the real Desktop. The call
        // gives a path without creating the folder, hence mkpath.
        path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        QDir().mkpath(path);
    }
    ~ScratchDesktop()
    {
        qputenv("HOME", oldHome);
        // qgetenv returns an empty array for a variable that was not set, so an empty old value is
        // restored by unsetting it.
        if (oldConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
    }
    QByteArray oldHome;
    QByteArray oldConfig;
    QString path;
};

// The picker's start folder has three sources in turn: the Desktop while no folder has been used,
// then the folder of the last chosen file, and the Desktop again when it alone holds a file with
// the suggested name.
TEST(ReplaceEntry, KeepsTheNameAndStartsInTheLastFolderOrOnTheDesktop)
{
    OpenArchive o;
    o.open({{"tex.txd", dictionaryChunk({argbNative("a")})}, {"a:b.txt", "hello"}, {"notes.bin", "12345"}});
    MainWindow& w = o.w;
    // Declared after the archive, so it is destroyed first and the environment is restored before
    // the scratch folder goes away.
    const ScratchDesktop desktop(o.dir.filePath("home"));
    // Has to stop the test on a failure: the code below deletes and writes notes.bin on this
    // Desktop, which must not be the user's own.
    ASSERT_TRUE(desktop.path.startsWith(o.dir.path())) << desktop.path.toStdString();
    w.archivePane().archiveList->setCurrentRow(1);

    // No folder yet: the Desktop, with the entry's safe file name preselected.
    const QString chosen = o.file("pick", "other-name.dat", "replacement");
    o.dialogs->answer("open", chosen);
    pressButton(w.archivePane().archivePane, "Replace");
    ASSERT_EQ(o.dialogs->asked.size(), 1);
    EXPECT_EQ(o.dialogs->asked[0].title, "Replacement for a:b.txt");
    EXPECT_EQ(o.dialogs->asked[0].text, desktop.path + "/a_b.txt");
    EXPECT_EQ(o.dialogs->asked[0].extra, QStringList{""});
    EXPECT_TRUE(o.dialogs->warnings().isEmpty());
    EXPECT_EQ(entryNames(w.openDocument().archive), QStringList({"tex.txd", "a:b.txt", "notes.bin"}));
    EXPECT_EQ(w.openDocument().archive.entries[1].data, "replacement");
    // Size 0 marks the entry as held in memory, though its name and row stay the same.
    EXPECT_EQ(w.openDocument().archive.entries[1].size, 0);
    EXPECT_EQ(w.archivePane().archiveList->currentRow(), 1);
    EXPECT_EQ(w.statusBar()->currentMessage(), "Replaced a:b.txt with other-name.dat");
    EXPECT_TRUE(w.isWindowModified());
    EXPECT_TRUE(w.headerBar().saveButton->isEnabled());
    EXPECT_EQ(w.openDocument().lastFolder, o.dir.filePath("pick"));

    // From now on the last folder, unless only the Desktop holds the suggested file.
    struct Case {
        const char* what;
        bool inLastFolder;
        bool onDesktop;
        QString startFolder;
    };
    const Case cases[] = {
        {"neither", false, false, o.dir.filePath("pick")},
        {"only the desktop", false, true, desktop.path},
        {"both", true, true, o.dir.filePath("pick")},
    };
    w.archivePane().archiveList->setCurrentRow(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share both folders, so each starts by removing what an earlier one left.
        // Without this the Desktop's file from the second case would still be there for any case
        // added after it.
        QFile::remove(o.dir.filePath("pick/notes.bin"));
        QFile::remove(desktop.path + "/notes.bin");
        if (c.inLastFolder)
            o.file("pick", "notes.bin", "in pick");
        if (c.onDesktop)
            EXPECT_TRUE(writeFixtureFile(desktop.path + "/notes.bin", "on desktop"));
        o.dialogs->answer("open", QString()); // cancelled
        pressButton(w.archivePane().archivePane, "Replace");
        // back() picks the newest question, because the record is not cleared between these cases.
        EXPECT_EQ(o.dialogs->asked.back().text, c.startFolder + "/notes.bin");
        EXPECT_EQ(w.openDocument().lastFolder, o.dir.filePath("pick")); // a cancel keeps it
        // Still the size from the file: the 5 bytes of notes.bin take up one whole sector of 2048.
        EXPECT_EQ(w.openDocument().archive.entries[2].size, 2048);
    }
    EXPECT_TRUE(o.dialogs->allAnswered());
}

// Replace acts on the current row, which is row 0 after opening, and a file that cannot be read
// must leave that entry reading from the archive.
TEST(ReplaceEntry, AFailedReadChangesNothing)
{
    OpenArchive o;
    o.open(threeEntries());
    MainWindow& w = o.w;
    const QString empty = o.file("pick", "empty.txt", "");
    const QString missing = o.dir.filePath("pick/missing.txt");
    const std::pair<QString, QString> cases[] = {
        {empty, "Cannot import an empty file"},
        {missing, "Cannot read " + missing},
    };
    for (const auto& [path, message] : cases) {
        o.dialogs->asked.clear();
        o.dialogs->answer("open", path);
        pressButton(w.archivePane().archivePane, "Replace");
        EXPECT_EQ(o.dialogs->warnings(), QStringList{message});
        expectUntouched(w);
    }

    // With nothing current the button does nothing.
    o.dialogs->asked.clear();
    // Row -1 clears the current entry, and the document's index has to follow it, since Replace
    // would otherwise still have a target.
    w.archivePane().archiveList->setCurrentRow(-1);
    EXPECT_EQ(w.openDocument().currentIndex, -1);
    pressButton(w.archivePane().archivePane, "Replace");
    EXPECT_TRUE(o.dialogs->asked.isEmpty());
}

TEST(ExtractEntries, OneEntryGoesWhereTheUserSays)
{
    OpenArchive o;
    o.open({{"tex.txd", "texture"}, {"..", "dots"}, {"a:b/c.txt", "colon"}});
    MainWindow& w = o.w;
    struct Case {
        int row;
        QString suggested;
        QByteArray bytes;
    };
    // Characters that a file name cannot hold become underscores, so a:b/c.txt is suggested as
    // a_b_c.txt. The name ".." would point to the parent folder and falls back to "asset".
    const Case cases[] = {
        {2, "a_b_c.txt", "colon"},
        {1, "asset", "dots"},
        {0, "tex.txd", "texture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suggested.toStdString());
        w.archivePane().archiveList->setCurrentRow(c.row);
        const QString target = o.dir.filePath("out-" + c.suggested);
        o.dialogs->answer("save", target);
        pressButton(w.archivePane().archivePane, "Extract");
        EXPECT_EQ(o.dialogs->asked.back().title, "Extract");
        EXPECT_EQ(o.dialogs->asked.back().text, o.dir.filePath(c.suggested)); // beside the archive
        EXPECT_EQ(o.dialogs->asked.back().extra, QStringList{""});
        // Extraction writes the entry as stored, in whole sectors, so "dots" comes out with its
        // padding and not as 4 bytes.
        EXPECT_EQ(readFixtureFile(target), sectorPadded(c.bytes));
    }
    EXPECT_TRUE(o.dialogs->warnings().isEmpty());
    EXPECT_FALSE(w.isWindowModified());

    // Cancelled: nothing written, no message.
    const QString before = w.statusBar()->currentMessage();
    o.dialogs->answer("save", QString());
    pressButton(w.archivePane().archivePane, "Extract");
    EXPECT_EQ(w.statusBar()->currentMessage(), before);
    // One file from each of the three cases; a fourth would mean that the cancelled picker still
    // wrote something.
    EXPECT_EQ(QDir(o.dir.path()).entryList({"out-*"}, QDir::Files).size(), 3);
    EXPECT_TRUE(o.dialogs->allAnswered());
}

// A taken name gets the first free number in front, whether the file was there before or was
// written moments ago in the same extraction. Existing files are not overwritten.
TEST(ExtractEntries, SeveralEntriesGetNumberedNamesBesideExistingFiles)
{
    OpenArchive o;
    o.open({{"tex.txd", "texture"}, {"..", "dots"}, {"a:b", "colon"}, {"a?b", "question"}, {"skip.bin", "no"}});
    MainWindow& w = o.w;
    const QString folder = o.dir.filePath("out");
    o.file("out", "tex.txd", "old one");
    o.file("out", "2_tex.txd", "old two");

    // Makes row 0 current and selected; the loop then extends the selection to rows 1 to 3 and
    // leaves out skip.bin.
    w.archivePane().archiveList->setCurrentRow(0);
    for (int row : {1, 2, 3})
        w.archivePane().archiveList->item(row)->setSelected(true);
    o.dialogs->answer("folder", folder);
    pressButton(w.archivePane().archivePane, "Extract");
    EXPECT_EQ(o.dialogs->asked.back().title, "Extract selected files");
    EXPECT_EQ(o.dialogs->asked.back().text, QFileInfo(o.path).absolutePath()); // beside the archive
    EXPECT_TRUE(o.dialogs->warnings().isEmpty());
    EXPECT_EQ(w.statusBar()->currentMessage(), "Extracted 4 files");

    EXPECT_EQ(readFixtureFile(folder + "/tex.txd"), "old one");
    EXPECT_EQ(readFixtureFile(folder + "/2_tex.txd"), "old two");
    // tex.txd and 2_tex.txd are both taken, so the entry ends up as 3_tex.txd.
    EXPECT_EQ(readFixtureFile(folder + "/3_tex.txd"), sectorPadded("texture"));
    EXPECT_EQ(readFixtureFile(folder + "/asset"), sectorPadded("dots"));
    EXPECT_EQ(readFixtureFile(folder + "/a_b"), sectorPadded("colon"));
    // Both a:b and a?b turn into a_b. The first in archive order gets the plain name and the
    // second becomes 2_a_b.
    EXPECT_EQ(readFixtureFile(folder + "/2_a_b"), sectorPadded("question"));
    // Two old files plus four extracted ones; skip.bin would make it seven.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 6);
    EXPECT_FALSE(w.isWindowModified());

    // Cancelling the folder writes nothing.
    o.dialogs->answer("folder", QString());
    pressButton(w.archivePane().archivePane, "Extract");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 6);
    EXPECT_TRUE(o.dialogs->allAnswered());
}

// Entries are written one after another, so a failure in the middle leaves the earlier files in
// place and the later entries untried.
TEST(ExtractEntries, AFailureStopsAndKeepsWhatWasWritten)
{
    OpenArchive o;
    o.open({{"first.bin", "one"}, {"second.bin", "two"}, {"third.bin", "three"}});
    MainWindow& w = o.w;
    // The archive file loses its last two sectors after opening, so the second read fails.
    ASSERT_TRUE(QFile::resize(o.path, 2048));
    w.archivePane().archiveList->selectAll();
    const QString folder = o.dir.filePath("out");
    QDir().mkpath(folder);
    o.dialogs->answer("folder", folder);
    pressButton(w.archivePane().archivePane, "Extract");
    EXPECT_EQ(o.dialogs->warnings(), QStringList{"Incomplete read: second.bin"});
    // second.bin must not appear even as a partial file, and third.bin shows that the run ended at
    // the first error.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"first.bin"});
    EXPECT_EQ(readFixtureFile(folder + "/first.bin"), sectorPadded("one"));
    EXPECT_FALSE(w.statusBar()->currentMessage().startsWith("Extracted"));
}

// After a removal the same row number stays current, or the new last row when the removed entry
// was the last one.
TEST(RemoveEntry, AsksAndKeepsTheSelectionInRange)
{
    OpenArchive o;
    o.open({{"a.bin", "1"}, {"b.bin", "2"}, {"c.bin", "3"}, {"d.bin", "4"}, {"e.bin", "5"}});
    MainWindow& w = o.w;
    w.archivePane().archiveList->setCurrentRow(4);

    o.dialogs->answer("question", QMessageBox::No);
    pressButton(w.archivePane().archivePane, "Remove");
    ASSERT_EQ(o.dialogs->asked.size(), 1);
    EXPECT_EQ(o.dialogs->asked[0].title, "Remove entry");
    EXPECT_EQ(o.dialogs->asked[0].text, "Remove e.bin from this copy?");
    EXPECT_EQ(w.openDocument().archive.entries.size(), 5);
    EXPECT_FALSE(w.isWindowModified());

    // The last of five: the new last entry is shown.
    o.dialogs->answer("question", QMessageBox::Yes);
    pressButton(w.archivePane().archivePane, "Remove");
    EXPECT_EQ(rowTexts(w.archivePane().archiveList), QStringList({"a.bin", "b.bin", "c.bin", "d.bin"}));
    // Row 4 no longer exists, so the selection moves back to row 3, and the document's index and
    // the preview label have to agree with it.
    EXPECT_EQ(w.archivePane().archiveList->currentRow(), 3);
    EXPECT_EQ(w.openDocument().currentIndex, 3);
    EXPECT_EQ(w.previewArea().infoLabel->text(), "d.bin");
    EXPECT_TRUE(w.isWindowModified());
    EXPECT_TRUE(w.headerBar().saveButton->isEnabled());

    // One in the middle: its successor takes the row.
    w.archivePane().archiveList->setCurrentRow(1);
    o.dialogs->answer("question", QMessageBox::Yes);
    pressButton(w.archivePane().archivePane, "Remove");
    EXPECT_EQ(rowTexts(w.archivePane().archiveList), QStringList({"a.bin", "c.bin", "d.bin"}));
    // c.bin moves up from row 2 to row 1. The index keeps its value but now means another entry,
    // so the label is checked to prove that the preview was refreshed.
    EXPECT_EQ(w.openDocument().currentIndex, 1);
    EXPECT_EQ(w.previewArea().infoLabel->text(), "c.bin");
    EXPECT_TRUE(o.dialogs->warnings().isEmpty());
    EXPECT_EQ(readAssetFile(o.path).size(), 5 * 2048); // the file waits for Save
}

// An empty archive is a valid state: the index becomes -1, the preview label is emptied and the
// document still counts as modified.
TEST(RemoveEntry, RemovingTheOnlyEntryLeavesNothingSelected)
{
    OpenArchive o;
    o.open({{"only.bin", "1"}});
    MainWindow& w = o.w;
    o.dialogs->answer("question", QMessageBox::Yes);
    pressButton(w.archivePane().archivePane, "Remove");
    EXPECT_TRUE(w.openDocument().archive.entries.isEmpty());
    EXPECT_EQ(w.archivePane().archiveList->count(), 0);
    EXPECT_EQ(w.openDocument().currentIndex, -1);
    EXPECT_EQ(w.previewArea().infoLabel->text(), "");
    EXPECT_TRUE(w.isWindowModified());

    // Nothing current now: Remove asks nothing.
    pressButton(w.archivePane().archivePane, "Remove");
    // Still the one question from the removal above; a second would mean that Remove acted on an
    // index that no longer exists.
    EXPECT_EQ(o.dialogs->asked.size(), 1);
}

} // namespace
