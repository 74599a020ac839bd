/*
 * Runs one chain of edits on each demo archive and applies every change to an expected list of
 * names and bytes as well. The list is compared with the archive on disk after Save and with a
 * second window after Save as. The steps depend on their order, since rows are addressed by index
 * and the expected list must change together with the window.
 */
#include "app/MainWindow.h"

#include "ArchivePaneTesting.h"
#include "archive/NameRules.h"
#include "archive/AssetFile.h"
#include "renderware/Require.h"
#include "DemoCopy.h"
#include "samples/DemoAssets.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QStatusBar>

// A new user's path through the demo archives of both games: filter, add, replace,
// extract, remove, save in place and as a copy, and open the results again.
namespace {

using Entries = QList<std::pair<QString, QByteArray>>;

// Keeps names and bytes in archive order, so comparing two results also catches entries that
// changed places.
Entries contents(const ImgArchive& archive)
{
    Entries out;
    for (qsizetype i = 0; i < archive.entries.size(); ++i)
        out.append({archive.entries[i].name, readEntryData(archive, i)});
    return out;
}

TEST(EntriesDemoFlow, BothDemoArchivesKeepEveryEntryThroughEditsAndSaves)
{
    DemoCopy demo;
    for (const QString name : {"demo.img", "demo-sa.img"}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = demo.dir.filePath(name);
        TestWindow t;
        MainWindow& w = t.window;
        w.open(path);
        ASSERT_TRUE(t.dialogs->warnings().isEmpty());
        // Read from disk apart from the window, so that a wrong load in the window cannot shape
        // the expectation.
        Entries expected = contents(readImgArchive(path));
        // The steps below touch rows 0, 1 and 2.
        ASSERT_GE(expected.size(), 3);

        // Filtering shows only matches and leaves the entries alone.
        w.archivePane().archiveFilter->setText(".txd");
        // The filter hides rows and does not remove them, so a row number still indexes the
        // expected list.
        for (int row = 0; row < w.archivePane().archiveList->count(); ++row)
            EXPECT_EQ(w.archivePane().archiveList->item(row)->isHidden(), !expected[row].first.contains(".txd", Qt::CaseInsensitive));
        w.archivePane().archiveFilter->clear();

        const QString added = demo.dir.filePath("added.bin");
        ASSERT_TRUE(writeFixtureFile(added, QByteArray(3000, 'a')));
        t.dialogs->answer("openMany", QStringList{added});
        pressButton(w.archivePane().archivePane, "Add");
        // A saved entry fills whole sectors of 2048 bytes, so the 3000 bytes added come back as
        // 4096.
        expected.append({"added.bin", sectorPadded(QByteArray(3000, 'a'))});

        const QString replacement = demo.dir.filePath("replacement.bin");
        ASSERT_TRUE(writeFixtureFile(replacement, "replaced"));
        w.archivePane().archiveList->setCurrentRow(0);
        t.dialogs->answer("open", replacement);
        pressButton(w.archivePane().archivePane, "Replace");
        expected[0].second = sectorPadded("replaced");

        const QString out = demo.dir.filePath(name + "-out");
        QDir().mkpath(out);
        // Row 0 is still current from the replacement; left selected, it would be extracted as a
        // third file.
        w.archivePane().archiveList->clearSelection();
        w.archivePane().archiveList->item(1)->setSelected(true);
        w.archivePane().archiveList->item(2)->setSelected(true);
        t.dialogs->answer("folder", out);
        pressButton(w.archivePane().archivePane, "Extract");
        EXPECT_EQ(w.statusBar()->currentMessage(), "Extracted 2 files");
        EXPECT_EQ(readAssetFile(out + "/" + sanitiseFileName(expected[1].first)), expected[1].second);
        EXPECT_EQ(readAssetFile(out + "/" + sanitiseFileName(expected[2].first)), expected[2].second);

        w.archivePane().archiveList->setCurrentRow(1);
        t.dialogs->answer("question", QMessageBox::Yes);
        pressButton(w.archivePane().archivePane, "Remove");
        // Follows the extraction checks, which need the old rows 1 and 2.
        expected.removeAt(1);

        w.headerBar().saveButton->click();
        ASSERT_TRUE(t.dialogs->warnings().isEmpty()) << t.dialogs->warnings().join("; ").toStdString();
        EXPECT_EQ(w.statusBar()->currentMessage(), "Saved " + path);
        EXPECT_EQ(contents(readImgArchive(path)), expected);

        const QString copy = demo.dir.filePath("copy-" + name);
        t.dialogs->answer("save", copy);
        w.headerBar().saveAsButton->click();
        ASSERT_TRUE(t.dialogs->warnings().isEmpty()) << t.dialogs->warnings().join("; ").toStdString();
        EXPECT_EQ(w.windowTitle(), "copy-" + name + " [*] — KLVN");

        // Opened again as a user would, in a fresh window.
        TestWindow again;
        again.window.open(copy);
        EXPECT_TRUE(again.dialogs->warnings().isEmpty());
        EXPECT_EQ(contents(again.window.openDocument().archive), expected);
        // Saving a copy must keep the format of its source: demo.img stays an archive with a
        // separate directory, and the other stays VER2.
        EXPECT_EQ(again.window.openDocument().archive.kind, name == "demo.img" ? ArchiveKind::ImgDir : ArchiveKind::ImgVer2);
        EXPECT_TRUE(t.dialogs->allAnswered());
    }
}

} // namespace
