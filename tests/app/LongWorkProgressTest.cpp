/*
 * Cancels long operations part way and checks what they leave behind, then runs them to the end
 * and checks the outcome. It covers saving, saving a copy, extracting entries, exporting textures
 * or clips, and converting textures. Saves and conversions must be all or nothing, so their tests
 * compare the disk or the document with its state from before; extraction and export keep the
 * files already finished and list them. The scripted dialogs carry the shared state: cancelDuring
 * sets where a run is stopped, and steps and asked record what the window reported and opened.
 */
#include "app/MainWindow.h"

#include "ArchivePaneTesting.h"
#include "archive/Package.h"
#include "textures/TextureNative.h"

#include <QDirIterator>
#include <QImage>
#include <QStatusBar>

namespace {

using Step = ScriptedDialogs::Step;

// Every file below root with its bytes: all a save may touch.
QMap<QString, QByteArray> filesBelow(const QString& root)
{
    QMap<QString, QByteArray> files;
    // Hidden is included so that a leftover staging folder or lock shows up even under a hidden
    // name, and Dirs so that an empty folder does.
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Folders have no bytes to read, so a marker word stands in for them; the map is keyed by
        // relative path and sorted, so two snapshots compare without regard to directory order.
        files.insert(QDir(root).relativeFilePath(path), QFileInfo(path).isDir() ? "folder" : readFixtureFile(path));
    }
    return files;
}

// The document as the window holds it: each entry's name, place, size, bytes held in memory
// and bytes as read, and its marks.
struct DocumentState {
    QStringList entries;
    QList<QByteArray> bytes;
    QString path;
    QString title;
    bool modified;
    bool saveEnabled;
    bool operator==(const DocumentState&) const = default;
};

DocumentState stateOf(const MainWindow& w)
{
    // The braces fill the members in declaration order, with the two lists empty until the loop;
    // reordering the struct's fields means reordering these.
    DocumentState state{{}, {}, w.openDocument().documentPath, w.windowTitle(), w.isWindowModified(),
                        w.headerBar().saveButton->isEnabled()};
    const ImgArchive& archive = w.openDocument().archive;
    for (qsizetype i = 0; i < archive.entries.size(); ++i) {
        const ImgEntry& e = archive.entries[i];
        state.entries.append(QStringLiteral("%1 %2 %3").arg(e.name).arg(e.offset).arg(e.size));
        // Two items go in per entry, the buffer in memory and what readEntryData yields, so both a
        // changed buffer and a shifted place in the archive would show.
        state.bytes.append(e.data);
        state.bytes.append(readEntryData(archive, i));
    }
    return state;
}

// Many entries of assorted sizes, a few of them several sectors long.
QList<FixtureEntry> manyEntries()
{
    QList<FixtureEntry> entries;
    // Sizes lie between 1 and 9000 bytes: entry 0 has 1, entry 1 has 1 + 7919 = 7920, entry 2 has
    // 1 + 15838 % 9000 = 6839.
    for (int i = 0; i < 400; ++i)
        entries.append({QByteArray("entry") + QByteArray::number(i) + ".dat",
                        QByteArray(1 + (i * 7919) % 9000, char('a' + i % 26))});
    return entries;
}

// The archive open with one entry removed and one added, so the save writes both kinds of entry.
void openEdited(OpenArchive& o, bool ver2)
{
    // One of the 400 entries goes and one comes, so the count stays 400 and the added file ends up
    // last, at index 399.
    o.open(manyEntries(), ver2);
    o.w.archivePane().archiveList->setCurrentRow(3);
    o.dialogs->answer("question", QMessageBox::Yes);
    pressButton(o.w.archivePane().archivePane, "Remove");
    o.dialogs->answer("openMany", QStringList{o.file("in", "added.dat", QByteArray(5000, 'z'))});
    pressButton(o.w.archivePane().archivePane, "Add");
    ASSERT_TRUE(o.w.isWindowModified());
    ASSERT_TRUE(o.dialogs->allAnswered());
    // Drops the dialogs used for editing, so that later checks of asked see only what the save
    // itself opens.
    o.dialogs->asked.clear();
}

std::int64_t documentBytes(const MainWindow& w)
{
    std::int64_t total = 0;
    for (qsizetype i = 0; i < w.openDocument().archive.entries.size(); ++i)
        total += readEntryData(w.openDocument().archive, i).size();
    return total;
}

// A save that runs to its end reports its three steps in order, the first two counting every
// byte of the document and cancellable, the swap neither.
void expectEveryStep(const QList<Step>& steps, std::int64_t bytes, const QString& title)
{
    // Guards the indexing below; being in a void helper, a failed ASSERT leaves only this function
    // and the calling test goes on.
    ASSERT_EQ(steps.size(), 3);
    const QStringList names = {steps[0].name, steps[1].name, steps[2].name};
    EXPECT_EQ(names, QStringList({"Writing entries", "Verifying", "Replacing the archive"}));
    for (const Step& step : steps)
        EXPECT_EQ(step.title, title);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(steps[i].total, bytes) << i;
        EXPECT_EQ(steps[i].done, bytes) << i;
        EXPECT_EQ(steps[i].unit, ProgressUnit::Bytes) << i;
        EXPECT_TRUE(steps[i].cancellable) << i;
    }
    EXPECT_EQ(steps[2].total, 0);
    EXPECT_FALSE(steps[2].cancellable);
}

TEST(SaveProgress, CancelAtEachStepLeavesTheArchiveAndTheDocumentAsTheyWere)
{
    for (bool ver2 : {false, true}) {
        SCOPED_TRACE(ver2 ? "VER2" : "VC");
        OpenArchive o;
        MainWindow& w = o.w;
        openEdited(o, ver2);
        // Taken after the edit, so a cancelled save has to keep the unsaved changes as well as the
        // old file.
        const QMap<QString, QByteArray> files = filesBelow(o.dir.path());
        const DocumentState document = stateOf(w);
        const std::int64_t bytes = documentBytes(w);

        // after is the amount of work at which the cancel comes, in the step's own unit, here
        // bytes.
        struct Point {
            QString step;
            std::int64_t after;
        };
        // Each of the two cancellable steps is stopped at its start and half way. The same save is
        // repeated in one window, which works only while every cancel leaves the document modified
        // and the save button enabled.
        for (const Point& point : {Point{"Writing entries", 0}, Point{"Writing entries", bytes / 2},
                                   Point{"Verifying", 0}, Point{"Verifying", bytes / 2}}) {
            SCOPED_TRACE((point.step + " after " + QString::number(point.after)).toStdString());
            o.dialogs->steps.clear();
            o.dialogs->cancelDuring(point.step, point.after);
            w.headerBar().saveButton->click();
            EXPECT_EQ(w.statusBar()->currentMessage(), "Save cancelled");
            EXPECT_TRUE(o.dialogs->asked.isEmpty()); // no "Save failed" box
            ASSERT_FALSE(o.dialogs->steps.isEmpty());
            EXPECT_EQ(o.dialogs->steps.back().name, point.step);
            EXPECT_LT(o.dialogs->steps.back().done, o.dialogs->steps.back().total);
            EXPECT_EQ(filesBelow(o.dir.path()), files); // no staging folder or lock either
            EXPECT_EQ(stateOf(w), document);
        }

        // Cancel pressed once the swap has begun is not offered, and the save completes.
        o.dialogs->steps.clear();
        o.dialogs->cancelDuring("Replacing the archive");
        w.headerBar().saveButton->click();
        EXPECT_EQ(w.statusBar()->currentMessage(), "Saved " + o.path);
        expectEveryStep(o.dialogs->steps, bytes, "Saving gta3.img");
        EXPECT_FALSE(w.isWindowModified());
        EXPECT_EQ(w.openDocument().archive.entries.size(), 400);
        // Index 399 is the added file; read back from the saved archive it is padded to whole
        // sectors.
        EXPECT_EQ(readEntryData(w.openDocument().archive, 399), sectorPadded(QByteArray(5000, 'z')));
        EXPECT_EQ(readImgArchive(o.path).entries.size(), 400);
        EXPECT_TRUE(QDir(o.dir.path()).entryList({"KLVN-save-*"}, QDir::Dirs | QDir::Hidden).isEmpty());
    }
}

TEST(SaveProgress, SaveAsReportsEveryStepInOrderAndCancelledWritesNothing)
{
    OpenArchive o;
    MainWindow& w = o.w;
    openEdited(o, false);
    const QMap<QString, QByteArray> files = filesBelow(o.dir.path());
    const DocumentState document = stateOf(w);
    const std::int64_t bytes = documentBytes(w);
    const QString copy = o.dir.filePath("copy.img");

    // The cancel comes in the second step, when the entries are already written, and still no
    // copy.img or companion file may remain.
    o.dialogs->cancelDuring("Verifying", 1);
    o.dialogs->answer("save", copy);
    w.headerBar().saveAsButton->click();
    EXPECT_EQ(w.statusBar()->currentMessage(), "Save cancelled");
    EXPECT_EQ(o.dialogs->asked.size(), 1); // only the "Save a copy" dialog
    EXPECT_EQ(filesBelow(o.dir.path()), files);
    EXPECT_EQ(stateOf(w), document);

    o.dialogs->steps.clear();
    // Takes back the cancel request, so the second attempt can run through.
    o.dialogs->cancelAt.reset();
    o.dialogs->answer("save", copy);
    w.headerBar().saveAsButton->click();
    EXPECT_EQ(w.statusBar()->currentMessage(), "Saved IMG and companion DIR to " + copy);
    expectEveryStep(o.dialogs->steps, bytes, "Saving copy.img");
    // After the save the window works on the copy, so its title names copy.img. The [*] is Qt's
    // placeholder for the modified mark.
    EXPECT_EQ(w.windowTitle(), "copy.img [*] — KLVN");
    EXPECT_EQ(readImgArchive(copy).entries.size(), 400);
    EXPECT_TRUE(o.dialogs->allAnswered());
}

TEST(ExtractProgress, CancelledExtractionKeepsTheWholeFilesWrittenAndListsThem)
{
    OpenArchive o;
    MainWindow& w = o.w;
    o.open({{"a.bin", "one"}, {"b.bin", "two"}, {"c.bin", "three"}, {"d.bin", "four"}});
    const QString folder = o.dir.filePath("out");
    // The name of the first entry is taken beforehand, so its extracted file must become 2_a.bin
    // and leave the old a.bin alone.
    o.file("out", "a.bin", "already there");
    w.archivePane().archiveList->selectAll();

    // The count is in entries here: the cancel after 2 leaves the first two entries written and
    // c.bin and d.bin not.
    o.dialogs->cancelDuring("Extracting entries", 2);
    o.dialogs->answer("folder", folder);
    pressButton(w.archivePane().archivePane, "Extract");
    EXPECT_EQ(w.statusBar()->currentMessage(), "Extract cancelled");
    ASSERT_EQ(o.dialogs->asked.size(), 2);
    const ScriptedDialogs::Asked box = o.dialogs->asked[1];
    EXPECT_EQ(box.kind, "information");
    EXPECT_EQ(box.title, "Extract cancelled");
    EXPECT_EQ(box.text, "2 of 4 files were written to " + QDir::toNativeSeparators(folder) + ".");
    EXPECT_EQ(box.extra, QStringList({"2_a.bin", "b.bin"}));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"2_a.bin", "a.bin", "b.bin"}));
    EXPECT_EQ(readFixtureFile(folder + "/2_a.bin"), sectorPadded("one"));
    EXPECT_EQ(readFixtureFile(folder + "/b.bin"), sectorPadded("two"));
    EXPECT_EQ(readFixtureFile(folder + "/a.bin"), "already there");

    // Not cancelled: counted entry by entry, and the usual message.
    o.dialogs->steps.clear();
    o.dialogs->cancelAt.reset();
    // section drops the last path part, the file x, and leaves its folder as the answer.
    o.dialogs->answer("folder", o.file("all", "x", "") /* makes the folder */.section('/', 0, -2));
    pressButton(w.archivePane().archivePane, "Extract");
    EXPECT_EQ(w.statusBar()->currentMessage(), "Extracted 4 files");
    ASSERT_EQ(o.dialogs->steps.size(), 1);
    EXPECT_EQ(o.dialogs->steps[0].name, "Extracting entries");
    EXPECT_EQ(o.dialogs->steps[0].title, "Extract selected files");
    EXPECT_EQ(o.dialogs->steps[0].total, 4);
    EXPECT_EQ(o.dialogs->steps[0].done, 4);
    EXPECT_TRUE(o.dialogs->allAnswered());
}

TEST(ExportProgress, SeveralTexturesOrClipsGoToAFolderAndACancelListsWhatWasWritten)
{
    struct Case {
        QString file;
        QByteArray bytes;
        QString noun;
        QStringList written; // all three, the second finding its name taken
        QList<QRgb> topLeft; // of each exported texture
    };
    // Textures of one size and another, each with its own pixels: the image decoded into
    // again for the next texture never carries the last one's.
    NativeFields blue = argbFields("dir/blue");
    // Pixels are stored B, G, R, A, so 01 02 03 ff reads as the ARGB value 0xFF030201 expected in
    // topLeft.
    blue.levels = {QByteArray("\x01\x02\x03\xff\x04\x05\x06\xff", 8)};
    const Case cases[] = {
        {"pack.txd", dictionaryChunk({argbNative("red"), textureNativeChunk(blue), dxt1Native("green", 8)}), "textures",
         {"red.png", "2_dir_blue.png", "green.png"}, {0xFF332211u, 0xFF030201u, Dxt1Row0[0]}},
        {"pack.ifp", anpkPackage("pk", {"walk", "dir/run", "idle"}), "clips", {"walk.ifp", "2_dir_run.ifp", "idle.ifp"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.noun.toStdString());
        TestWindow t;
        MainWindow& w = t.w;
        w.open(t.file(c.file, c.bytes));
        const QString folder = t.dir.filePath("out");
        // mid(2) cuts the 2_ prefix: for 2_dir_blue.png the file dir_blue.png is put there first.
        // The slash in the texture name dir/blue becomes an underscore in the file name.
        t.file("out/" + c.written[1].mid(2), "taken");
        w.blockPane().blockList->selectAll();

        t.dialogs->cancelDuring("Exporting " + c.noun, 1);
        t.dialogs->answer("folder", folder);
        pressButton(w.blockPane().blockPane, "Export");
        EXPECT_EQ(t.dialogs->asked[0].title, "Export selected " + c.noun);
        EXPECT_EQ(w.statusBar()->currentMessage(), "Export cancelled");
        ASSERT_EQ(t.dialogs->asked.size(), 2);
        EXPECT_EQ(t.dialogs->asked[1].title, "Export cancelled");
        EXPECT_EQ(t.dialogs->asked[1].text, "1 of 3 files was written to " + QDir::toNativeSeparators(folder) + ".");
        EXPECT_EQ(t.dialogs->asked[1].extra, QStringList{c.written[0]});
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
        EXPECT_TRUE(QFile::exists(folder + "/" + c.written[0]));

        t.dialogs->cancelAt.reset();
        // Frees the first name again; otherwise the repeated export would have to give it a
        // numbered name and no longer match written.
        QDir(folder).remove(c.written[0]);
        t.dialogs->answer("folder", folder);
        pressButton(w.blockPane().blockPane, "Export");
        EXPECT_EQ(w.statusBar()->currentMessage(),
                  "Exported 3 " + c.noun + " to " + QDir::toNativeSeparators(folder));
        const BlockList& package = w.openDocument().package;
        for (int i = 0; i < 3; ++i) {
            const QByteArray bytes = readFixtureFile(folder + "/" + c.written[i]);
            // Textures come out as PNG, so one decoded pixel is compared; clips come out as
            // packages and can be compared block by block.
            if (package.isDictionary()) {
                QImage image;
                ASSERT_TRUE(image.loadFromData(bytes, "PNG")) << i;
                EXPECT_EQ(image.convertToFormat(QImage::Format_ARGB32).pixel(0, 0), c.topLeft[i]) << i;
            } else {
                const BlockList single = splitPackage(bytes);
                ASSERT_EQ(single.blocks.size(), 1) << i;
                EXPECT_EQ(single.blocks[0].name, package.blocks[i].name) << i;
                EXPECT_EQ(single.blocks[0].data, package.blocks[i].data) << i;
                EXPECT_EQ(single.name, "pk");
            }
        }
        EXPECT_FALSE(w.isWindowModified());
        EXPECT_TRUE(t.dialogs->allAnswered());
    }
}

TEST(ConversionProgress, ACancelledConversionChangesNothing)
{
    TestWindow t;
    MainWindow& w = t.w;
    const QByteArray bytes = dictionaryChunk({argbNative("a"), argbNative("b"), argbNative("c")});
    w.open(t.file("pack.txd", bytes));
    QAction* toSanAndreas = w.texturePage().toSanAndreasAction();

    t.dialogs->cancelDuring("Converting textures", 1);
    toSanAndreas->trigger();
    EXPECT_EQ(w.statusBar()->currentMessage(), "Conversion cancelled");
    EXPECT_TRUE(t.dialogs->asked.isEmpty());
    // The document holds the TXD twice, as the archive entry's bytes and as split blocks; a
    // conversion cancelled after one of three textures may alter neither.
    EXPECT_EQ(w.openDocument().archive.entries[0].data, bytes);
    EXPECT_EQ(serialisePackage(w.openDocument().package), bytes);
    EXPECT_FALSE(w.isWindowModified());
    EXPECT_TRUE(undoName(w.editHistory()).isEmpty());

    t.dialogs->steps.clear();
    t.dialogs->cancelAt.reset();
    toSanAndreas->trigger();
    ASSERT_EQ(t.dialogs->steps.size(), 1);
    EXPECT_EQ(t.dialogs->steps[0].title, "Convert TXD to San Andreas PC");
    EXPECT_EQ(t.dialogs->steps[0].done, 3);
    EXPECT_TRUE(w.isWindowModified());
    EXPECT_EQ(nativePlatform(w.openDocument().package.blocks[2].data), 9);
}

} // namespace
