#include "app/MainWindow.h"

#include "BlockPaneTesting.h"
#include "animations/AnimationClip.h"
#include "archive/AssetFile.h"
#include "renderware/Require.h"
#include "preview/View.h"
#include "archive/Package.h"
#include "ModelPageTesting.h"
#include "support/U32At.h"
#include "samples/DemoAssets.h"
#include "support/gui/TestWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QStatusBar>

// A new user's path through animation packages: the demo archives of both games, their clips,
// renames, a clip carried from the San Andreas package into the Vice City one, an exported
// clip, and the saved archive opened again.
namespace {

// A package as the demo archive holds it, read without the window.
qsizetype entryIndex(const ImgArchive& archive, const QString& name)
{
    for (qsizetype i = 0; i < archive.entries.size(); ++i)
        if (archive.entries[i].name == name)
            return i;
    // The failure is recorded but the function still has to return an index, so the caller goes on
    // with entry 0 and later expectations may fail as well.
    ADD_FAILURE() << "no demo entry " << name.toStdString();
    return 0;
}

// Reads the file as it is at the time of the call. A test that saves over the archive has to call
// this before the save to get the original clips.
BlockList demoPackage(const QString& archivePath, const QString& name)
{
    const ImgArchive archive = readImgArchive(archivePath);
    return splitPackage(readEntryData(archive, entryIndex(archive, name)));
}

TEST(AnimationPackageFlow, DemoPackagesOfBothGamesShowTheirClips)
{
    DemoCopy demo;
    TestWindow t;
    MainWindow& w = t.window;

    w.open(demo.vc);
    selectEntry(w, "demo_ped.ifp");
    EXPECT_FALSE(w.blockPane().blockPane->isHidden());
    EXPECT_FALSE(w.blockPane().renameBlockButton->isHidden());
    // The title holds the package's internal name and the number of clips, not the entry's file
    // name.
    EXPECT_EQ(w.blockPane().blockTitle->text(), "demoped  /  3");
    EXPECT_EQ(rowTexts(w.blockPane().blockList), QStringList({"walk_civi", "idle_stance", "wave_hello"}));
    // Selecting the entry has already selected its first clip.
    EXPECT_EQ(w.previewArea().infoLabel->text(), "demo_ped.ifp   /   walk_civi");
    // The archive opened on its ped, and its clips play on it.
    EXPECT_EQ(w.previewArea().footerLabel->text(), "18 of 18 tracks matched    •    Drag to orbit    •    Scroll to zoom");
    EXPECT_DOUBLE_EQ(w.modelPage().session().clip().duration, 1.0);

    // The same window opens the second archive, so nothing of the Vice City package may linger in
    // the pane or the preview.
    w.open(demo.sa);
    selectEntry(w, "demo_sa_ped.ifp");
    EXPECT_EQ(w.statusBar()->currentMessage(), "ANP3 input • Edited or exported clips use Vice City ANPK; use Tools › Save as San Andreas ANP3… to keep this layout");
    EXPECT_EQ(w.blockPane().blockTitle->text(), "demosaped  /  3");
    EXPECT_EQ(rowTexts(w.blockPane().blockList), QStringList({"walk_player", "run_player", "idle_stance"}));
    w.blockPane().blockList->setCurrentRow(1);
    EXPECT_EQ(w.previewArea().infoLabel->text(), "demo_sa_ped.ifp   /   run_player");
    // The double was widened from a 32-bit 0.6, which is about 0.60000002, so it is narrowed again
    // before comparing. The 1.0 above is exact in both types and needs no cast.
    EXPECT_FLOAT_EQ(float(w.modelPage().session().clip().duration), 0.6f);
    EXPECT_TRUE(w.previewArea().previewLabel->text().isEmpty());
    // Opening and browsing must not bring up any dialog.
    EXPECT_TRUE(t.dialogs->asked.isEmpty());
}

TEST(AnimationPackageFlow, RenamesRefuseCollisionsInAnyLetterCase)
{
    DemoWindow demo("demo.img", "demo_ped.ifp");
    MainWindow& w = demo.w;
    w.blockPane().blockList->setCurrentRow(2);

    // Refused names are asked for again until cancelled.
    demo.dialogs->answer("text", QString("WALK_Civi"));
    demo.dialogs->answer("text", QString("a_clip_name_of_24_chars_"));
    demo.dialogs->answer("text", QVariant());
    pressButton(w.blockPane().blockPane, "Rename");
    ASSERT_EQ(demo.dialogs->asked.size(), 3);
    EXPECT_EQ(demo.dialogs->asked[1].text, "This name already exists.\n\nEntry name");
    EXPECT_EQ(demo.dialogs->asked[2].text, "Use 1 to 23 ASCII characters without path separators.\n\nEntry name");
    EXPECT_TRUE(demo.dialogs->warnings().isEmpty());
    EXPECT_EQ(rowTexts(w.blockPane().blockList), QStringList({"walk_civi", "idle_stance", "wave_hello"}));
    EXPECT_FALSE(w.isWindowModified());

    // Its own name in other letters is no collision.
    demo.dialogs->answer("text", QString("Wave_Hello"));
    pressButton(w.blockPane().blockPane, "Rename");
    demo.dialogs->answer("text", QString("DemoPed"));
    w.blockPane().renameBlockButton->click();
    EXPECT_TRUE(demo.dialogs->warnings().isEmpty());
    EXPECT_EQ(rowTexts(w.blockPane().blockList), QStringList({"walk_civi", "idle_stance", "Wave_Hello"}));
    EXPECT_EQ(w.blockPane().blockTitle->text(), "DemoPed  /  3");
    EXPECT_TRUE(w.isWindowModified());

    // The entry now holds the renamed package; the clips themselves are unchanged.
    const BlockList stored = splitPackage(w.openDocument().archive.entries[w.openDocument().currentIndex].data);
    const BlockList original = demoPackage(demo.vc, "demo_ped.ifp");
    EXPECT_EQ(stored.name, "DemoPed");
    ASSERT_EQ(stored.blocks.size(), 3);
    EXPECT_EQ(stored.blocks[2].name, "Wave_Hello");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(stored.blocks[i].data, original.blocks[i].data);
}

TEST(AnimationPackageFlow, AnAnp3PackageEditedAndSavedComesBackAsAnpkWithItsClips)
{
    DemoCopy demo;
    // Read before the window saves, since the save replaces the package in demo.sa.
    const BlockList original = demoPackage(demo.sa, "demo_sa_ped.ifp");
    {
        // The inner scope destroys this window before the next one opens, so what the second one
        // shows can only come from the saved file.
        TestWindow t;
        MainWindow& w = t.window;
        w.open(demo.sa);
        selectEntry(w, "demo_sa_ped.ifp");
        w.blockPane().blockList->setCurrentRow(1);
        t.dialogs->answer("text", QString("Run_Fast"));
        pressButton(w.blockPane().blockPane, "Rename");
        ASSERT_TRUE(w.isWindowModified());
        w.headerBar().saveButton->click();
        EXPECT_TRUE(t.dialogs->warnings().isEmpty());
        EXPECT_EQ(w.statusBar()->currentMessage(), "Saved " + demo.sa);
        EXPECT_FALSE(w.isWindowModified());
    }
    TestWindow t;
    MainWindow& w = t.window;
    w.open(demo.sa);
    selectEntry(w, "demo_sa_ped.ifp");
    // Reads the entry through the document's archive, because the format tag at the start is not
    // visible in the split package.
    const QByteArray bytes = readEntryData(w.openDocument().archive, w.openDocument().currentIndex);
    EXPECT_TRUE(bytes.startsWith("ANPK"));
    // No notice: the package is not ANP3 any more.
    EXPECT_NE(w.statusBar()->currentMessage(), "ANP3 input • Edited or exported clips use Vice City ANPK; use Tools › Save as San Andreas ANP3… to keep this layout");
    EXPECT_EQ(rowTexts(w.blockPane().blockList), QStringList({"walk_player", "Run_Fast", "idle_stance"}));
    EXPECT_EQ(w.openDocument().package.name, "demosaped");
    ASSERT_EQ(w.openDocument().package.blocks.size(), 3);
    // splitPackage gives the clips of an ANP3 package in converted form, so they can be compared
    // directly with those read back from ANPK.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(w.openDocument().package.blocks[i].data, original.blocks[i].data) << i;
    EXPECT_EQ(w.previewArea().footerLabel->text(), "18 of 18 tracks matched    •    Drag to orbit    •    Scroll to zoom");
}

// The way back to the San Andreas layout: Tools › Save as San Andreas ANP3… writes a new file
// in which only the renamed clip's name field differs from the package as it was; Save keeps
// writing ANPK; a package ANP3 cannot hold is refused and nothing is written.
TEST(AnimationPackageFlow, AnAnp3PackageRenamedKeepsItsLayoutThroughSaveAsAnp3)
{
    DemoCopy demo;
    const ImgArchive archive = readImgArchive(demo.sa);
    const QByteArray original = readEntryData(archive, entryIndex(archive, "demo_sa_ped.ifp"));
    // The package proper is its 8-byte header plus the size stored at offset 4. Whatever follows
    // it in the archive entry is cut off, since the written file is expected to end there.
    const QByteArray declared = original.left(8 + qsizetype(u32At(original, 4)));
    const BlockList package = demoPackage(demo.sa, "demo_sa_ped.ifp");
    // Left without an extension on purpose: the file is looked for as ped_sa.ifp further down, so
    // the save has to add it.
    const QString out = demo.dir.filePath("ped_sa");

    TestWindow t;
    MainWindow& w = t.window;
    ScriptedDialogs& d = *t.dialogs;
    w.open(demo.sa);
    selectEntry(w, "demo_sa_ped.ifp");
    // The action is available before any edit, as soon as an animation package is selected.
    EXPECT_TRUE(w.clipPage().toAnp3Action()->isEnabled());
    w.blockPane().blockList->setCurrentRow(1);
    d.answer("text", QString("Run_Fast"));
    pressButton(w.blockPane().blockPane, "Rename");

    d.answer("save", out);
    w.clipPage().toAnp3Action()->trigger();
    EXPECT_TRUE(d.warnings().isEmpty()) << d.warnings().join("\n").toStdString();
    EXPECT_EQ(d.asked.last().kind, "save");
    // The dialog suggests a name beside the archive, whatever path the scripted answer then gives.
    EXPECT_EQ(d.asked.last().text, QFileInfo(demo.sa).absolutePath() + "/demo_sa_ped.ifp"); // beside the archive
    EXPECT_EQ(w.statusBar()->currentMessage(),
              "Saved San Andreas ANP3 ped_sa.ifp to " + QDir::toNativeSeparators(demo.dir.path()));
    const QByteArray written = readAssetFile(out + ".ifp");
    // The first clip starts after the 8-byte header, the 24-byte package name and the 4-byte clip
    // count, that is at 36. Adding the stored size of the first clip gives the start of the
    // second, which opens with its name.
    const qsizetype nameAt = 8 + 24 + 4 + package.blocks[0].stored.size();
    QByteArray expected = declared;
    // The whole 24-byte field is replaced: 8 characters and 16 zero bytes. Its length stays the
    // same, so all later offsets and the declared size still hold.
    expected.replace(nameAt, 24, QByteArray("Run_Fast").leftJustified(24, '\0'));
    EXPECT_EQ(written, expected);
    EXPECT_TRUE(w.isWindowModified()); // a new file, not the document

    // Save still writes the archive's entry as ANPK.
    w.headerBar().saveButton->click();
    // The archive is read again here, because the entry's place and size may have changed with the
    // save.
    const ImgArchive saved = readImgArchive(demo.sa);
    EXPECT_TRUE(readEntryData(saved, entryIndex(saved, "demo_sa_ped.ifp")).startsWith("ANPK"));

    // A clip name ANP3 cannot hold: the writer's message, and no file.
    BlockList tooLong = w.openDocument().package;
    tooLong.blocks[0].name = "a_clip_name_of_24_chars_";
    // Stored directly, as the Rename dialog would refuse 24 characters and the writer's own check
    // would not be reached.
    w.storePackage("Rename clip", tooLong, 0);
    d.answer("save", demo.dir.filePath("refused.ifp"));
    w.clipPage().toAnp3Action()->trigger();
    // value(0) gives an empty string when there is no warning, so the test fails cleanly instead
    // of reading past the end of the list.
    EXPECT_EQ(d.warnings().value(0), "a_clip_name_of_24_chars_ is too long for an ANP3 name: at most 23 characters");
    EXPECT_FALSE(QFileInfo::exists(demo.dir.filePath("refused.ifp")));

    // Only an animation package can be written so.
    selectEntry(w, w.openDocument().archive.entries[1].name);
    EXPECT_FALSE(w.clipPage().toAnp3Action()->isEnabled());
}

TEST(AnimationPackageFlow, ClipFromTheSanAndreasArchiveImportedExportedSavedAndReopened)
{
    DemoCopy demo;
    // Both originals are taken before anything is saved, as demo.vc is overwritten below.
    const BlockList vcOriginal = demoPackage(demo.vc, "demo_ped.ifp");
    const BlockList saOriginal = demoPackage(demo.sa, "demo_sa_ped.ifp");
    const QString exported = demo.dir.filePath("run.ifp");
    {
        TestWindow t;
        MainWindow& w = t.window;
        ScriptedDialogs& d = *t.dialogs;
        w.open(demo.vc);
        selectEntry(w, "demo_ped.ifp");

        // The San Andreas archive's package, its second clip, first under a name taken in
        // another letter case: refused, asked again and cancelled, nothing changes.
        d.answer("open", demo.sa);
        d.answer("choose", 0);
        d.answer("choose", 0);
        d.answer("text", QString("IDLE_STANCE"));
        // Cancelling at the name ends the whole import, so the next attempt has to start again
        // from the file dialog.
        d.answer("text", QVariant());
        pressButton(w.blockPane().blockPane, "Import");
        EXPECT_TRUE(d.warnings().isEmpty());
        EXPECT_EQ(d.asked.last().text, "This name already exists.\n\nInternal name");
        EXPECT_EQ(rowTexts(w.blockPane().blockList), QStringList({"walk_civi", "idle_stance", "wave_hello"}));
        EXPECT_FALSE(w.isWindowModified());

        d.answer("open", demo.sa);
        // The answers to choose are list positions: 0 picks the package within the archive, then 1
        // picks run_player within that package.
        d.answer("choose", 0);
        d.answer("choose", 1);
        d.answer("text", QString("run_player"));
        pressButton(w.blockPane().blockPane, "Import");
        // A complete import asks four times: file, package, clip and name. Taking the last four
        // leaves out the five asks of the cancelled attempt, which had a repeated name question.
        const QList<ScriptedDialogs::Asked> asked = d.asked.mid(d.asked.size() - 4);
        EXPECT_EQ(asked[0].extra, QStringList({"Animation package or IMG (*.ifp *.img)"}));
        EXPECT_EQ(asked[1].title, "Choose a IFP");
        EXPECT_EQ(asked[1].extra, QStringList({"demo_sa_ped.ifp"}));
        EXPECT_EQ(asked[2].title, "Choose entry to import");
        EXPECT_EQ(asked[2].extra, QStringList({"walk_player", "run_player", "idle_stance"}));
        // The clip's own name is offered as the default.
        EXPECT_EQ(asked[3].extra, QStringList({"run_player"}));
        EXPECT_TRUE(d.warnings().isEmpty());
        EXPECT_EQ(rowTexts(w.blockPane().blockList), QStringList({"walk_civi", "idle_stance", "wave_hello", "run_player"}));
        // The imported clip is appended at the end and becomes the selected one, so the preview
        // and the export below apply to it.
        EXPECT_EQ(w.blockPane().blockList->currentRow(), 3);
        EXPECT_EQ(w.previewArea().footerLabel->text(), "18 of 18 tracks matched    •    Drag to orbit    •    Scroll to zoom");

        d.answer("save", exported);
        pressButton(w.blockPane().blockPane, "Export");
        EXPECT_EQ(d.asked.last().text, QFileInfo(demo.vc).absolutePath() + "/run_player.ifp"); // beside the archive
        w.headerBar().saveButton->click();
        EXPECT_TRUE(d.warnings().isEmpty());
        EXPECT_FALSE(w.isWindowModified());
        // An unused answer would mean that an expected dialog did not appear.
        EXPECT_TRUE(d.allAnswered());
    }

    // The exported file: one ANPK clip holding the converted San Andreas data.
    const BlockList single = splitPackage(readAssetFile(exported));
    EXPECT_TRUE(readAssetFile(exported).startsWith("ANPK"));
    // The exported package takes its internal name from the package it came from, not from the
    // clip.
    EXPECT_EQ(single.name, "demoped");
    ASSERT_EQ(single.blocks.size(), 1);
    EXPECT_EQ(single.blocks[0].name, "run_player");
    EXPECT_EQ(single.blocks[0].data, saOriginal.blocks[1].data);

    TestWindow t;
    MainWindow& w = t.window;
    w.open(demo.vc);
    selectEntry(w, "demo_ped.ifp");
    EXPECT_EQ(rowTexts(w.blockPane().blockList), QStringList({"walk_civi", "idle_stance", "wave_hello", "run_player"}));
    EXPECT_EQ(w.openDocument().package.name, "demoped");
    // The import must leave the three clips already there unchanged; the fourth is compared with
    // its San Andreas source.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(w.openDocument().package.blocks[i].data, vcOriginal.blocks[i].data) << i;
    EXPECT_EQ(w.openDocument().package.blocks[3].data, saOriginal.blocks[1].data);
    w.blockPane().blockList->setCurrentRow(3);
    // 0.6 is the length seen when the clip was played from its own archive, so the timing survived
    // the conversion and the save.
    EXPECT_FLOAT_EQ(float(w.modelPage().session().clip().duration), 0.6f);
    EXPECT_TRUE(w.previewArea().previewLabel->text().isEmpty());

    // The exported clip opens on its own too.
    w.open(exported);
    EXPECT_EQ(rowTexts(w.blockPane().blockList), QStringList({"run_player"}));
    EXPECT_EQ(w.blockPane().blockTitle->text(), "demoped  /  1");
    EXPECT_TRUE(t.dialogs->warnings().isEmpty());
}

} // namespace
