/*
 * Drives a main window through edits, undo and redo, and checks that the document, both lists, the
 * preview and the menu follow. A test opens a fixture, queues answers for the scripted dialogs,
 * presses a button and compares snapshots taken by shown(). Order matters: an answer must be
 * queued before the press that asks for it, and the selection made before the first snapshot,
 * because undo is expected to restore the selection too. Refusals, saving, opening and filter text
 * are checked for their effect on the history.
 */
#include "app/MainWindow.h"

#include "ArchivePaneTesting.h"
#include "archive/AssetFile.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTest>

#include <functional>
#include <ostream>

namespace {

// Puts the same stamp on the texture and on the dictionary around it. This is row 1 of
// mixedEntries(), where the conversion to Vice City starts.
QByteArray sanAndreasDictionary()
{
    NativeFields f = dxt1Fields("d", 9);
    f.stamp = 0x1803FFFF;
    return dictionaryChunk({textureNativeChunk(f)}, 2, 0x1803FFFF);
}

// Rows 0 to 4: two dictionaries of both games, an animation package and a plain file.
QList<FixtureEntry> mixedEntries()
{
    // The tests pick entries by row number, so the order must stay. Rows 0 and 2 hold two blocks,
    // so one can be removed; row 3 holds a single clip, whose removal is refused.
    return {{"pack.txd", dictionaryChunk({argbNative("a"), argbNative("b")})},
            {"sa.txd", sanAndreasDictionary()},
            {"anim.ifp", anpkPackage("pack", {"walk", "run"})},
            {"one.ifp", anpkPackage("single", {"idle"})},
            {"notes.txt", "hello"}};
}

// Everything the window shows of the document: the entries with their bytes (as read now,
// from memory or the file), both lists and their selection, the preview's labels and the mark.
struct Shown {
    QStringList entries;
    QList<QByteArray> bytes;
    int entryRow = -1;
    // Stays empty, with blockRow at -1, while the block pane is hidden, so leftovers in a hidden
    // list cannot make two snapshots differ.
    QStringList blocks;
    int blockRow = -1;
    QString info;
    QString footer;
    bool modified = false;
    bool saveEnabled = false;

    // Compares member by member, so a new field joins the comparisons by itself; PrintTo below
    // must be extended by hand.
    bool operator==(const Shown&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the namespace of Shown.
void PrintTo(const Shown& s, std::ostream* out)
{
    *out << "entries [" << s.entries.join(", ").toStdString() << "] row " << s.entryRow << ", blocks ["
         << s.blocks.join(", ").toStdString() << "] row " << s.blockRow << ", info \"" << s.info.toStdString()
         << "\", footer \"" << s.footer.toStdString() << "\", modified " << s.modified << ", save "
         << s.saveEnabled;
    for (const QByteArray& b : s.bytes)
        *out << ", " << b.size() << " bytes " << qHash(b);
}

Shown shown(const MainWindow& w)
{
    Shown s;
    s.entries = rowTexts(w.archivePane().archiveList);
    // Reading through readEntryData() gives the contents wherever they are held, so an entry
    // edited in memory can be compared with one still in the file.
    for (qsizetype i = 0; i < w.openDocument().archive.entries.size(); ++i)
        s.bytes.append(readEntryData(w.openDocument().archive, i));
    s.entryRow = w.archivePane().archiveList->currentRow();
    // isHidden() asks whether the pane itself was hidden, so it works without the window being on
    // screen, where isVisible() would be false.
    if (!w.blockPane().blockPane->isHidden()) {
        s.blocks = rowTexts(w.blockPane().blockList);
        s.blockRow = w.blockPane().blockList->currentRow();
    }
    s.info = w.previewArea().infoLabel->text();
    s.footer = w.previewArea().footerLabel->text();
    s.modified = w.isWindowModified();
    s.saveEnabled = w.headerBar().saveButton->isEnabled();
    return s;
}

// The Tools menu's two actions: their texts and whether they can be chosen.
void expectHistory(const MainWindow& w, const QString& undo, const QString& redo)
{
    EXPECT_EQ(w.headerBar().undoAction->text(), undo);
    // The text decides the expected state: a bare "Undo" means nothing to undo and a disabled
    // action, while "Undo Remove entry" must be enabled.
    EXPECT_EQ(w.headerBar().undoAction->isEnabled(), undo != "Undo");
    EXPECT_EQ(w.headerBar().redoAction->text(), redo);
    EXPECT_EQ(w.headerBar().redoAction->isEnabled(), redo != "Redo");
}

// The entry goes first because the block list shows that entry's blocks. Block 0 means leave the
// list as the entry change left it, so row 0 is not selected explicitly.
void select(MainWindow& w, int entry, int block = 0)
{
    w.archivePane().archiveList->setCurrentRow(entry);
    if (block != 0)
        w.blockPane().blockList->setCurrentRow(block);
}

void undoKeys(MainWindow& w) { QTest::keySequence(&w, QKeySequence("Ctrl+Z")); }
void redoKeys(MainWindow& w) { QTest::keySequence(&w, QKeySequence("Ctrl+Shift+Z")); }

// Writes a 3 by 2 image with partly transparent pixels (alpha 0x80). Qt picks the file format from
// the extension. EXPECT is used because ASSERT cannot appear in a function that returns a value.
QString putImage(OpenArchive& o, const QString& name)
{
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(0x80405060);
    const QString path = o.dir.filePath(name);
    EXPECT_TRUE(image.save(path));
    return path;
}

void renameTexture(OpenArchive& o, const QString& name)
{
    select(o.w, 0, 1);
    o.dialogs->answer("text", name);
    pressButton(o.w.blockPane().blockPane, "Rename");
}

TEST(UndoRedo, EveryEditGoesBackAndForthWithTheWindowAsTheEditLeftIt)
{
    // The name is also the tail of the menu texts and status messages, so it must match the
    // window's wording exactly.
    struct Case {
        const char* name; // as the menu names the edit
        int entry;
        int block;
        std::function<void(OpenArchive&)> edit;
    };
    const Case cases[] = {
        {"Add entry", 2, 1, [](OpenArchive& o) {
             o.dialogs->answer("openMany", QStringList{o.file("in", "new.txt", "new")});
             pressButton(o.w.archivePane().archivePane, "Add");
         }},
        {"Add entries", 0, 0, [](OpenArchive& o) {
             // Two files in one go make a single step with a plural name: one undo must take both
             // out again.
             o.dialogs->answer("openMany", QStringList{o.file("in", "x.txt", "x"), o.file("in", "y.txd", "y")});
             pressButton(o.w.archivePane().archivePane, "Add");
         }},
        {"Replace entry", 4, 0, [](OpenArchive& o) {
             o.dialogs->answer("open", o.file("in", "other.txt", "replaced"));
             pressButton(o.w.archivePane().archivePane, "Replace");
         }},
        {"Remove entry", 1, 0, [](OpenArchive& o) {
             o.dialogs->answer("question", QMessageBox::Yes);
             pressButton(o.w.archivePane().archivePane, "Remove");
         }},
        {"Rename texture", 0, 1, [](OpenArchive& o) {
             o.dialogs->answer("text", QString("c"));
             pressButton(o.w.blockPane().blockPane, "Rename");
         }},
        {"Remove texture", 0, 0, [](OpenArchive& o) {
             o.dialogs->answer("question", QMessageBox::Yes);
             pressButton(o.w.blockPane().blockPane, "Remove");
         }},
        {"Import texture", 0, 1, [](OpenArchive& o) {
             // Two dialogs follow one another here, so the answers are queued in pairs: the file,
             // then the texture's name.
             o.dialogs->answer("open", putImage(o, "photo.png"));
             o.dialogs->answer("text", QString("photo"));
             pressButton(o.w.blockPane().blockPane, "Import");
         }},
        {"Replace texture", 0, 1, [](OpenArchive& o) {
             o.dialogs->answer("open", o.file("in", "z.txd", dictionaryChunk({dxt1Native("z", 8)})));
             pressButton(o.w.blockPane().blockPane, "Replace");
         }},
        {"Convert TXD to San Andreas PC", 0, 1, [](OpenArchive& o) { o.w.texturePage().toSanAndreasAction()->trigger(); }},
        {"Convert TXD to Vice City PC", 1, 0, [](OpenArchive& o) { o.w.texturePage().toViceCityAction()->trigger(); }},
        {"Rename clip", 2, 1, [](OpenArchive& o) {
             o.dialogs->answer("text", QString("sprint"));
             pressButton(o.w.blockPane().blockPane, "Rename");
         }},
        {"Remove clip", 2, 0, [](OpenArchive& o) {
             o.dialogs->answer("question", QMessageBox::Yes);
             pressButton(o.w.blockPane().blockPane, "Remove");
         }},
        {"Import clip", 2, 1, [](OpenArchive& o) {
             o.dialogs->answer("open", o.file("in", "jump.ifp", anpkPackage("other", {"jump"})));
             o.dialogs->answer("text", QString("jump"));
             pressButton(o.w.blockPane().blockPane, "Import");
         }},
        {"Replace clip", 2, 0, [](OpenArchive& o) {
             const QByteArray twoKeys = dganBody({AnpkObject{.keys = {AnpkKey{}, AnpkKey{.time = 1.0f}}}});
             o.dialogs->answer("open", o.file("in", "jump.ifp", anpkFile("other", {{"jump", twoKeys}})));
             pressButton(o.w.blockPane().blockPane, "Replace");
         }},
        {"Rename package", 2, 1, [](OpenArchive& o) {
             o.dialogs->answer("text", QString("renamed"));
             pressButton(o.w.blockPane().blockPane, "Rename block…");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenArchive o;
        o.open(mixedEntries());
        MainWindow& w = o.w;
        expectHistory(w, "Undo", "Redo");
        select(w, c.entry, c.block);
        const Shown before = shown(w);

        c.edit(o);
        // A refused edit stops here with its warning text. ASSERT leaves the whole test, so later
        // cases do not run.
        ASSERT_TRUE(o.dialogs->warnings().isEmpty()) << o.dialogs->warnings().join('\n').toStdString();
        ASSERT_TRUE(o.dialogs->allAnswered());
        const Shown after = shown(w);
        // Guards the rest of the loop: an edit that changed nothing would satisfy the undo and
        // redo comparisons trivially.
        ASSERT_NE(after.bytes, before.bytes);
        expectHistory(w, QString("Undo ") + c.name, "Redo");

        undoKeys(w);
        EXPECT_EQ(shown(w), before);
        EXPECT_FALSE(w.isWindowModified()); // back to the file as opened
        expectHistory(w, "Undo", QString("Redo ") + c.name);
        EXPECT_EQ(w.statusBar()->currentMessage(), QString("Undone: ") + c.name);

        redoKeys(w);
        EXPECT_EQ(shown(w), after);
        expectHistory(w, QString("Undo ") + c.name, "Redo");
        EXPECT_EQ(w.statusBar()->currentMessage(), QString("Redone: ") + c.name);
        EXPECT_TRUE(o.dialogs->warnings().isEmpty());
    }
}

TEST(UndoRedo, StepsBackThroughSeveralEditsAndANewEditDropsWhatWasUndone)
{
    OpenArchive o;
    o.open(mixedEntries());
    MainWindow& w = o.w;
    const QList<QAction*> tools = w.headerBar().toolsButton->menu()->actions();
    ASSERT_EQ(tools.mid(0, 2), QList<QAction*>({w.headerBar().undoAction, w.headerBar().redoAction}));
    select(w, 0, 1);
    const Shown opened = shown(w);

    renameTexture(o, "c");
    const Shown renamed = shown(w);
    select(w, 4);
    o.dialogs->answer("question", QMessageBox::Yes);
    pressButton(w.archivePane().archivePane, "Remove");
    expectHistory(w, "Undo Remove entry", "Redo");

    undoKeys(w);
    EXPECT_TRUE(w.isWindowModified()); // the rename is still in memory
    expectHistory(w, "Undo Rename texture", "Redo Remove entry");
    undoKeys(w);
    EXPECT_EQ(shown(w), opened);
    undoKeys(w); // nothing left: nothing changes
    EXPECT_EQ(shown(w), opened);
    redoKeys(w);
    EXPECT_EQ(shown(w), renamed);
    expectHistory(w, "Undo Rename texture", "Redo Remove entry");

    // An edit after undo: the undone removal can no longer come back.
    select(w, 3);
    o.dialogs->answer("text", QString("calm"));
    pressButton(w.blockPane().blockPane, "Rename block…");
    expectHistory(w, "Undo Rename package", "Redo");
    // With nothing left to redo this key press must do nothing; had the removal come back, four
    // rows would be left instead of five.
    redoKeys(w);
    EXPECT_EQ(rowTexts(w.archivePane().archiveList).size(), 5);
    undoKeys(w);
    undoKeys(w);
    // Two steps back, the package name and then the texture name, reach the opened contents. Just
    // the bytes are compared, as the selection has moved between rows since.
    EXPECT_EQ(shown(w).bytes, opened.bytes);
    expectHistory(w, "Undo", "Redo Rename texture");
}

TEST(UndoRedo, RefusedOrCancelledEditsRecordNothing)
{
    const std::function<void(OpenArchive&)> refusals[] = {
        [](OpenArchive& o) { // an animation package keeps one clip
            select(o.w, 3);
            o.dialogs->answer("question", QMessageBox::Yes);
            pressButton(o.w.blockPane().blockPane, "Remove");
        },
        [](OpenArchive& o) {
            o.dialogs->answer("openMany", QStringList{o.file("in", "empty.txt", "")});
            pressButton(o.w.archivePane().archivePane, "Add");
        },
        [](OpenArchive& o) {
            // Differs from notes.txt in case alone, and that already counts as a name in use.
            o.dialogs->answer("openMany", QStringList{o.file("in", "NOTES.TXT", "again")});
            pressButton(o.w.archivePane().archivePane, "Add");
        },
        [](OpenArchive& o) { // a clip offered to a dictionary
            select(o.w, 0);
            o.dialogs->answer("open", o.file("in", "clip.ifp", anpkPackage("p", {"walk"})));
            pressButton(o.w.blockPane().blockPane, "Replace");
        },
        [](OpenArchive& o) {
            select(o.w, 0);
            // An invalid QVariant plays the cancelled dialog, as opposed to an empty name.
            o.dialogs->answer("text", QVariant());
            pressButton(o.w.blockPane().blockPane, "Rename");
        },
        [](OpenArchive& o) {
            select(o.w, 4);
            o.dialogs->answer("question", QMessageBox::No);
            pressButton(o.w.archivePane().archivePane, "Remove");
        },
    };
    // One window serves the whole list, unlike the edits above, so a step recorded by one refusal
    // would also show in the ones after it.
    OpenArchive o;
    o.open(mixedEntries());
    MainWindow& w = o.w;
    renameTexture(o, "c");
    const Shown renamed = shown(w);
    // Leaves one step to redo. A refusal that recorded itself would drop that step, as a new edit
    // does, and expectHistory() would notice.
    undoKeys(w);
    int refusal = 0;
    for (const auto& refuse : refusals) {
        SCOPED_TRACE(refusal++);
        const QList<QByteArray> bytes = shown(w).bytes;
        refuse(o);
        EXPECT_TRUE(o.dialogs->allAnswered());
        EXPECT_EQ(shown(w).bytes, bytes);
        EXPECT_FALSE(w.isWindowModified());
        expectHistory(w, "Undo", "Redo Rename texture");
    }
    // Four of the six warn: the last clip, the empty file, the name in use and the wrong kind of
    // block. The cancelled rename and the No end silently.
    EXPECT_EQ(o.dialogs->warnings().size(), 4);
    redoKeys(w);
    EXPECT_EQ(shown(w), renamed);
}

TEST(UndoRedo, OpenAndSaveStartAFreshHistoryAndTheMarkFollowsTheSavedState)
{
    OpenArchive o;
    o.open(mixedEntries());
    MainWindow& w = o.w;

    renameTexture(o, "c");
    w.headerBar().saveButton->click();
    ASSERT_FALSE(w.isWindowModified());
    // Saving clears both directions, so Ctrl+Z cannot go back past the file just written.
    expectHistory(w, "Undo", "Redo");
    select(w, 4);
    const Shown saved = shown(w); // every entry now reads from the saved file
    o.dialogs->answer("question", QMessageBox::Yes);
    pressButton(w.archivePane().archivePane, "Remove");
    EXPECT_TRUE(w.isWindowModified());
    // The mark is measured against the saved state: one undo returns to it and clears the mark,
    // and the redo sets it again.
    undoKeys(w);
    EXPECT_EQ(shown(w), saved);
    EXPECT_FALSE(w.isWindowModified());
    redoKeys(w);
    EXPECT_TRUE(w.isWindowModified());

    // Save as: the copy is the document, the removal is saved there.
    const QString copy = o.dir.filePath("copy.img");
    o.dialogs->answer("save", copy);
    w.headerBar().saveAsButton->click();
    ASSERT_TRUE(o.dialogs->warnings().isEmpty()) << o.dialogs->warnings().join('\n').toStdString();
    EXPECT_EQ(w.openDocument().archive.archivePath, copy);
    expectHistory(w, "Undo", "Redo");
    EXPECT_FALSE(w.isWindowModified());

    renameTexture(o, "d");
    o.dialogs->answer("question", QMessageBox::Discard);
    w.open(o.path);
    expectHistory(w, "Undo", "Redo");
    EXPECT_EQ(rowTexts(w.archivePane().archiveList), QStringList({"pack.txd", "sa.txd", "anim.ifp", "one.ifp", "notes.txt"}));
    EXPECT_TRUE(o.dialogs->warnings().isEmpty());
}

// Here a dictionary is opened by itself, without an archive around it, and the window keeps it as
// entry 0 of its document.
TEST(UndoRedo, AStandaloneFileUndoesToItsBytesOnDisk)
{
    TestWindow t;
    MainWindow& w = t.window;
    const QByteArray original = dictionaryChunk({argbNative("a"), argbNative("b")});
    const QString path = t.file("pack.txd", original);
    w.open(path);
    t.dialogs->answer("question", QMessageBox::Yes);
    pressButton(w.blockPane().blockPane, "Remove");
    expectHistory(w, "Undo Remove texture", "Redo");

    undoKeys(w);
    EXPECT_EQ(w.openDocument().archive.entries[0].data, original);
    EXPECT_EQ(rowTexts(w.blockPane().blockList), QStringList({"a", "b"}));
    EXPECT_FALSE(w.isWindowModified());
    redoKeys(w);
    EXPECT_EQ(rowTexts(w.blockPane().blockList), QStringList({"b"}));
    EXPECT_TRUE(w.isWindowModified());
    w.headerBar().saveButton->click();
    EXPECT_EQ(readAssetFile(path), dictionaryChunk({argbNative("b")}));
    expectHistory(w, "Undo", "Redo");
    EXPECT_TRUE(t.dialogs->warnings().isEmpty());
}

TEST(UndoRedo, FiltersStayAndTypingInAFilterKeepsItsOwnUndo)
{
    OpenArchive o;
    o.open(mixedEntries());
    MainWindow& w = o.w;
    // Matches rows 0 and 1, pack.txd and sa.txd, so the removal and its undo both happen under an
    // active filter.
    QTest::keyClicks(w.archivePane().archiveFilter, "txd");
    select(w, 1);
    o.dialogs->answer("question", QMessageBox::Yes);
    pressButton(w.archivePane().archivePane, "Remove");
    EXPECT_EQ(visibleRows(w.archivePane().archiveList), QStringList({"pack.txd"}));

    undoKeys(w);
    EXPECT_EQ(w.archivePane().archiveFilter->text(), "txd");
    EXPECT_EQ(visibleRows(w.archivePane().archiveList), QStringList({"pack.txd", "sa.txd"}));
    EXPECT_EQ(w.archivePane().archiveList->currentRow(), 1);

    redoKeys(w);
    // Sent to the filter this time: a QLineEdit claims Ctrl+Z for its own text before the window's
    // shortcut gets it. How much typing one undo takes back is left open by the check.
    QTest::keySequence(w.archivePane().archiveFilter, QKeySequence("Ctrl+Z"));
    EXPECT_NE(w.archivePane().archiveFilter->text(), "txd"); // the typing was taken back
    EXPECT_EQ(w.openDocument().archive.entries.size(), 4);   // the removal was not
    expectHistory(w, "Undo Remove entry", "Redo");
}

} // namespace
