/*
 * Drives the main window through Save and "Save as…" with scripted dialogs, then checks the bytes
 * on disk, the document's path and modified state, the title and the status message. A test queues
 * its dialog answers first, triggers the button or shortcut, and then reads what the dialogs
 * recorded, so the order of queued answers follows the order in which the dialogs open. Standalone
 * files, IMG + DIR pairs and VER2 archives are covered, along with failed writes and questions
 * about existing names. Archives are read back through a second window, so the result comes from
 * disk and not from the document still in memory.
 */
#include "app/MainWindow.h"

#include "ArchivePaneTesting.h"
#include "archive/AssetFile.h"
#include "renderware/Require.h"
#include "archive/MoveFile.h"
#include "support/Mp3Fixtures.h"

#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>

namespace {

// Both tests that make a write fail expect this as the box's informative text, compared whole, so
// a change of wording in the program has to be made here too.
const QString StillInMemory =
    "Your edits are still in memory. Close any program using the file or choose another writable folder.";

// Every byte combined with 0x22, the key of the game's radio files.
QByteArray xor22(QByteArray bytes)
{
    // XOR undoes itself, so one helper builds the encoded input and also the expected encoded
    // output: 0xFF becomes 0xDD, and 0xDD becomes 0xFF again. The operands are promoted to int,
    // hence the cast back to char.
    for (char& c : bytes)
        c = char(c ^ 0x22);
    return bytes;
}

// Ctrl+S or Ctrl+Shift+S, until its button is clicked: a button's shortcut clicks it after
// its short press animation. A disabled button takes no shortcut at all.
void pressKeys(MainWindow& w, Qt::KeyboardModifiers modifiers)
{
    // Shift alone decides which button is watched; the key is S in both cases, so callers pass
    // Control with or without Shift.
    QPushButton* button = modifiers & Qt::ShiftModifier ? w.headerBar().saveAsButton : w.headerBar().saveButton;
    // The spy has to exist before the key is sent, or a click could go uncounted.
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::keyClick(&w, Qt::Key_S, modifiers);
    // Waiting runs the event loop, which lets the delayed click arrive. For a disabled button no
    // click will come, so waiting would use up the five seconds and then fail.
    if (button->isEnabled())
        EXPECT_TRUE(QTest::qWaitFor([&] { return clicked.count() > 0; }, 5000));
}

// Opens pack.txd with three textures and removes the last one through the block pane.
QString openEditedDictionary(OpenArchive& o)
{
    // The three names make the result easy to tell apart: a, b and c is the untouched file, a and
    // b the edited one.
    const QString path = putFile(o.dir, "pack.txd", dictionaryChunk({argbNative("a"), argbNative("b"), argbNative("c")}));
    o.w.open(path);
    // Rows count from zero, so row 2 is the third texture, "c".
    o.w.blockPane().blockList->setCurrentRow(2);
    // The confirmation opens while the button press is being handled, so its answer must be queued
    // before the press.
    o.dialogs->answer("question", QMessageBox::Yes);
    pressButton(o.w.blockPane().blockPane, "Remove");
    EXPECT_TRUE(o.w.isWindowModified());
    // Drops the record of the removal question, so that callers can count dialogs from zero.
    o.dialogs->asked.clear();
    return path;
}

// Entry names and bytes of an archive as a fresh window reads it back.
QList<std::pair<QString, QByteArray>> reopened(const QString& path)
{
    // A window of its own has no unsaved edits to show; whatever it lists was really written.
    TestWindow t;
    t.window.open(path);
    EXPECT_TRUE(t.dialogs->warnings().isEmpty()) << t.dialogs->warnings().join("; ").toStdString();
    QList<std::pair<QString, QByteArray>> out;
    // Entry data comes back filled up to whole sectors, which is why callers compare with
    // sectorPadded("one") and not with "one".
    for (qsizetype i = 0; i < t.window.openDocument().archive.entries.size(); ++i)
        out.append({t.window.openDocument().archive.entries[i].name, readEntryData(t.window.openDocument().archive, i)});
    return out;
}

// Saving in place asks nothing, clears the modified state and switches the Save button off, which
// in turn makes the shortcut do nothing.
TEST(Save, WritesAStandaloneFileInPlace)
{
    OpenArchive o;
    MainWindow& w = o.w;
    const QString path = openEditedDictionary(o);
    w.headerBar().saveButton->click();
    EXPECT_TRUE(o.dialogs->asked.isEmpty());
    EXPECT_EQ(readAssetFile(path), dictionaryChunk({argbNative("a"), argbNative("b")}));
    EXPECT_EQ(w.statusBar()->currentMessage(), "Saved " + path);
    EXPECT_FALSE(w.isWindowModified());
    EXPECT_FALSE(w.headerBar().saveButton->isEnabled());
    // "[*]" is Qt's placeholder for the modified marker, and windowTitle() returns it unreplaced.
    // The title therefore reads the same with or without edits, and isWindowModified() has to be
    // checked separately.
    EXPECT_EQ(w.windowTitle(), "pack.txd [*] — KLVN");

    // Ctrl+S without changes does nothing, not even a message.
    w.statusBar()->showMessage("before");
    // "before" acts as a marker: a save that ran after all would replace it with "Saved" and the
    // path.
    pressKeys(w, Qt::ControlModifier);
    EXPECT_EQ(w.statusBar()->currentMessage(), "before");
    EXPECT_TRUE(o.dialogs->asked.isEmpty());
}

// Walks one failing document through the three ways out of the failure box: cancel, "Save as…"
// then cancelled, and "Save as…" carried through. The edits have to survive the first two, because
// the third writes them.
TEST(Save, AFailureOffersSaveAsAndKeepsTheEdits)
{
    OpenArchive o;
    MainWindow& w = o.w;
    const QString path = openEditedDictionary(o);
    // A folder where the file was: no file can be written there, not even by root.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkdir(path));

    // Cancel: nothing else happens.
    o.dialogs->answer("choice", 0);
    // The queued 0 is an index into the box's choices, here "Cancel"; 1 is "Save as…", as the list
    // checked below shows.
    pressKeys(w, Qt::ControlModifier);
    ASSERT_EQ(o.dialogs->asked.size(), 1);
    const ScriptedDialogs::Asked box = o.dialogs->asked[0];
    EXPECT_EQ(box.kind, "choice");
    EXPECT_EQ(box.title, "Save failed");
    EXPECT_TRUE(box.text.startsWith("Cannot save " + path + "\n")) << box.text.toStdString();
    EXPECT_EQ(box.informative, StillInMemory);
    EXPECT_EQ(box.extra, QStringList({"Cancel", "Save as…"}));
    EXPECT_TRUE(w.isWindowModified());
    EXPECT_TRUE(w.headerBar().saveButton->isEnabled());
    EXPECT_TRUE(o.dialogs->warnings().isEmpty());

    // "Save as…" opens the copy dialog at once; cancelling it keeps everything.
    o.dialogs->asked.clear();
    o.dialogs->answer("choice", 1);
    // An empty path stands for a save dialog that was cancelled. It is queued after the choice
    // because that dialog opens second.
    o.dialogs->answer("save", QString());
    w.headerBar().saveButton->click();
    ASSERT_EQ(o.dialogs->asked.size(), 2);
    EXPECT_EQ(o.dialogs->asked[1].title, "Save a copy");
    EXPECT_EQ(o.dialogs->asked[1].text, path);
    EXPECT_EQ(o.dialogs->asked[1].extra, QStringList{"TXD (*.txd)"});
    EXPECT_TRUE(w.isWindowModified());
    // The document still points at the path that cannot be written, so the next Save fails in the
    // same way and offers the choice again.
    EXPECT_EQ(w.openDocument().documentPath, path);

    // Choosing another place there saves the edits as the new document.
    o.dialogs->answer("choice", 1);
    // Typed without a suffix, so the document's own is added: "rescued" is written as
    // "rescued.txd".
    o.dialogs->answer("save", o.dir.filePath("rescued"));
    w.headerBar().saveButton->click();
    const QString rescued = o.dir.filePath("rescued.txd");
    // Two textures instead of three show that the edited dictionary was written, although two
    // attempts had failed before.
    EXPECT_EQ(readAssetFile(rescued), dictionaryChunk({argbNative("a"), argbNative("b")}));
    EXPECT_EQ(w.openDocument().documentPath, rescued);
    EXPECT_EQ(w.windowTitle(), "rescued.txd [*] — KLVN");
    EXPECT_EQ(w.statusBar()->currentMessage(), "Saved " + rescued);
    EXPECT_FALSE(w.isWindowModified());
    EXPECT_TRUE(o.dialogs->allAnswered());
}

// The new contents reach their final names by a move, so making the move fail tests the last step
// of a save. The old .img and .dir must both stay byte for byte, and the document must stay fit
// for another try.
TEST(Save, AFailedArchiveSaveLeavesFilesAndEditsAsTheyWere)
{
    OpenArchive o;
    MainWindow& w = o.w;
    const QList<FixtureEntry> entries = {{"a.bin", "one"}, {"b.bin", "two"}};
    o.open(entries);
    // Built from the same entries as the opened archive, this gives the expected bytes of both
    // files without reading them beforehand.
    const DirArchiveBytes before = dirArchive(entries);
    o.dialogs->answer("openMany", QStringList{o.file("in", "c.bin", "three")});
    pressButton(w.archivePane().archivePane, "Add");

    // Makes each move report EACCES, whatever its paths, until the fault is taken away again.
    setMoveFileFault([](const QString&, const QString&) { return EACCES; });
    o.dialogs->answer("choice", 0);
    w.headerBar().saveButton->click();
    // Removed before the first ASSERT, which returns from the test when it fails; the fault would
    // otherwise stay set for whatever runs next.
    setMoveFileFault(nullptr);
    // Record 0 is the file chooser opened by "Add", record 1 the failure box.
    ASSERT_EQ(o.dialogs->asked.size(), 2);
    EXPECT_EQ(o.dialogs->asked[1].title, "Save failed");
    EXPECT_TRUE(o.dialogs->asked[1].text.startsWith("Cannot replace " + o.path)) << o.dialogs->asked[1].text.toStdString();
    EXPECT_EQ(o.dialogs->asked[1].informative, StillInMemory);
    EXPECT_TRUE(w.isWindowModified());
    EXPECT_EQ(entryNames(w.openDocument().archive), QStringList({"a.bin", "b.bin", "c.bin"}));
    // Entry 0 still reads from the old archive and so comes padded, while the added entry 2 holds
    // its five bytes in memory. A failed save must not swap either source for a file that was
    // never put in place.
    EXPECT_EQ(readEntryData(w.openDocument().archive, 0), sectorPadded("one"));
    EXPECT_EQ(w.openDocument().archive.entries[2].data, "three");
    EXPECT_EQ(readFixtureFile(o.path), before.img);
    EXPECT_EQ(readFixtureFile(o.dir.filePath("gta3.dir")), before.dir);

    // Once the renames work again the same document saves.
    w.headerBar().saveButton->click();
    EXPECT_EQ(w.statusBar()->currentMessage(), "Saved " + o.path);
    EXPECT_FALSE(w.isWindowModified());
    // The added entry is padded now as well, since it has been through a file.
    EXPECT_EQ(reopened(o.path), (QList<std::pair<QString, QByteArray>>{
                                    {"a.bin", sectorPadded("one")}, {"b.bin", sectorPadded("two")}, {"c.bin", sectorPadded("three")}}));
    EXPECT_TRUE(o.dialogs->allAnswered());
}

// Removing the last entry is allowed in the window, and the refusal comes at saving. The file on
// disk keeps its one entry and the removal stays pending as an edit.
TEST(Save, AnArchiveWithoutEntriesIsRefusedAndKeptOnDisk)
{
    OpenArchive o;
    MainWindow& w = o.w;
    o.open({{"only.bin", "one"}});
    o.dialogs->answer("question", QMessageBox::Yes);
    pressButton(w.archivePane().archivePane, "Remove");
    o.dialogs->answer("choice", 0);
    w.headerBar().saveButton->click();
    // The removal question was recorded first, so the failure box is the last record.
    EXPECT_EQ(o.dialogs->asked.back().title, "Save failed");
    EXPECT_EQ(o.dialogs->asked.back().text, "Select a new IMG name and include at least one file");
    EXPECT_TRUE(w.isWindowModified());
    EXPECT_EQ(reopened(o.path), (QList<std::pair<QString, QByteArray>>{{"only.bin", sectorPadded("one")}}));
    EXPECT_TRUE(o.dialogs->allAnswered());
}

// After a copy the window works on the new file: path, entry name, preview caption and title all
// change together, and the original keeps its three textures because the edits went to the copy
// alone.
TEST(SaveAs, AStandaloneCopyGetsItsExtensionAndBecomesTheDocument)
{
    OpenArchive o;
    MainWindow& w = o.w;
    const QString path = openEditedDictionary(o);
    const QByteArray edited = dictionaryChunk({argbNative("a"), argbNative("b")});

    o.dialogs->answer("save", o.dir.filePath("copy"));
    w.headerBar().saveAsButton->click();
    ASSERT_EQ(o.dialogs->asked.size(), 1);
    EXPECT_EQ(o.dialogs->asked[0].title, "Save a copy");
    EXPECT_EQ(o.dialogs->asked[0].text, path);
    EXPECT_EQ(o.dialogs->asked[0].extra, QStringList{"TXD (*.txd)"});
    const QString copy = o.dir.filePath("copy.txd");
    EXPECT_EQ(readAssetFile(copy), edited);
    EXPECT_EQ(readAssetFile(path), dictionaryChunk({argbNative("a"), argbNative("b"), argbNative("c")}));
    EXPECT_EQ(w.openDocument().documentPath, copy);
    // A standalone file is held as an archive with a single entry, so that entry's name has to
    // follow the new file name.
    EXPECT_EQ(w.openDocument().archive.entries[0].name, "copy.txd");
    EXPECT_EQ(w.previewArea().infoLabel->text(), "copy.txd   /   a"); // shown again under its new name
    EXPECT_EQ(w.windowTitle(), "copy.txd [*] — KLVN");
    EXPECT_EQ(w.statusBar()->currentMessage(), "Saved " + copy);
    EXPECT_FALSE(w.isWindowModified());
    EXPECT_FALSE(w.headerBar().saveButton->isEnabled());

    // A typed extension in another case is kept as typed; cancelling changes nothing.
    o.dialogs->answer("save", o.dir.filePath("Upper.TXD"));
    // The suffix is compared without regard to case; otherwise "Upper.TXD" would have become
    // "Upper.TXD.txd".
    pressKeys(w, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(readAssetFile(o.dir.filePath("Upper.TXD")), edited);
    EXPECT_EQ(w.windowTitle(), "Upper.TXD [*] — KLVN");
    o.dialogs->answer("save", QString());
    w.headerBar().saveAsButton->click();
    EXPECT_EQ(w.openDocument().documentPath, o.dir.filePath("Upper.TXD"));
    EXPECT_TRUE(o.dialogs->allAnswered());
}

// A file without suffix has no extension to add: the typed name is kept as it is.
TEST(SaveAs, AFileWithoutSuffixKeepsTheTypedName)
{
    OpenArchive o;
    MainWindow& w = o.w;
    w.open(putFile(o.dir, "notes", "plain"));
    o.dialogs->answer("save", o.dir.filePath("notes.txt"));
    w.headerBar().saveAsButton->click();
    ASSERT_EQ(o.dialogs->asked.size(), 1);
    // The filter is made from the suffix twice, as label and as pattern: "txd" gives "TXD
    // (*.txd)", and an empty suffix leaves " (*.)".
    EXPECT_EQ(o.dialogs->asked[0].extra, QStringList{" (*.)"});
    const QString copy = o.dir.filePath("notes.txt");
    EXPECT_EQ(readAssetFile(copy), "plain");
    EXPECT_EQ(w.openDocument().documentPath, copy);
    EXPECT_EQ(w.windowTitle(), "notes.txt [*] — KLVN");
}

// Here "Save as…" writes the other format and not a copy: .adf comes out as MP3 and .mp3 as ADF.
// The window stays on the file it opened, so path, entry name, title and footer must be unchanged.
TEST(SaveAs, RadioAudioIsConvertedAndTheDocumentStays)
{
    const QByteArray mp3 = silentMp3(3);
    struct Case {
        QString name;
        QByteArray bytes;
        QString suggested;
        QString filter;
        QString written;
        QByteArray expected;
    };
    // The third case covers a suffix in capitals and a name with several dots: only the last part
    // is exchanged, so "Two.Dots.ADF" suggests "Two.Dots.mp3".
    const Case cases[] = {
        {"clip.adf", xor22(mp3), "clip.mp3", "MP3 (*.mp3)", "out.mp3", mp3},
        {"radio.mp3", mp3, "radio.adf", "ADF (*.adf)", "out.adf", xor22(mp3)},
        {"Two.Dots.ADF", xor22(mp3), "Two.Dots.mp3", "MP3 (*.mp3)", "out.mp3", mp3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        OpenArchive o;
        MainWindow& w = o.w;
        const QString path = putFile(o.dir, c.name, c.bytes);
        w.open(path);
        // Taken before the export, to show afterwards that the preview was not loaded anew from
        // the converted file.
        const QString footer = w.previewArea().footerLabel->text();
        o.dialogs->answer("save", o.dir.filePath("out"));
        w.headerBar().saveAsButton->click();
        ASSERT_EQ(o.dialogs->asked.size(), 1);
        EXPECT_EQ(o.dialogs->asked[0].text, o.dir.filePath(c.suggested)); // beside the document
        EXPECT_EQ(o.dialogs->asked[0].extra, QStringList{c.filter});
        // "out" was typed without a suffix and gets that of the format written, not that of the
        // open document.
        const QString written = o.dir.filePath(c.written);
        EXPECT_EQ(readAssetFile(written), c.expected);
        EXPECT_EQ(readAssetFile(path), c.bytes);
        EXPECT_EQ(w.openDocument().documentPath, path);
        EXPECT_EQ(w.openDocument().archive.entries[0].name, c.name);
        EXPECT_EQ(w.windowTitle(), c.name + " [*] — KLVN");
        EXPECT_EQ(w.previewArea().footerLabel->text(), footer);
        EXPECT_EQ(w.statusBar()->currentMessage(), "Saved " + written);
        EXPECT_FALSE(w.isWindowModified());
        EXPECT_TRUE(o.dialogs->warnings().isEmpty());
    }
}

// This layout writes two files, but the save dialog names only the .img. A .dir already lying
// beside the chosen name would be replaced unseen, so the program has to ask about it.
TEST(SaveAs, AViceCityArchiveAsksBeforeReplacingAnotherCompanion)
{
    OpenArchive o;
    MainWindow& w = o.w;
    const QList<FixtureEntry> entries = {{"a.bin", "one"}, {"b.bin", "two"}};
    o.open(entries);
    o.dialogs->answer("openMany", QStringList{o.file("in", "c.bin", "three")});
    pressButton(w.archivePane().archivePane, "Add");
    const QByteArray foreignDir = dirBytes({{0, 1, "foreign.bin"}});
    // There is an other.dir but no other.img, so the chosen name itself is free and the companion
    // is the one thing to ask about.
    const QString otherDir = putFile(o.dir, "other.dir", foreignDir);
    const QString other = o.dir.filePath("other.img");
    const QList<std::pair<QString, QByteArray>> saved = {
        {"a.bin", sectorPadded("one")}, {"b.bin", sectorPadded("two")}, {"c.bin", sectorPadded("three")}};

    // Cancel: nothing written.
    o.dialogs->asked.clear();
    o.dialogs->answer("save", other);
    o.dialogs->answer("question", QMessageBox::Cancel);
    w.headerBar().saveAsButton->click();
    ASSERT_EQ(o.dialogs->asked.size(), 2);
    EXPECT_EQ(o.dialogs->asked[0].text, o.path);
    EXPECT_EQ(o.dialogs->asked[0].extra, QStringList{"IMG (*.img)"});
    EXPECT_EQ(o.dialogs->asked[1].title, "Replace companion directory?");
    EXPECT_EQ(o.dialogs->asked[1].text, "Also replace " + otherDir + "?");
    // The question comes before any writing, so Cancel leaves neither a new .img nor a changed
    // .dir.
    EXPECT_FALSE(QFileInfo::exists(other));
    EXPECT_EQ(readFixtureFile(otherDir), foreignDir);
    EXPECT_TRUE(w.isWindowModified());
    EXPECT_EQ(w.openDocument().documentPath, o.path);

    // Yes: the copy is written and becomes the document; the old files stay as they were.
    o.dialogs->answer("save", other);
    o.dialogs->answer("question", QMessageBox::Yes);
    w.headerBar().saveAsButton->click();
    EXPECT_TRUE(o.dialogs->warnings().isEmpty());
    EXPECT_EQ(w.openDocument().documentPath, other);
    EXPECT_EQ(w.openDocument().archive.archivePath, other);
    EXPECT_EQ(w.windowTitle(), "other.img [*] — KLVN");
    EXPECT_EQ(w.statusBar()->currentMessage(), "Saved IMG and companion DIR to " + other);
    EXPECT_FALSE(w.isWindowModified());
    EXPECT_FALSE(w.headerBar().saveButton->isEnabled());
    EXPECT_EQ(rowTexts(w.archivePane().archiveList), QStringList({"a.bin", "b.bin", "c.bin"}));
    EXPECT_EQ(reopened(other), saved);
    // The old archive still has two entries; the added c.bin went into the copy alone.
    EXPECT_EQ(readFixtureFile(o.path), dirArchive(entries).img);

    // Onto its own path: no question, though the companion exists.
    o.dialogs->asked.clear();
    o.dialogs->answer("save", other);
    w.headerBar().saveAsButton->click();
    // The single record is the save dialog itself; a question would have made it two.
    EXPECT_EQ(o.dialogs->asked.size(), 1);
    EXPECT_EQ(reopened(other), saved);

    // A new name without extension and without companion: no question either.
    o.dialogs->asked.clear();
    o.dialogs->answer("save", o.dir.filePath("fresh"));
    w.headerBar().saveAsButton->click();
    EXPECT_EQ(o.dialogs->asked.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(o.dir.filePath("fresh.dir")));
    EXPECT_EQ(w.windowTitle(), "fresh.img [*] — KLVN");
    EXPECT_EQ(reopened(o.dir.filePath("fresh.img")), saved);
    EXPECT_TRUE(o.dialogs->allAnswered());
}

// Choosing an existing name brings one question: the dialog's own "replace?", or the
// program's where the dialog never saw the name written (another suffix gets the extension
// added) or, for a Vice City archive, whose companion may be replaced too; never both.
TEST(SaveAs, AnExistingNameIsAskedAboutOnce)
{
    // Each case describes a folder, a typed name and the messages expected; ver2 has no effect
    // where standalone is set. The cases that expect the program's own question run twice, first
    // with Cancel and then with Yes.
    struct Case {
        const char* name;
        bool ver2;
        bool standalone;
        QString typed;
        QStringList existing; // files already in the folder
        QStringList asked;    // after the save dialog, "overwrite {path}" or "question: title / text", naming
                              // {img} (the file written), {dir} (its companion) and {typed}
    };
    const Case cases[] = {
        {"Vice City onto another archive", false, false, "other.img", {"other.img", "other.dir"},
         {"question: Replace archive? / Replace {img} and its companion {dir}?"}},
        {"Vice City onto a lone .img", false, false, "other.img", {"other.img"}, {"question: Replace archive? / Replace {img}?"}},
        {"Vice City beside a lone .dir", false, false, "other.img", {"other.dir"},
         {"question: Replace companion directory? / Also replace {dir}?"}},
        {"Vice City typed with another suffix", false, false, "other.bak", {"other.bak.img", "other.bak.dir"},
         {"question: Replace archive? / Replace {img} and its companion {dir}?"}},
        {"San Andreas onto an existing file", true, false, "other.img", {"other.img"}, {"overwrite {img}"}},
        {"San Andreas typed without suffix", true, false, "other", {"other.img"}, {"overwrite {img}"}},
        {"San Andreas typed with another suffix", true, false, "other.bak", {"other.bak.img"},
         {"question: Replace file? / Replace {img}?"}},
        {"San Andreas typed with another suffix onto nothing", true, false, "other.bak", {}, {}},
        // The dialog asks about the name typed, which is then left alone.
        {"San Andreas typed with another suffix beside that name", true, false, "other.bak", {"other.bak"},
         {"overwrite {typed}"}},
        {"a standalone file onto an existing file", false, true, "other.txt", {"other.txt"}, {"overwrite {img}"}},
        {"a standalone file typed with another suffix", false, true, "other.bak", {"other.bak.txt"},
         {"question: Replace file? / Replace {img}?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenArchive o;
        MainWindow& w = o.w;
        if (c.standalone)
            w.open(putFile(o.dir, "notes.txt", "plain"));
        else
            o.open({{"a.bin", "one"}}, c.ver2);
        const QString opened = w.openDocument().documentPath;
        // All existing files hold "old", which no save here writes, so an untouched file can be
        // told from a replaced one.
        for (const QString& name : c.existing)
            putFile(o.dir, name, "old");
        const QString typed = o.dir.filePath(c.typed);
        const QString ext = c.standalone ? "txt" : "img";
        // Works out the name that should be written: "other.img" stays, while "other" and
        // "other.bak" become "other.img" and "other.bak.img". The comparison is exact, which is
        // enough for the lower-case names in the table.
        const QString target = QFileInfo(typed).suffix() == ext ? typed : typed + "." + ext;
        // completeBaseName() cuts off only the last suffix, so "other.bak.img" leads to
        // "other.bak.dir"; baseName() would stop at the first dot and give "other.dir".
        const QString companion = QFileInfo(target).absolutePath() + "/" + QFileInfo(target).completeBaseName() + ".dir";
        QStringList expected;
        // replace() changes the string it is called on, so it works on a copy of the table's text.
        for (const QString& a : c.asked)
            expected.append(QString(a).replace("{img}", target).replace("{dir}", companion).replace("{typed}", typed));
        // True where the program asks and an answer must be queued. The emptiness test comes first
        // because front() needs an element.
        const bool ours = !expected.isEmpty() && expected.front().startsWith("question: ");
        // Leaves out the save dialog and puts the other records in the table's notation, so that
        // comparing the lists checks wording, order and number at once.
        const auto messages = [&] {
            QStringList out;
            for (const ScriptedDialogs::Asked& a : o.dialogs->asked)
                if (a.kind != "save")
                    out.append(a.kind == "overwrite" ? "overwrite " + a.text : a.kind + ": " + a.title + " / " + a.text);
            return out;
        };

        // The Cancel round has to come first, since it needs the existing files as they were laid
        // out; the Yes round replaces them.
        if (ours) {
            // Cancel there leaves every file as it was, and says so.
            o.dialogs->asked.clear();
            o.dialogs->answer("save", typed);
            o.dialogs->answer("question", QMessageBox::Cancel);
            w.headerBar().saveAsButton->click();
            EXPECT_EQ(messages(), expected);
            ASSERT_EQ(o.dialogs->asked.last().kind, "question");
            EXPECT_EQ(o.dialogs->asked.last().buttons, QMessageBox::Yes | QMessageBox::Cancel);
            EXPECT_EQ(o.dialogs->asked.last().defaultButton, QMessageBox::Cancel);
            for (const QString& name : c.existing)
                EXPECT_EQ(readFixtureFile(o.dir.filePath(name)), "old");
            EXPECT_EQ(w.statusBar()->currentMessage(), "Save cancelled");
            EXPECT_EQ(w.openDocument().documentPath, opened);
            EXPECT_TRUE(o.dialogs->warnings().isEmpty());
        }
        o.dialogs->asked.clear();
        o.dialogs->answer("save", typed);
        // Queued only where a question is expected: an answer left over would make the
        // allAnswered() check below fail.
        if (ours)
            o.dialogs->answer("question", QMessageBox::Yes);
        w.headerBar().saveAsButton->click();
        EXPECT_EQ(messages(), expected);
        EXPECT_TRUE(o.dialogs->allAnswered());
        EXPECT_EQ(w.openDocument().documentPath, target);
        if (c.standalone)
            EXPECT_EQ(readAssetFile(target), "plain");
        else
            EXPECT_EQ(reopened(target), (QList<std::pair<QString, QByteArray>>{{"a.bin", sectorPadded("one")}}));
        // Only the written file and its companion may change. With "other.bak" typed, for example,
        // "other.bak.img" is written and an existing "other.bak" must still say "old".
        for (const QString& name : c.existing)
            if (o.dir.filePath(name) != target && o.dir.filePath(name) != companion)
                EXPECT_EQ(readFixtureFile(o.dir.filePath(name)), "old") << name.toStdString();
    }
}

TEST(SaveAs, ASanAndreasArchiveStaysOneFile)
{
    OpenArchive o;
    MainWindow& w = o.w;
    o.open({{"a.bin", "one"}}, true, "sa");
    // A .dir beside the new name belongs to nobody here: no question.
    putFile(o.dir, "copy.dir", "unrelated");
    o.dialogs->answer("save", o.dir.filePath("copy"));
    w.headerBar().saveAsButton->click();
    EXPECT_EQ(o.dialogs->asked.size(), 1);
    const QString copy = o.dir.filePath("copy.img");
    EXPECT_EQ(w.statusBar()->currentMessage(), "Saved San Andreas IMG to " + copy);
    EXPECT_EQ(w.windowTitle(), "copy.img [*] — KLVN");
    EXPECT_EQ(readFixtureFile(copy).left(4), "VER2");
    EXPECT_EQ(readFixtureFile(o.dir.filePath("copy.dir")), "unrelated");
    EXPECT_EQ(reopened(copy), (QList<std::pair<QString, QByteArray>>{{"a.bin", sectorPadded("one")}}));
}

// A user's session on an archive: every edit, saved in place and as a copy, read back whole.
TEST(EntriesEndToEnd, EditSaveAndReopenBothLayouts)
{
    // Both layouts run through the same steps and the same expected entries; only the checks on
    // the signature and on the .dir at the end tell them apart.
    for (const bool ver2 : {false, true}) {
        SCOPED_TRACE(ver2 ? "VER2" : "IMG + DIR");
        OpenArchive o;
        MainWindow& w = o.w;
        const QByteArray big(5000, 'b'); // more than two sectors
        o.open({{"keep.bin", "keep"}, {"swap.bin", "old"}, {"drop.bin", "drop"}, {"big.bin", big}}, ver2);

        o.dialogs->answer("openMany", QStringList{o.file("in", "new.txt", "added"), o.file("in", "Song.mp3", silentMp3(2))});
        pressButton(w.archivePane().archivePane, "Add");
        // Row 1 is swap.bin. Replacing takes the bytes of whatever.dat but keeps the entry's name,
        // as the expected list below shows.
        w.archivePane().archiveList->setCurrentRow(1);
        o.dialogs->answer("open", o.file("in", "whatever.dat", "replaced"));
        pressButton(w.archivePane().archivePane, "Replace");
        w.archivePane().archiveList->setCurrentRow(2);
        o.dialogs->answer("question", QMessageBox::Yes);
        pressButton(w.archivePane().archivePane, "Remove");
        // Row 2 was drop.bin until a moment ago; with that gone, the same row is big.bin. This
        // order of steps decides which entry gets extracted.
        w.archivePane().archiveList->setCurrentRow(2);
        o.dialogs->answer("save", o.dir.filePath("big-out.bin"));
        pressButton(w.archivePane().archivePane, "Extract");
        // Extracting happens before the save and gives the data with its sector padding, not the
        // 5000 bytes put in.
        EXPECT_EQ(readFixtureFile(o.dir.filePath("big-out.bin")), sectorPadded(big));

        w.headerBar().saveButton->click();
        EXPECT_TRUE(o.dialogs->warnings().isEmpty()) << o.dialogs->warnings().join("; ").toStdString();
        EXPECT_EQ(w.statusBar()->currentMessage(), "Saved " + o.path);
        // Kept entries hold their order and added ones follow at the end in the order they were
        // chosen.
        const QList<std::pair<QString, QByteArray>> expected = {
            {"keep.bin", sectorPadded("keep")}, {"swap.bin", sectorPadded("replaced")},
            {"big.bin", sectorPadded(big)},     {"new.txt", sectorPadded("added")},
            {"Song.mp3", sectorPadded(silentMp3(2))}};
        EXPECT_EQ(reopened(o.path), expected);
        // The saved document is still usable: its entries now come from the new file.
        for (qsizetype i = 0; i < w.openDocument().archive.entries.size(); ++i)
            EXPECT_EQ(readEntryData(w.openDocument().archive, i), expected[i].second);

        const QString copy = o.dir.filePath("copy.img");
        o.dialogs->answer("save", copy);
        w.headerBar().saveAsButton->click();
        EXPECT_TRUE(o.dialogs->warnings().isEmpty());
        EXPECT_EQ(reopened(copy), expected);
        // Writing the copy must not disturb the archive it was made from, which was the open
        // document until then.
        EXPECT_EQ(reopened(o.path), expected);
        EXPECT_EQ(readFixtureFile(copy).startsWith("VER2"), ver2);
        // The copy keeps the layout of its source: a .dir appears beside it for the IMG + DIR pair
        // and not for VER2.
        EXPECT_EQ(QFileInfo::exists(o.dir.filePath("copy.dir")), !ver2);
        EXPECT_TRUE(o.dialogs->allAnswered());
    }
}

} // namespace
