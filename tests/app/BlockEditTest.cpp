/*
 * Checks removing and renaming textures and clips, and renaming a whole animation package, through
 * the buttons of the block pane. The tests write a small file, open it, queue the dialog answers
 * and press a button, then look at the questions asked, the list, and the bytes of entry 0, which
 * holds the opened file. Edits change only that entry in memory, and no test here saves.
 */
#include "app/MainWindow.h"

#include "BlockPaneTesting.h"
#include "archive/AssetFile.h"
#include "archive/Package.h"
#include "renderware/Require.h"
#include "support/gui/TestWindow.h"

#include <QLabel>
#include <QStatusBar>

namespace {

// Shown in the status bar after an edit that was carried out, so a test can tell it from one that
// was refused or cancelled.
const QString Updated = "Updated in memory. Save updates the open file. Save as… creates a copy.";

// Keeps the path so that a test can read the file back from disk and compare it with the edited
// entry.
struct Opened : TestWindow {
    QString path;
};

void openDictionary(Opened& o, const QList<QByteArray>& natives)
{
    o.path = putFile(o.dir, "pack.txd", dictionaryChunk(natives));
    o.w.open(o.path);
}

TEST(BlockRemove, AsksThenRemovesAndKeepsANeighbourSelected)
{
    Opened o;
    openDictionary(o, {argbNative("a"), argbNative("b"), argbNative("c")});
    MainWindow& w = o.w;
    // The last row is chosen because it has no following neighbour: after the removal the
    // selection has to fall back from 2 to 1.
    w.blockPane().blockList->setCurrentRow(2);

    // Answering No must leave the list and the modified flag alone, so the same removal can be
    // tried again with Yes.
    o.dialogs->answer("question", QMessageBox::No);
    pressButton(w.blockPane().blockPane, "Remove");
    ASSERT_EQ(o.dialogs->asked.size(), 1);
    EXPECT_EQ(o.dialogs->asked[0].title, "Remove");
    EXPECT_EQ(o.dialogs->asked[0].text, "Remove c?");
    EXPECT_EQ(rowTexts(w.blockPane().blockList), QStringList({"a", "b", "c"}));
    EXPECT_FALSE(w.isWindowModified());

    o.dialogs->answer("question", QMessageBox::Yes);
    pressButton(w.blockPane().blockPane, "Remove");
    EXPECT_EQ(rowTexts(w.blockPane().blockList), QStringList({"a", "b"}));
    EXPECT_EQ(w.blockPane().blockList->currentRow(), 1);
    EXPECT_EQ(w.blockPane().blockTitle->text(), "TEXTURES  •  VC / D3D8  /  2");
    EXPECT_TRUE(w.isWindowModified());
    EXPECT_TRUE(w.headerBar().saveButton->isEnabled());
    EXPECT_EQ(w.statusBar()->currentMessage(), Updated);
    // The entry now holds the rebuilt dictionary in memory; the file is untouched.
    EXPECT_EQ(w.openDocument().archive.entries[0].data, dictionaryChunk({argbNative("a"), argbNative("b")}));
    // The entry's size field is 0 while its contents are held in data.
    EXPECT_EQ(w.openDocument().archive.entries[0].size, 0);
    EXPECT_EQ(readAssetFile(o.path), dictionaryChunk({argbNative("a"), argbNative("b"), argbNative("c")}));

    // Removes a, after which b moves up to row 0 and must be selected by itself: the second press
    // has no new setCurrentRow before it.
    w.blockPane().blockList->setCurrentRow(0);
    o.dialogs->answer("question", QMessageBox::Yes);
    pressButton(w.blockPane().blockPane, "Remove");
    o.dialogs->answer("question", QMessageBox::Yes);
    pressButton(w.blockPane().blockPane, "Remove");
    EXPECT_EQ(w.blockPane().blockList->count(), 0);
    // With no row left, the current row is -1 and the preview must let go of its image.
    EXPECT_EQ(w.blockPane().blockList->currentRow(), -1);
    EXPECT_EQ(w.previewArea().infoLabel->text(), "pack.txd"); // no longer naming the removed texture
    EXPECT_TRUE(w.texturePage().image().isNull());
    // A dictionary may become empty and is still written as a valid chunk, unlike an animation
    // package, which has to keep one clip.
    EXPECT_EQ(w.openDocument().archive.entries[0].data, dictionaryChunk({}));
    EXPECT_TRUE(o.dialogs->warnings().isEmpty());
}

TEST(BlockRemove, TheLastClipOfAnAnimationPackageStays)
{
    Opened o;
    o.path = putFile(o.dir, "one.ifp", anpkPackage("pack", {"walk"}));
    MainWindow& w = o.w;
    w.open(o.path);
    const QByteArray before = w.openDocument().archive.entries[0].data;

    // Yes is queued, so the removal is not stopped by the user's answer but by the rule itself,
    // which is reported as a warning.
    o.dialogs->answer("question", QMessageBox::Yes);
    pressButton(w.blockPane().blockPane, "Remove");
    EXPECT_EQ(o.dialogs->warnings(), QStringList({"An IFP needs at least one clip"}));
    EXPECT_EQ(rowTexts(w.blockPane().blockList), QStringList({"walk"}));
    EXPECT_FALSE(w.isWindowModified());
    EXPECT_EQ(w.openDocument().archive.entries[0].data, before);
}

TEST(BlockRename, FollowsTheNameRules)
{
    // The length limit is tested on both sides: 32 characters are refused and 31 accepted. The
    // names b and B both collide with the second texture, as letter case does not count.
    struct Case {
        const char* typed;
        const char* refusal; // shown when the name is asked again; nullptr: accepted
    } cases[] = {
        {"b", "This name already exists."},
        {"B", "This name already exists."},
        {"0123456789012345678901234567890X", "Use 1 to 31 ASCII characters without path separators."},
        {"dir/name", "Use 1 to 31 ASCII characters without path separators."},
        {" padded", "Use 1 to 31 ASCII characters without path separators."},
        {"A", nullptr},                               // its own name in another case
        {"0123456789012345678901234567890", nullptr}, // 31 characters
    };
    for (const Case& c : cases) {
        // A fresh window for each case keeps an accepted rename from affecting the next case, and
        // lets the asked list start at 0.
        Opened o;
        openDictionary(o, {argbNative("a"), argbNative("b")});
        MainWindow& w = o.w;
        w.blockPane().blockList->setCurrentRow(0);
        o.dialogs->answer("text", QString(c.typed));
        if (c.refusal)
            o.dialogs->answer("text", QVariant()); // cancels the second ask
        pressButton(w.blockPane().blockPane, "Rename");
        ASSERT_EQ(o.dialogs->asked.first().title, "Rename");
        EXPECT_EQ(o.dialogs->asked.first().text, "Entry name");
        EXPECT_EQ(o.dialogs->asked.first().extra, QStringList({"a"}));
        EXPECT_TRUE(o.dialogs->warnings().isEmpty()) << c.typed;
        if (c.refusal) {
            // Exactly two asks: the refused name and the cancelled repeat.
            ASSERT_EQ(o.dialogs->asked.size(), 2);
            EXPECT_EQ(o.dialogs->asked[1].text, QString(c.refusal) + "\n\nEntry name") << c.typed;
            // The repeated question is filled with the text just typed, not with the old name, so
            // it can be corrected.
            EXPECT_EQ(o.dialogs->asked[1].extra, QStringList({c.typed}));
            EXPECT_EQ(rowTexts(w.blockPane().blockList), QStringList({"a", "b"}));
            EXPECT_FALSE(w.isWindowModified());
        } else {
            EXPECT_EQ(rowTexts(w.blockPane().blockList), QStringList({c.typed, "b"}));
            EXPECT_EQ(w.blockPane().blockList->currentRow(), 0);
            EXPECT_EQ(w.previewArea().infoLabel->text(), QString("pack.txd   /   ") + c.typed);
            // The native's own name field is rewritten too.
            EXPECT_EQ(w.openDocument().archive.entries[0].data,
                      dictionaryChunk({argbNative(QByteArray(c.typed)), argbNative("b")}));
            EXPECT_TRUE(w.isWindowModified());
        }
    }
}

TEST(BlockRename, CancelChangesNothing)
{
    Opened o;
    openDictionary(o, {argbNative("a")});
    // Cancels the first ask, before any name has been checked.
    o.dialogs->answer("text", QVariant());
    pressButton(o.w.blockPane().blockPane, "Rename");
    EXPECT_EQ(rowTexts(o.w.blockPane().blockList), QStringList({"a"}));
    EXPECT_FALSE(o.w.isWindowModified());
    EXPECT_TRUE(o.dialogs->warnings().isEmpty());
}

TEST(BlockRename, ClipNamesAllowTwentyThreeCharacters)
{
    Opened o;
    o.path = putFile(o.dir, "clips.ifp", anpkPackage("pack", {"walk", "run"}));
    MainWindow& w = o.w;
    w.open(o.path);
    w.blockPane().blockList->setCurrentRow(1);

    // 24 characters, then 23. The first is refused and the second answers the repeated question,
    // so a single press ends in a successful rename.
    o.dialogs->answer("text", QString("abcdefghijklmnopqrstuvwx"));
    o.dialogs->answer("text", QString("abcdefghijklmnopqrstuvw"));
    pressButton(w.blockPane().blockPane, "Rename");
    ASSERT_EQ(o.dialogs->asked.size(), 2);
    EXPECT_EQ(o.dialogs->asked[1].text, "Use 1 to 23 ASCII characters without path separators.\n\nEntry name");
    EXPECT_EQ(rowTexts(w.blockPane().blockList), QStringList({"walk", "abcdefghijklmnopqrstuvw"}));
    // Splitting the entry's bytes again shows that all 23 characters were written and none cut
    // off.
    EXPECT_EQ(splitPackage(w.openDocument().archive.entries[0].data).blocks[1].name, "abcdefghijklmnopqrstuvw");
}

TEST(RenamePackage, RenamesTheInternalNameOfAnAnimationPackage)
{
    Opened o;
    o.path = putFile(o.dir, "clips.ifp", anpkPackage("pack", {"walk", "run"}));
    MainWindow& w = o.w;
    w.open(o.path);
    // Selecting the second clip makes it visible below whether renaming the package keeps the
    // selection, as falling back to the first row would give 0.
    w.blockPane().blockList->setCurrentRow(1);

    o.dialogs->answer("text", QString("abcdefghijklmnopqrst")); // 20 characters
    o.dialogs->answer("text", QVariant());
    w.blockPane().renameBlockButton->click();
    // The package name has its own limit of 19 characters, 4 fewer than a clip name, so 20
    // characters are refused here although a clip could have them.
    ASSERT_EQ(o.dialogs->asked.size(), 2);
    EXPECT_EQ(o.dialogs->asked[0].title, "Rename");
    EXPECT_EQ(o.dialogs->asked[0].text, "Internal block name");
    EXPECT_EQ(o.dialogs->asked[0].extra, QStringList({"pack"}));
    EXPECT_EQ(o.dialogs->asked[1].text, "Use 1 to 19 ASCII characters without path separators.\n\nInternal block name");
    EXPECT_EQ(o.dialogs->asked[1].extra, QStringList({"abcdefghijklmnopqrst"}));
    EXPECT_TRUE(o.dialogs->warnings().isEmpty());
    EXPECT_FALSE(w.isWindowModified());

    // Exactly 19 characters, the longest name allowed. The cancelled attempt before must not have
    // left anything behind that affects this one.
    o.dialogs->answer("text", QString("abcdefghijklmnopqrs"));
    w.blockPane().renameBlockButton->click();
    EXPECT_EQ(w.blockPane().blockTitle->text(), "abcdefghijklmnopqrs  /  2");
    EXPECT_EQ(w.blockPane().blockList->currentRow(), 1);
    EXPECT_EQ(splitPackage(w.openDocument().archive.entries[0].data).name, "abcdefghijklmnopqrs");
    EXPECT_TRUE(w.isWindowModified());
    EXPECT_EQ(w.statusBar()->currentMessage(), Updated);
}

} // namespace
