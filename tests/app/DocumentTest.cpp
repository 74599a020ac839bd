/*
 * Opens archives and loose files in a real main window by dialog, by path and by drop, and checks
 * what the document, lists, preview and status then hold. Fixture files are built in memory and
 * written to the test window's own folder. Dialogs are answered from a queue filled beforehand and
 * recorded in order, so the tests can check which questions came up and which did not. Several
 * tests reuse one window for many files, which also shows that nothing of the previous document
 * stays behind.
 */
#include "app/MainWindow.h"

#include "renderware/CountText.h"
#include "support/ByteBuilder.h"
#include "support/IfpFixtures.h"
#include "support/ImgBuilder.h"
#include "support/Mp3Fixtures.h"
#include "support/TxdFixtures.h"
#include "support/gui/TestWindow.h"
#include "support/Samples.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Compared whole with the filter the open dialog was given, so a new file type or a changed order
// has to be entered here too.
const QString OpenFilter = "Vice City and San Andreas PC (*.img *.txd *.ifp *.dff *.adf *.mp3)";

// A dictionary of one texture with the default fields. The tests rely on that texture being called
// "tex" and on the result fitting in one 2048-byte sector.
QByteArray oneTexture()
{
    return dictionaryChunk({textureNativeChunk(NativeFields{})});
}

// A package of one clip, "walk", whose single track has one default key. INFO holds the clip count
// and the package name, and the NAME and DGAN sections that follow make up that one clip, so
// another clip needs a higher count as well.
QByteArray oneClipIfp()
{
    ByteBuilder body;
    body.section("INFO", ByteBuilder().u32(1).ascii("pack").u8(0));
    AnpkObject root;
    root.name = "Root";
    root.keys = {AnpkKey()};
    body.section("NAME", ByteBuilder().ascii("walk").u8(0)).section("DGAN", dganBody({root}));
    return ByteBuilder().section("ANPK", body);
}

// The order matters: tests select these by row, 0 for the texture, 1 for the text and 2 for the
// sound. The mixed-case suffix of the last one is there for the check that kinds ignore case.
QList<FixtureEntry> threeEntries()
{
    return {{"tex.txd", oneTexture()}, {"readme.txt", "hello"}, {"Song.MP3", silentMp3(4)}};
}

// What an edit of another handler leaves behind: changed entries and the modified state.
void editInMemory(MainWindow& w)
{
    // The change is made on a copy and handed to commitEntries, which also marks the window as
    // modified. Entry 0 must exist.
    QList<ImgEntry> edited = w.openDocument().archive.entries;
    edited[0].name = "edited.txd";
    w.commitEntries("Rename", edited, w.archivePane().archiveList->currentRow());
}

TEST(OpenDocument, OpensBothArchiveLayoutsFromTheOpenDialog)
{
    TestWindow t;
    MainWindow& w = t.window;
    const QString vc = putDirArchive(t.dir, "gta3", threeEntries());
    const QString sa = putFile(t.dir, "sa.img", ver2Archive(threeEntries()));
    struct Case {
        QString path;
        QString title;
        QString kindText;
    };
    // windowTitle() returns the text with Qt's [*] placeholder still in it; the mark for unsaved
    // changes is drawn only in the title bar. The expected titles therefore hold it whether or not
    // the document is modified.
    const Case cases[] = {
        {vc, "gta3.img [*] — KLVN", "VICE CITY  •  IMG + DIR"},
        {sa, "sa.img [*] — KLVN", "SAN ANDREAS  •  IMG v2"},
    };
    // Both layouts open in the same window, so the second also has to replace the first one's
    // rows, title and preview.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Must be queued before the click, since the dialog is answered while the click is being
        // handled.
        t.dialogs->answer("open", c.path);
        w.headerBar().openButton->click();
        ASSERT_EQ(t.dialogs->asked.back().title, "Open asset");
        EXPECT_EQ(t.dialogs->asked.back().extra, QStringList{OpenFilter});
        EXPECT_TRUE(t.dialogs->warnings().isEmpty());

        EXPECT_EQ(w.windowTitle(), c.title);
        EXPECT_FALSE(w.isWindowModified());
        EXPECT_FALSE(w.headerBar().saveButton->isEnabled());
        EXPECT_EQ(w.openDocument().documentPath, c.path);
        EXPECT_FALSE(w.archivePane().archivePane->isHidden());
        EXPECT_EQ(w.archivePane().archiveTitle->text(), c.kindText);
        EXPECT_EQ(rowTexts(w.archivePane().archiveList), QStringList({"tex.txd", "readme.txt", "Song.MP3"}));
        // Nothing has selected a row yet: opening an archive makes its first entry current.
        EXPECT_EQ(w.archivePane().archiveList->currentRow(), 0);
        EXPECT_EQ(w.openDocument().currentIndex, 0);
        EXPECT_EQ(w.openDocument().currentKind, "txd");
        EXPECT_EQ(w.previewArea().infoLabel->text(), "tex.txd   /   tex"); // the first texture is shown
        EXPECT_FALSE(w.blockPane().blockPane->isHidden());
        EXPECT_EQ(w.openDocument().package.blocks.size(), 1);
        // Entries in an archive take whole sectors, and this ties the size in the status line
        // below to the fixture. A bigger texture would fail here first.
        ASSERT_EQ(sectorPadded(oneTexture()).size(), 2048);
        EXPECT_EQ(w.statusBar()->currentMessage(), "Entry 1 of 3   •   2,048 bytes");

        // Selecting a row previews that entry; the list row is the entry index.
        w.archivePane().archiveList->setCurrentRow(1);
        EXPECT_EQ(w.openDocument().currentIndex, 1);
        // A text entry shows its text without the archive's padding.
        EXPECT_EQ(w.previewArea().previewStack->currentWidget(), w.previewArea().textView);
        EXPECT_EQ(w.previewArea().textView->toPlainText(), "hello");
        EXPECT_TRUE(w.blockPane().blockPane->isHidden());
        // "hello" is five bytes, yet the status gives the full sector it takes up, while the text
        // view leaves the padding out.
        EXPECT_EQ(w.statusBar()->currentMessage(), "Entry 2 of 3   •   2,048 bytes");
        w.archivePane().archiveList->setCurrentRow(2);
        EXPECT_EQ(w.openDocument().currentKind, "mp3"); // the suffix is compared in lower case
        EXPECT_FALSE(w.playerBar().playerBar->isHidden());
    }
    EXPECT_TRUE(t.dialogs->allAnswered());
}

// Runs good files, files with the wrong content for their suffix and a broken one through a single
// window. A preview, block pane or player bar left over from the row before would fail the next.
TEST(OpenDocument, StandaloneFilesAreOneEntryDocumentsPreviewedAtOnce)
{
    struct Case {
        QString name;
        QByteArray bytes;
        QString preview;   // previewLabel text; empty for the block pane and a readable clip
        bool blocks;
        bool player;
    };
    // Blocks and player are separate flags because a clip package shows both panes, a texture
    // package only the blocks and a sound only the player. The broken file gives its length
    // explicitly, since its bytes include zeros that would end a plain C string early.
    const Case cases[] = {
        {"tex.txd", oneTexture(), "", true, false},
        {"walk.IFP", oneClipIfp(), "", true, true},
        {"notes", "x", "Raw entry\n\nUse Extract to save a copy", false, false},
        {"radio.mp3", silentMp3(4), "VICE CITY   /   RADIO\n\nradio.mp3", false, true},
        {"clip.adf", silentMp3(4), "VICE CITY   /   RADIO\n\nclip.adf", false, true},
        {"anim.txd", oneClipIfp(), "Content does not match extension", false, false},
        {"tex.ifp", oneTexture(), "Content does not match extension", false, false},
        {"broken.txd", QByteArray("\x16\0\0\0\xff\xff\0\0", 8), "Invalid or truncated asset", false, false},
        // The suffix decides, so an archive under another name is a raw entry.
        {"archive.bin", ver2Archive(threeEntries()), "Raw entry\n\nUse Extract to save a copy", false, false},
    };
    TestWindow t;
    MainWindow& w = t.window;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        w.open(putFile(t.dir, c.name, c.bytes));
        EXPECT_TRUE(t.dialogs->warnings().isEmpty());
        EXPECT_EQ(w.windowTitle(), c.name + " [*] — KLVN");
        EXPECT_TRUE(w.archivePane().archivePane->isHidden());
        // The entry is in the document only; the archive list stays empty for a loose file.
        EXPECT_EQ(w.archivePane().archiveList->count(), 0);
        ASSERT_EQ(w.openDocument().archive.entries.size(), 1);
        EXPECT_TRUE(w.openDocument().archive.archivePath.isEmpty());
        EXPECT_EQ(documentKind(w.openDocument()), ArchiveKind::Standalone);
        EXPECT_EQ(w.openDocument().archive.entries[0].name, c.name);
        // Unlike an archive's entries, a loose file is kept at its exact length, with no sector
        // padding.
        EXPECT_EQ(w.openDocument().archive.entries[0].data, c.bytes);
        EXPECT_EQ(w.openDocument().currentIndex, 0);
        // A package shows its first block, named after the entry.
        EXPECT_EQ(w.previewArea().infoLabel->text(), c.blocks ? c.name + "   /   " + w.openDocument().package.blocks[0].name : c.name);
        EXPECT_EQ(w.previewArea().previewLabel->text(), c.preview);
        EXPECT_EQ(!w.blockPane().blockPane->isHidden(), c.blocks);
        EXPECT_EQ(!w.playerBar().playerBar->isHidden(), c.player);
        // The "notes" row is one byte long, so it covers the singular wording too.
        EXPECT_EQ(w.statusBar()->currentMessage(), "Standalone   •   " + countText(c.bytes.size(), "byte", "bytes"));
    }
}

TEST(OpenDocument, RadioFooterNamesTheConversion)
{
    TestWindow t;
    t.window.open(putFile(t.dir, "a.adf", silentMp3(2)));
    EXPECT_EQ(t.window.previewArea().footerLabel->text(), "Save as… converts ADF to MP3");
    t.window.open(putFile(t.dir, "a.mp3", silentMp3(2)));
    EXPECT_EQ(t.window.previewArea().footerLabel->text(), "Save as… converts MP3 to ADF");
    // Opened last, so a conversion hint left over from the sound files would show here.
    t.window.open(putFile(t.dir, "a.bin", "x"));
    EXPECT_EQ(t.window.previewArea().footerLabel->text(), "");
}

// Three different failures in one window: an empty file, a missing one and a folder. Each must
// give a single warning and leave no part of a document behind.
TEST(OpenDocument, FailuresWarnOnceAndKeepTheStartPage)
{
    TestWindow t;
    MainWindow& w = t.window;
    const QString empty = putFile(t.dir, "empty.txd", {});
    const QString missing = t.dir.filePath("missing.img");
    w.open(empty);
    w.open(missing);
    w.open(t.dir.path()); // a dropped folder fails with the read's message
    ASSERT_EQ(t.dialogs->warnings().size(), 3);
    // Warnings are kept in the order they came, so index 0 belongs to the empty file, which was
    // opened first.
    EXPECT_EQ(t.dialogs->warnings()[0], "Empty file");
    EXPECT_EQ(t.dialogs->asked[0].title, "KLVN");
    // This is the start page's title. Once a document is open the title takes another form, with
    // the file name in front.
    EXPECT_EQ(w.windowTitle(), "Kelvane [*]");
    EXPECT_TRUE(w.openDocument().documentPath.isEmpty());
    EXPECT_TRUE(w.openDocument().archive.entries.isEmpty());
    EXPECT_EQ(w.previewArea().previewLabel->text(), "VICE CITY\n\nOpen a file to begin     Ctrl + O");
    EXPECT_FALSE(w.headerBar().saveButton->isEnabled());
}

// Agreeing to discard is not enough to lose the edits: the old document goes only once the new
// file has been read.
TEST(OpenDocument, AFailedOpenKeepsTheEditedDocument)
{
    TestWindow t;
    MainWindow& w = t.window;
    const QString img = putDirArchive(t.dir, "gta3", threeEntries());
    // Only the four-letter mark of the newer layout, with nothing after it, so the file is
    // recognised and then fails to read.
    const QString broken = putFile(t.dir, "broken.img", "VER2");
    w.open(img);
    // Row 1 and not 0, so that a list rebuilt and reset to its first row would be noticed below.
    w.archivePane().archiveList->setCurrentRow(1);
    editInMemory(w);
    const QString title = w.windowTitle();

    t.dialogs->answer("question", QMessageBox::Discard);
    w.open(broken);
    // The question comes first and the warning second: the user is asked before the file's failure
    // is known.
    ASSERT_EQ(t.dialogs->asked.size(), 2);
    EXPECT_EQ(t.dialogs->asked[0].kind, "question");
    EXPECT_EQ(t.dialogs->asked[0].title, "Unsaved changes");
    EXPECT_EQ(t.dialogs->asked[0].text, "Discard the changes in memory?");
    EXPECT_EQ(t.dialogs->asked[1].kind, "warning");

    // From here on everything must be as it was before the attempt: entries, paths, modified
    // state, title, rows and selection.
    EXPECT_EQ(w.openDocument().archive.entries[0].name, "edited.txd");
    EXPECT_EQ(w.openDocument().archive.archivePath, img);
    EXPECT_EQ(w.openDocument().documentPath, img);
    EXPECT_TRUE(w.isWindowModified());
    EXPECT_TRUE(w.headerBar().saveButton->isEnabled());
    EXPECT_EQ(w.windowTitle(), title);
    EXPECT_EQ(w.archivePane().archiveList->count(), 3);
    EXPECT_EQ(w.archivePane().archiveList->currentRow(), 1);
    EXPECT_EQ(w.openDocument().currentIndex, 1);
}

TEST(OpenDocument, UnsavedChangesAreAskedAboutBeforeOpening)
{
    TestWindow t;
    MainWindow& w = t.window;
    const QString first = putDirArchive(t.dir, "first", threeEntries());
    const QString second = putFile(t.dir, "second.img", ver2Archive({{"only.dff", "x"}}));
    w.open(first);
    editInMemory(w);

    t.dialogs->answer("question", QMessageBox::Cancel);
    w.open(second);
    // Cancel ends the attempt, with no second question and no warning.
    EXPECT_EQ(t.dialogs->asked.size(), 1);
    EXPECT_EQ(w.openDocument().archive.entries[0].name, "edited.txd");
    EXPECT_TRUE(w.isWindowModified());

    t.dialogs->answer("question", QMessageBox::Discard);
    w.open(second);
    // The count runs over the whole test, so 2 means one new question for the second attempt.
    EXPECT_EQ(t.dialogs->asked.size(), 2);
    EXPECT_EQ(rowTexts(w.archivePane().archiveList), QStringList{"only.dff"});
    // The modified state belonged to the discarded document and must not pass to the new one.
    EXPECT_FALSE(w.isWindowModified());
    EXPECT_FALSE(w.headerBar().saveButton->isEnabled());
    EXPECT_EQ(w.windowTitle(), "second.img [*] — KLVN");
}

TEST(OpenDocument, ReopeningWithoutEditsAsksNothingAndReadsTheDisk)
{
    TestWindow t;
    MainWindow& w = t.window;
    const QString img = putFile(t.dir, "sa.img", ver2Archive(threeEntries()));
    w.open(img);
    // The file is replaced behind the window's back, under the same path. Showing the old three
    // rows afterwards would mean that the document was kept and not read again.
    ASSERT_TRUE(writeFixtureFile(img, ver2Archive({{"new.txt", "n"}})));
    w.open(img);
    // Covers both the question, which is not due without edits, and any warning.
    EXPECT_TRUE(t.dialogs->asked.isEmpty());
    EXPECT_EQ(rowTexts(w.archivePane().archiveList), QStringList{"new.txt"});
}

TEST(OpenDocument, AnEmptyArchiveShowsNothingAndLeavesTheStatus)
{
    TestWindow t;
    MainWindow& w = t.window;
    const QString img = putFile(t.dir, "empty.img", ver2Archive({}));
    // Gives the preview and the status something to show first; from a fresh window the checks
    // below would prove little.
    w.open(putFile(t.dir, "a.txt", "abc"));
    const QString status = w.statusBar()->currentMessage();
    w.open(img);
    EXPECT_TRUE(t.dialogs->warnings().isEmpty());
    EXPECT_FALSE(w.archivePane().archivePane->isHidden());
    EXPECT_EQ(w.archivePane().archiveList->count(), 0);
    // -1 means that no entry is current, which code using the index has to allow for even while an
    // archive is open.
    EXPECT_EQ(w.openDocument().currentIndex, -1);
    EXPECT_TRUE(w.openDocument().currentKind.isEmpty());
    EXPECT_TRUE(w.previewArea().infoLabel->text().isEmpty());
    EXPECT_TRUE(w.previewArea().previewLabel->text().isEmpty());
    // The status line is written when an entry is shown. An empty archive has none, so the text of
    // the previous file stays.
    EXPECT_EQ(w.statusBar()->currentMessage(), status);
}

TEST(OpenDocument, FilterHidesRowsIgnoringCaseAndDropsAHiddenCurrentRow)
{
    TestWindow t;
    MainWindow& w = t.window;
    // The names cover a lower-case and an upper-case suffix, and one with "txd" at its start,
    // which shows that the filter looks at the whole name and not only at the suffix.
    const QString img = putDirArchive(t.dir, "gta3", {{"a.txd", oneTexture()}, {"B.TXD", oneTexture()}, {"c.dff", "x"},
                                             {"txd_readme", "r"}, {"gang.ifp", oneClipIfp()}});
    w.open(img);
    w.archivePane().archiveList->setCurrentRow(1);

    // Typed letter by letter, so the filter runs for "T", "TX" and "TXD". B.TXD in row 1 matches
    // each of them and is never hidden on the way.
    QTest::keyClicks(w.archivePane().archiveFilter, "TXD");
    EXPECT_EQ(visibleRows(w.archivePane().archiveList), QStringList({"a.txd", "B.TXD", "txd_readme"}));
    EXPECT_EQ(w.archivePane().archiveList->currentRow(), 1); // still visible, so still current
    EXPECT_EQ(w.openDocument().currentIndex, 1);

    w.archivePane().archiveFilter->clear();
    EXPECT_EQ(visibleRows(w.archivePane().archiveList).size(), 5);

    w.archivePane().archiveList->setCurrentRow(2);
    // Selects gang.ifp without making it current. The filter below hides it together with the
    // current c.dff, so it has to clear the selection as well as the current row.
    w.archivePane().archiveList->item(4)->setSelected(true);
    w.archivePane().archiveFilter->setText("Txd");
    EXPECT_EQ(w.archivePane().archiveList->currentRow(), -1);
    EXPECT_TRUE(w.archivePane().archiveList->selectedItems().isEmpty());
    // The document follows the list: with no current row it has no current entry either.
    EXPECT_EQ(w.openDocument().currentIndex, -1);

    w.archivePane().archiveFilter->setText("nothing matches");
    EXPECT_TRUE(visibleRows(w.archivePane().archiveList).isEmpty());
    EXPECT_EQ(w.openDocument().archive.entries.size(), 5); // filtering never touches the document

    // Reopening clears the filter.
    w.open(img);
    EXPECT_TRUE(w.archivePane().archiveFilter->text().isEmpty());
    EXPECT_EQ(visibleRows(w.archivePane().archiveList).size(), 5);
    EXPECT_EQ(w.blockPane().blockFilter->placeholderText(), "Filter entries");
    EXPECT_EQ(w.archivePane().archiveFilter->placeholderText(), "Filter files or extensions");
}

// Sets the modified state directly, as closing depends on that flag and needs no document for
// this.
TEST(CloseWindow, AsksOnlyWhileModifiedAndStaysOpenOnCancel)
{
    TestWindow t;
    MainWindow& w = t.window;
    w.setModified(true);
    t.dialogs->answer("question", QMessageBox::Cancel);
    // close() returns false when the window refuses the close event, which is how Cancel shows up
    // here.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    t.dialogs->answer("question", QMessageBox::Discard);
    EXPECT_TRUE(w.close());
    EXPECT_EQ(t.dialogs->asked.size(), 2);

    // The accepted close has hidden the window, so it is shown again before the next attempt.
    w.show();
    w.setModified(false);
    EXPECT_TRUE(w.close());
    // Still the two questions from before: an unmodified window closes without asking.
    EXPECT_EQ(t.dialogs->asked.size(), 2);
}

TEST(DragAndDrop, AcceptsLocalFilesOnlyAndOpensOne)
{
    TestWindow t;
    MainWindow& w = t.window;
    const QString img = putDirArchive(t.dir, "gta3", threeEntries());
    const QString other = putFile(t.dir, "a.txt", "a");
    struct Case {
        const char* name;
        QList<QUrl> urls;
        QString text;
        bool accepted;
    };
    // The web link also carries a URL, so having URLs is not enough; they must point to local
    // files. Plain text is refused even when it reads like a file name.
    const Case cases[] = {
        {"one file", {QUrl::fromLocalFile(img)}, {}, true},
        {"two files", {QUrl::fromLocalFile(img), QUrl::fromLocalFile(other)}, {}, true},
        {"web link", {QUrl("https://example.com/gta3.img")}, {}, false},
        {"text", {}, "gta3.img", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData data;
        // Set only when present, so that each case offers just the kind of data it is named for.
        if (!c.urls.isEmpty())
            data.setUrls(c.urls);
        if (!c.text.isEmpty())
            data.setText(c.text);
        // The event keeps only a pointer to the data, so the data has to live until the event has
        // been handled. sendEvent() delivers at once, and the accepted flag can be read straight
        // after it.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted);
    }

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(img)});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The drop handler returns before the file is opened, so the document can be checked only
    // after the pending events have run.
    QCoreApplication::sendEvent(&w, &drop);
    QCoreApplication::processEvents(); // opened once the drop is over
    EXPECT_EQ(w.openDocument().documentPath, img);
    EXPECT_EQ(w.archivePane().archiveList->count(), 3);
}

} // namespace

namespace {

// Needs real files that may not be there, and is skipped unless both exist, so the checks below
// never run on half of the set.
TEST(OpenDocument, RealGameFiles)
{
    const QString samples = KLVN_SAMPLES_DIR;
    if (!QFileInfo::exists(samples + "/cr_cuts.img_nafta.ifp") || !QFileInfo::exists(samples + "/cr_script.img"))
        GTEST_SKIP() << samplesAbsent();
    TestWindow t;
    MainWindow& w = t.window;

    // The name has ".img" in the middle, but only the last suffix counts, so this opens as a loose
    // clip package.
    w.open(samples + "/cr_cuts.img_nafta.ifp");
    EXPECT_EQ(w.openDocument().currentKind, "ifp");
    // For this layout the note about saving takes the place of the usual "Standalone" text with
    // the size.
    EXPECT_EQ(w.statusBar()->currentMessage(), "ANP3 input • Edited or exported clips use Vice City ANPK; use Tools › Save as San Andreas ANP3… to keep this layout");
    EXPECT_FALSE(w.blockPane().blockPane->isHidden());
    EXPECT_EQ(w.openDocument().package.blocks.size(), 3);
    EXPECT_TRUE(w.previewArea().previewLabel->text().isEmpty());

    w.open(samples + "/cr_script.img");
    EXPECT_EQ(w.archivePane().archiveTitle->text(), "SAN ANDREAS  •  IMG v2");
    EXPECT_EQ(w.archivePane().archiveList->count(), 1);
    EXPECT_EQ(w.openDocument().currentIndex, 0);
    // Only the start is compared, since the size that follows depends on the sample.
    EXPECT_TRUE(w.statusBar()->currentMessage().startsWith("Entry 1 of 1   •   "));
    EXPECT_TRUE(t.dialogs->asked.isEmpty());
}

} // namespace
