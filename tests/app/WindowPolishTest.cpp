/*
 * Checks how the main window behaves around its edits: what the status bar and prompts say, which
 * filters and selections survive, where file dialogs start and which keys do what. The tests open
 * small fixtures, act through buttons or simulated keys, and then read widgets or the log of
 * scripted dialogs. That log, asked, grows with the questions until a test clears it, so its
 * indexes depend on the order of the steps. Calls that block in their own event loop, such as a
 * menu or message box, are driven by a timer started beforehand.
 */
#include "app/MainWindow.h"

#include "ArchivePaneTesting.h"
#include "BlockPaneTesting.h"
#include "archive/AssetFile.h"
#include "support/Mp3Fixtures.h"
#include "support/gui/TestWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>

namespace {

// The names matter to the filter tests: "txt" matches readme.txt but not notes.bin, and "bow"
// matches the textures at rows 0 and 2 but not arrow between them.
QList<FixtureEntry> archiveWithDictionary()
{
    return {{"readme.txt", "hello"}, {"tex.txd", dictionaryChunk({argbNative("bow"), argbNative("arrow"), argbNative("bowl")})},
            {"notes.bin", "12345"}};
}

// Pressing, hovering and leaving the Tools menu's items, then Escape, as the user does.
TEST(StatusBar, KeepsTheEntryMessageThroughMenusAndStatusTips)
{
    OpenArchive o;
    o.open(archiveWithDictionary());
    MainWindow& w = o.w;
    w.archivePane().archiveList->setCurrentRow(1);
    const QString shown = w.statusBar()->currentMessage();
    ASSERT_TRUE(shown.startsWith("Entry 2 of 3")) << shown.toStdString();
    ASSERT_TRUE(w.texturePage().toViceCityAction()->isEnabled());

    bool menuSeen = false;
    // showMenu() below does not return until the menu closes, so these steps are queued first and
    // run from the menu's own event loop.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // ASSERT in a lambda leaves the lambda, not the test; menuSeen tells the test whether the
        // menu was found.
        ASSERT_NE(menu, nullptr);
        menuSeen = true;
        menu->setActiveAction(w.texturePage().toViceCityAction());
        menu->setActiveAction(w.texturePage().toSanAndreasAction());
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    w.headerBar().toolsButton->showMenu();
    EXPECT_TRUE(menuSeen);
    EXPECT_EQ(w.statusBar()->currentMessage(), shown);

    // The empty tip a widget sends when the mouse leaves it.
    QStatusTipEvent leave{QString()};
    // sendEvent() delivers at once, so the event may live on the stack. By default a main window
    // answers an empty tip by clearing the status bar, which would wipe the entry message.
    QApplication::sendEvent(w.archivePane().addButton, &leave);
    EXPECT_EQ(w.statusBar()->currentMessage(), shown);
}

TEST(RemoveQuestions, DefaultToNoSoEnterKeepsTheEntry)
{
    OpenArchive o;
    o.open(archiveWithDictionary());
    MainWindow& w = o.w;
    o.dialogs->answer("question", QMessageBox::No);
    pressButton(w.archivePane().archivePane, "Remove");
    w.archivePane().archiveList->setCurrentRow(1);
    o.dialogs->answer("question", QMessageBox::No);
    pressButton(w.blockPane().blockPane, "Remove");
    ASSERT_EQ(o.dialogs->asked.size(), 2);
    EXPECT_EQ(o.dialogs->asked[0].title, "Remove entry");
    EXPECT_EQ(o.dialogs->asked[1].title, "Remove");
    // The default is checked in the recorded question, because a scripted answer of No would come
    // back whatever the default was.
    for (const ScriptedDialogs::Asked& asked : o.dialogs->asked)
        EXPECT_EQ(asked.defaultButton, QMessageBox::No) << asked.title.toStdString();

    // The real box honours the default: Enter answers No.
    QtDialogs real;
    // question() blocks while its box is open, so Enter is queued beforehand and reaches the box
    // through its own event loop.
    QTimer::singleShot(0, [] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(real.question(nullptr, "Remove entry", "Remove x from this copy?", QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::No),
              QMessageBox::No);
}

TEST(Filters, SurviveEditsAndTheStatusBarFollowsWhatIsShown)
{
    OpenArchive o;
    o.open(archiveWithDictionary());
    MainWindow& w = o.w;
    w.archivePane().archiveList->setCurrentRow(1);

    // A block rename keeps the filter and the selection.
    QTest::keyClicks(w.blockPane().blockFilter, "bow");
    EXPECT_EQ(visibleRows(w.blockPane().blockList), QStringList({"bow", "bowl"}));
    // List rows count hidden items too: arrow keeps row 1 while filtered out, so bowl is row 2
    // although it is shown second.
    w.blockPane().blockList->setCurrentRow(2);
    o.dialogs->answer("text", QString("bowl2"));
    pressButton(w.blockPane().blockPane, "Rename");
    EXPECT_EQ(w.blockPane().blockFilter->text(), "bow");
    EXPECT_EQ(visibleRows(w.blockPane().blockList), QStringList({"bow", "bowl2"}));
    EXPECT_EQ(w.blockPane().blockList->currentRow(), 2);
    EXPECT_EQ(w.previewArea().infoLabel->text(), "tex.txd   /   bowl2");

    // Renamed out of the filter: still filtered, nothing shown rather than a hidden row.
    o.dialogs->answer("text", QString("quiver"));
    pressButton(w.blockPane().blockPane, "Rename");
    // The name quiver does not contain "bow", so the renamed row drops out of view and the current
    // row falls back to -1.
    EXPECT_EQ(visibleRows(w.blockPane().blockList), QStringList({"bow"}));
    EXPECT_EQ(w.blockPane().blockList->currentRow(), -1);
    EXPECT_EQ(w.previewArea().infoLabel->text(), "tex.txd");

    // Another entry's blocks start unfiltered.
    w.archivePane().archiveList->setCurrentRow(0);
    // Going to another entry and back is enough to clear the filter, even though the same
    // dictionary is shown again.
    w.archivePane().archiveList->setCurrentRow(1);
    EXPECT_TRUE(w.blockPane().blockFilter->text().isEmpty());

    // Hiding the shown entry: the status bar no longer describes it.
    QTest::keyClicks(w.archivePane().archiveFilter, "txt");
    // Row 1 was current and tex.txd does not contain "txt", so the entry loses the selection when
    // its row is hidden.
    EXPECT_EQ(w.archivePane().archiveList->currentRow(), -1);
    EXPECT_EQ(w.statusBar()->currentMessage(), "3 entries   •   none selected");

    // An archive edit keeps the archive filter; a shown row stays selected.
    w.archivePane().archiveList->setCurrentRow(0);
    o.dialogs->answer("openMany", QStringList{o.file("in", "more.txt", "more")});
    pressButton(w.archivePane().archivePane, "Add");
    EXPECT_EQ(w.archivePane().archiveFilter->text(), "txt");
    EXPECT_EQ(visibleRows(w.archivePane().archiveList), QStringList({"readme.txt", "more.txt"}));
    // The new entry is appended at row 3, after the hidden tex.txd and notes.bin, and becomes the
    // current one.
    EXPECT_EQ(w.archivePane().archiveList->currentRow(), 3);

    // Rows the filter hides leave the selection: Extract takes only what is shown.
    w.archivePane().archiveFilter->clear();
    w.archivePane().archiveList->setCurrentRow(0);
    // Selects four rows; the filter typed next leaves readme.txt alone visible.
    w.archivePane().archiveList->selectAll();
    QTest::keyClicks(w.archivePane().archiveFilter, "readme");
    o.dialogs->answer("save", QVariant());
    pressButton(w.archivePane().archivePane, "Extract");
    EXPECT_EQ(o.dialogs->asked.back().kind, "save"); // one entry, not a folder for four
    EXPECT_TRUE(o.dialogs->warnings().isEmpty());
    EXPECT_TRUE(o.dialogs->allAnswered());
}

// After the removal b.txd sits at row 0, where a.txd was. The row number is unchanged but the
// package is not, so a change of row cannot be the one trigger for resetting the filter. Kept,
// "bow" would hide arrow and leave the list looking empty.
TEST(Filters, ThePackageThatMovesUpAfterARemoveStartsUnfiltered)
{
    OpenArchive o;
    o.open({{"a.txd", dictionaryChunk({argbNative("bow")})}, {"b.txd", dictionaryChunk({argbNative("arrow")})}});
    MainWindow& w = o.w;
    QTest::keyClicks(w.blockPane().blockFilter, "bow");
    o.dialogs->answer("question", QMessageBox::Yes);
    pressButton(w.archivePane().archivePane, "Remove");
    EXPECT_EQ(w.previewArea().infoLabel->text(), "b.txd   /   arrow");
    EXPECT_TRUE(w.blockPane().blockFilter->text().isEmpty());
    EXPECT_EQ(visibleRows(w.blockPane().blockList), QStringList({"arrow"}));
}

TEST(SaveAs, IsEnabledOnlyWithADocument)
{
    OpenArchive o;
    EXPECT_FALSE(o.w.headerBar().saveAsButton->isEnabled());
    QTest::keySequence(&o.w, QKeySequence("Ctrl+Shift+S"));
    EXPECT_TRUE(o.dialogs->asked.isEmpty());
    o.open(archiveWithDictionary());
    EXPECT_TRUE(o.w.headerBar().saveAsButton->isEnabled());
    // A failed open keeps the document, and with it Save as.
    o.w.open(o.dir.filePath("missing.txd"));
    EXPECT_TRUE(o.w.headerBar().saveAsButton->isEnabled());
}

TEST(NamePrompts, AskAgainWithTheTypedNameAndTheMessage)
{
    OpenArchive o;
    o.open(archiveWithDictionary());
    MainWindow& w = o.w;
    w.archivePane().archiveList->setCurrentRow(1);
    w.blockPane().blockList->setCurrentRow(0);

    // ARROW clashes with arrow because case is ignored, a/b contains a path separator, and quiver
    // is accepted. The three answers therefore give three prompts from one press.
    o.dialogs->answer("text", QString("ARROW"));
    o.dialogs->answer("text", QString("a/b"));
    o.dialogs->answer("text", QString("quiver"));
    pressButton(w.blockPane().blockPane, "Rename");
    ASSERT_EQ(o.dialogs->asked.size(), 3);
    EXPECT_EQ(o.dialogs->asked[0].text, "Entry name");
    // A repeated prompt puts the reason above the usual label, and extra carries the refused name
    // so that the user can correct it.
    EXPECT_EQ(o.dialogs->asked[1].text, "This name already exists.\n\nEntry name");
    EXPECT_EQ(o.dialogs->asked[1].extra, QStringList({"ARROW"}));
    EXPECT_EQ(o.dialogs->asked[2].text, "Use 1 to 31 ASCII characters without path separators.\n\nEntry name");
    EXPECT_EQ(o.dialogs->asked[2].extra, QStringList({"a/b"}));
    EXPECT_EQ(rowTexts(w.blockPane().blockList), QStringList({"quiver", "arrow", "bowl"}));
    EXPECT_TRUE(o.dialogs->warnings().isEmpty());

    // Import: the file is chosen once; only the name is asked again. Cancel adds nothing.
    o.dialogs->asked.clear();
    const QString source = o.file("in", "one.txd", dictionaryChunk({argbNative("bowl")}));
    o.dialogs->answer("open", source);
    o.dialogs->answer("text", QString("BOWL"));
    o.dialogs->answer("text", QVariant());
    pressButton(w.blockPane().blockPane, "Import");
    // One file dialog and two name prompts. Asking for the file again after BOWL would make it
    // four.
    ASSERT_EQ(o.dialogs->asked.size(), 3);
    EXPECT_EQ(o.dialogs->asked[2].extra, QStringList({"BOWL"}));
    EXPECT_EQ(w.blockPane().blockList->count(), 3);
    o.dialogs->answer("open", source);
    o.dialogs->answer("text", QString("BOWL"));
    o.dialogs->answer("text", QString("bowl3"));
    pressButton(w.blockPane().blockPane, "Import");
    EXPECT_EQ(rowTexts(w.blockPane().blockList), QStringList({"quiver", "arrow", "bowl", "bowl3"}));
    EXPECT_TRUE(o.dialogs->allAnswered());

    // Several files added: a refused name says which file.
    o.dialogs->answer("openMany", QStringList{o.file("in", "fine.txt", "x"), o.file("in", "café.txt", "x")});
    pressButton(w.archivePane().archivePane, "Add");
    // The é is outside ASCII. The first file has an acceptable name, yet the count below stays at
    // three, so one refused name keeps the whole batch out.
    EXPECT_EQ(o.dialogs->warnings(),
              QStringList({"café.txt: Use 1 to 23 ASCII characters without path separators."}));
    EXPECT_EQ(w.openDocument().archive.entries.size(), 3);
}

TEST(Feedback, ExtractExportAddAndReplaceSayWhatTheyDid)
{
    OpenArchive o;
    o.open(archiveWithDictionary());
    MainWindow& w = o.w;
    const QString out = QDir(o.dir.path()).filePath("out");
    QDir().mkpath(out);

    // One extracted entry leaves the status bar describing the entry on show.
    const QString shown = w.statusBar()->currentMessage();
    // The folder of this path is remembered and is the starting point expected of the next
    // extraction.
    o.dialogs->answer("save", out + "/readme.txt");
    pressButton(w.archivePane().archivePane, "Extract");
    EXPECT_EQ(w.statusBar()->currentMessage(), shown);
    // The next extraction starts in the folder just used.
    w.archivePane().archiveList->selectAll();
    o.dialogs->answer("folder", out);
    pressButton(w.archivePane().archivePane, "Extract");
    EXPECT_EQ(o.dialogs->asked.back().text, out);
    EXPECT_EQ(w.statusBar()->currentMessage(), "Extracted 3 files");

    w.archivePane().archiveList->setCurrentRow(1);
    // Export starts beside the open document until a folder is chosen for it.
    o.dialogs->answer("save", QStringList{out + "/bow", "PNG (*.png)"});
    // The answer holds a path and the chosen file type. The path has no extension, so the PNG type
    // supplies it and bow becomes bow.png.
    pressButton(w.blockPane().blockPane, "Export");
    // Export keeps its own last folder: the extractions went to out, but the first export still
    // suggests the archive's folder. After this one it suggests out, as the second export shows.
    EXPECT_EQ(o.dialogs->asked.back().text, QFileInfo(o.path).absolutePath() + "/bow");
    EXPECT_EQ(w.statusBar()->currentMessage(), "Exported bow.png to " + QDir::toNativeSeparators(out));
    EXPECT_FALSE(readAssetFile(out + "/bow.png").isEmpty());
    o.dialogs->answer("save", QStringList{out + "/bow.txd", "Native dictionary (*.txd)"});
    pressButton(w.blockPane().blockPane, "Export");
    EXPECT_EQ(o.dialogs->asked.back().text, out + "/bow");
    EXPECT_EQ(w.statusBar()->currentMessage(), "Exported bow.txd to " + QDir::toNativeSeparators(out));

    o.dialogs->answer("openMany", QStringList{o.file("in", "a.txt", "a"), o.file("in", "b.txt", "b")});
    pressButton(w.archivePane().archivePane, "Add");
    EXPECT_EQ(w.statusBar()->currentMessage(), "Added 2 entries");
    w.archivePane().archiveList->setCurrentRow(0);
    o.dialogs->answer("open", o.file("in", "other.txt", "new"));
    pressButton(w.archivePane().archivePane, "Replace");
    EXPECT_EQ(w.statusBar()->currentMessage(), "Replaced readme.txt with other.txt");
    EXPECT_TRUE(o.dialogs->warnings().isEmpty());
}

TEST(Keyboard, ListsTakeFocusAndKeysReachTheirActions)
{
    OpenArchive o;
    o.open(archiveWithDictionary());
    MainWindow& w = o.w;
    EXPECT_TRUE(w.archivePane().archiveList->hasFocus());
    QTest::keyClick(w.archivePane().archiveList, Qt::Key_Down);
    EXPECT_EQ(w.archivePane().archiveList->currentRow(), 1);

    // Answering No keeps tex.txd, whose blocks the next steps need.
    o.dialogs->answer("question", QMessageBox::No);
    QTest::keyClick(w.archivePane().archiveList, Qt::Key_Delete);
    ASSERT_EQ(o.dialogs->asked.size(), 1);
    EXPECT_EQ(o.dialogs->asked[0].text, "Remove tex.txd from this copy?");

    w.blockPane().blockList->setFocus();
    // Moves from the first block to arrow, the name both prompts below must mention.
    QTest::keyClick(w.blockPane().blockList, Qt::Key_Down);
    o.dialogs->answer("text", QVariant());
    QTest::keyClick(w.blockPane().blockList, Qt::Key_F2);
    o.dialogs->answer("question", QMessageBox::No);
    QTest::keyClick(w.blockPane().blockList, Qt::Key_Delete);
    ASSERT_EQ(o.dialogs->asked.size(), 3);
    EXPECT_EQ(o.dialogs->asked[1].extra, QStringList({"arrow"}));
    EXPECT_EQ(o.dialogs->asked[2].text, "Remove arrow?");

    // Delete typed in a filter edits the text, never the document.
    w.archivePane().archiveFilter->setFocus();
    // The count of three shows that no removal was asked for, though Delete does that from either
    // list.
    QTest::keyClick(w.archivePane().archiveFilter, Qt::Key_Delete);
    EXPECT_EQ(o.dialogs->asked.size(), 3);

    // Ctrl+F: the filter of the pane with focus.
    w.blockPane().blockList->setFocus();
    // Sent to the window, so the pane is chosen by focus and not by the receiver of the key.
    QTest::keySequence(&w, QKeySequence::Find);
    EXPECT_TRUE(w.blockPane().blockFilter->hasFocus());
    w.archivePane().archiveList->setFocus();
    QTest::keySequence(&w, QKeySequence::Find);
    EXPECT_TRUE(w.archivePane().archiveFilter->hasFocus());

    // Each tooltip names the key that does the same.
    const QList<std::pair<QWidget*, QString>> keys = {
        {w.headerBar().openButton, "(Ctrl+O)"},   {w.headerBar().saveButton, "(Ctrl+S)"},
        {w.headerBar().saveAsButton, "(Ctrl+Shift+S)"}, {w.archivePane().removeButton, "(Delete)"},
        {w.blockPane().removeButton, "(Delete)"}, {w.blockPane().renameButton, "(F2)"},
        {w.playerBar().playButton, "(Space)"},    {w.archivePane().archiveFilter, "(Ctrl+F)"},
        {w.blockPane().blockFilter, "(Ctrl+F)"}};
    // Comparing the end leaves the tooltip's wording free and fixes the key in brackets.
    for (const auto& [widget, key] : keys)
        EXPECT_TRUE(widget->toolTip().endsWith(key)) << widget->toolTip().toStdString();
    EXPECT_TRUE(o.dialogs->allAnswered());
}

TEST(Keyboard, SpacePlaysAndPausesTheClipPage)
{
    AnpkObject root;
    root.name = "Root";
    root.keyTag = "KR00";
    AnpkKey first, last;
    first.w = last.w = 1;
    last.time = 1;
    root.keys = {first, last};
    TestWindow t;
    MainWindow& w = t.window;
    w.open(t.file("ped.ifp", anpkFile("ped", {{"walk", dganBody({root})}})));
    ASSERT_FALSE(w.playerBar().playerBar->isHidden());
    // For a package opened by itself the focus starts in the block list, not in the archive list
    // as above.
    EXPECT_TRUE(w.blockPane().blockList->hasFocus());
    // Lets the pending layout settle; a slider position read before that would be no basis for the
    // comparisons below.
    QApplication::processEvents();
    const int sliderLeft = w.playerBar().timeSlider->x();
    QTest::keyClick(w.blockPane().blockList, Qt::Key_Space);
    EXPECT_TRUE(w.clipPage().playback().animationPlaying);
    EXPECT_EQ(w.playerBar().playButton->text(), "Pause");
    // Laid out again with the longer text: the button still fits it and the slider stays put.
    QApplication::processEvents();
    // The width must cover the hint for the new text, yet the slider may not move, so the room for
    // it has to be there before the text changes.
    EXPECT_GE(w.playerBar().playButton->width(), w.playerBar().playButton->sizeHint().width());
    EXPECT_EQ(w.playerBar().timeSlider->x(), sliderLeft);
    QTest::keyClick(w.blockPane().blockList, Qt::Key_Space);
    EXPECT_FALSE(w.clipPage().playback().animationPlaying);
    QApplication::processEvents();
    EXPECT_EQ(w.playerBar().timeSlider->x(), sliderLeft);
    // A filter line takes its own Space.
    w.blockPane().blockFilter->setFocus();
    // The line edit takes the key as typed text, so playback stays off and the filter ends up
    // holding one space.
    QTest::keyClick(w.blockPane().blockFilter, Qt::Key_Space);
    EXPECT_FALSE(w.clipPage().playback().animationPlaying);
    EXPECT_EQ(w.blockPane().blockFilter->text(), " ");
    EXPECT_TRUE(t.dialogs->asked.isEmpty());
}

// The archive list keeps focus on the radio page; Space there plays and pauses the audio.
TEST(Keyboard, SpacePlaysAndPausesTheRadioPage)
{
    TestWindow t;
    MainWindow& w = t.window;
    w.open(t.file("radio.img", ver2Archive({{"radio.mp3", silentMp3(400)}})));
    ASSERT_FALSE(w.playerBar().playerBar->isHidden());
    ASSERT_TRUE(w.archivePane().archiveList->hasFocus());
    QTest::keyClick(w.archivePane().archiveList, Qt::Key_Space);
    // The media player changes state asynchronously, hence the wait. It is an ASSERT because a
    // second Space sent before playback has begun could not be read as a pause.
    ASSERT_TRUE(waitFor([&] { return w.radioPage().audio().mediaPlayer.playbackState() == QMediaPlayer::PlayingState; }));
    QTest::keyClick(w.archivePane().archiveList, Qt::Key_Space);
    EXPECT_TRUE(waitFor([&] { return w.radioPage().audio().mediaPlayer.playbackState() == QMediaPlayer::PausedState; }));
    EXPECT_TRUE(t.dialogs->asked.isEmpty());
}

} // namespace
