/*
 * Plays a user's editing session on a texture dictionary through the main window, first on a
 * sample file opened by itself, then on a small dictionary built into an archive of either layout.
 * Dialog answers are queued in ScriptedDialogs before the button that asks for them is pressed.
 * Both sessions convert to San Andreas, edit, save, and open the same path in a second window, so
 * the final checks rest on what reached the disk and not on the first window's memory.
 */
#include "app/MainWindow.h"

#include "BlockPaneTesting.h"
#include "renderware/Require.h"
#include "support/gui/TestWindow.h"
#include "textures/TextureImage.h"
#include "support/Samples.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QStatusBar>

namespace {

// Keeps block order, so index i is the texture in row i and two lists taken at different moments
// compare with a plain ==.
QList<QImage> decodedTextures(const BlockList& package)
{
    QList<QImage> images;
    for (const AssetBlock& block : package.blocks)
        images.append(textureToImage(block.data));
    return images;
}

// A user's session on a game's own dictionary: convert it, edit it, save it, open it again.
TEST(RealDictionary, ConvertEditSaveAndReopen)
{
    const QString sample = QStringLiteral(KLVN_SAMPLES_DIR "/revcgf_generic.txd");
    if (!QFile::exists(sample))
        GTEST_SKIP() << samplesAbsent();
    TestWindow t;
    MainWindow& w = t.window;
    const QString path = t.dir.filePath("generic.txd");
    // Save writes back to the opened path, so the session works on a copy and leaves the sample as
    // it is.
    ASSERT_TRUE(QFile::copy(sample, path));

    ScriptedDialogs& d = *t.dialogs;
    w.open(path);
    ASSERT_EQ(w.openDocument().package.blocks.size(), 35);
    EXPECT_EQ(w.blockPane().blockTitle->text(), "TEXTURES  •  VC / D3D8  /  35");
    finishIcons(w.textureIcons());
    for (int i = 0; i < w.blockPane().blockList->count(); ++i)
        EXPECT_FALSE(w.blockPane().blockList->item(i)->icon().isNull()) << i;
    // Pixels and names are recorded before the first change; all later expectations are derived
    // from these two lists.
    const QList<QImage> before = decodedTextures(w.openDocument().package);
    const QStringList names = rowTexts(w.blockPane().blockList);

    // Conversion rewrites declarations only: every texture still shows the same pixels.
    w.texturePage().toSanAndreasAction()->trigger();
    ASSERT_TRUE(d.warnings().isEmpty()) << d.warnings().join('\n').toStdString();
    EXPECT_EQ(w.blockPane().blockTitle->text(), "TEXTURES  •  SA / newer PC  /  35");
    EXPECT_EQ(decodedTextures(w.openDocument().package), before);
    EXPECT_TRUE(w.previewArea().footerLabel->text().endsWith("PC D3D9"));

    QImage picture(5, 3, QImage::Format_ARGB32);
    // Half-transparent and 5 by 3, so finding it unchanged after reopening shows that alpha and
    // sizes that are not powers of two survive.
    picture.fill(0x80FF8000);
    const QString png = t.dir.filePath("sign.png");
    ASSERT_TRUE(picture.save(png));

    // Import asks for the picture first and its name second. The new texture goes to the end,
    // making 36 until the removal below brings the count back to 35.
    d.answer("open", png);
    d.answer("text", QString("sign"));
    pressButton(w.blockPane().blockPane, "Import");
    // Replace changes the pixels of row 0 but keeps its name, which is why expectedNames[0] is
    // left alone further down.
    w.blockPane().blockList->setCurrentRow(0);
    d.answer("open", png);
    pressButton(w.blockPane().blockPane, "Replace");
    w.blockPane().blockList->setCurrentRow(1);
    d.answer("text", QString("renamed"));
    pressButton(w.blockPane().blockPane, "Rename");
    w.blockPane().blockList->setCurrentRow(2);
    d.answer("question", QMessageBox::Yes);
    pressButton(w.blockPane().blockPane, "Remove");
    ASSERT_TRUE(d.warnings().isEmpty()) << d.warnings().join('\n').toStdString();

    // Export the texture now in row 2 and compare the file's pixels with the decoded texture.
    w.blockPane().blockList->setCurrentRow(2);
    // The path has no extension, yet third.png is read back: the chosen filter supplies it.
    d.answer("save", QStringList{t.dir.filePath("third"), "PNG (*.png)"});
    pressButton(w.blockPane().blockPane, "Export");
    // QImage's == also compares the pixel format, so the loaded file is brought to the format of
    // the decoded textures.
    const QImage exported = QImage(t.dir.filePath("third.png")).convertToFormat(QImage::Format_ARGB32);
    // Removing row 2 moved the old texture 3 into its place.
    EXPECT_EQ(exported, before[3]);

    w.headerBar().saveButton->click();
    ASSERT_TRUE(d.warnings().isEmpty()) << d.warnings().join('\n').toStdString();
    EXPECT_FALSE(w.isWindowModified());

    TestWindow again;
    again.window.open(path);
    const BlockList& reopened = again.window.openDocument().package;
    ASSERT_EQ(reopened.blocks.size(), 35);
    EXPECT_EQ(again.window.blockPane().blockTitle->text(), "TEXTURES  •  SA / newer PC  /  35");
    QStringList expectedNames = names;
    // Same order as the session: the rename comes before the removal, and "sign" is appended last,
    // so it lands at index 34.
    expectedNames[1] = "renamed";
    expectedNames.removeAt(2);
    expectedNames.append("sign");
    EXPECT_EQ(rowTexts(again.window.blockPane().blockList), expectedNames);
    const QList<QImage> after = decodedTextures(reopened);
    EXPECT_EQ(after[0], picture);
    EXPECT_EQ(after[1], before[1]);
    // Rows behind the removed one have moved up by one: after[2] is before[3], and after[33] is
    // before[34], the last original texture.
    for (int i = 2; i < 34; ++i)
        EXPECT_EQ(after[i], before[i + 1]) << i;
    EXPECT_EQ(after[34], picture);
    // Covers the replaced and the imported texture as well as the converted ones, so none may be
    // left in the old form.
    for (const AssetBlock& block : reopened.blocks)
        EXPECT_EQ(structByte(block.data, 0), 9) << block.name.toStdString();
}

} // namespace

namespace {

// The same session on a dictionary inside each game's archive: the edit reaches the disk only
// through Save, and every other entry stays as it was.
TEST(ArchiveDictionary, EditedInMemorySavedAndReopened)
{
    const QByteArray dictionary = dictionaryChunk({argbNative("wall"), dxt1Native("floor", 8)});
    // The dictionary comes second, so entry 0 can show that saving leaves a neighbour's content
    // intact.
    const QList<FixtureEntry> entries = {{"notes.txt", "keep me"}, {"city.txd", dictionary}};
    for (const bool ver2 : {false, true}) {
        SCOPED_TRACE(ver2 ? "VER2" : "IMG + DIR");
        TestWindow t;
        MainWindow& w = t.window;
        QString path;
        if (ver2) {
            path = t.file("sa.img", ver2Archive(entries));
        } else {
            // This layout is a pair of files: the directory lies beside the image under the same
            // base name, and only the .img path is opened.
            const DirArchiveBytes bytes = dirArchive(entries);
            t.file("vc.dir", bytes.dir);
            path = t.file("vc.img", bytes.img);
        }
        ScriptedDialogs& d = *t.dialogs;
        w.open(path);
        w.archivePane().archiveList->setCurrentRow(1);
        ASSERT_EQ(rowTexts(w.blockPane().blockList), QStringList({"wall", "floor"}));

        w.texturePage().toSanAndreasAction()->trigger();
        EXPECT_EQ(w.statusBar()->currentMessage(),
                  "Converted TXD to San Andreas PC (D3D9) • Extract saves this TXD separately. Save updates the IMG.");
        QImage picture(2, 2, QImage::Format_ARGB32);
        picture.fill(0xFF00FF00);
        const QString png = t.dir.filePath("green.png");
        ASSERT_TRUE(picture.save(png));
        d.answer("open", png);
        d.answer("text", QString("green"));
        pressButton(w.blockPane().blockPane, "Import");
        ASSERT_TRUE(d.warnings().isEmpty()) << d.warnings().join('\n').toStdString();
        // Taken before Save as the exact bytes held in memory, to compare with what the second
        // window reads from disk.
        const QByteArray edited = w.openDocument().archive.entries[1].data;

        w.headerBar().saveButton->click();
        ASSERT_TRUE(d.warnings().isEmpty()) << d.warnings().join('\n').toStdString();
        EXPECT_FALSE(w.isWindowModified());

        TestWindow again;
        again.window.open(path);
        ASSERT_EQ(again.window.openDocument().archive.entries.size(), 2);
        // Entries are read back in whole sectors, so even the untouched text is compared in its
        // padded form.
        EXPECT_EQ(readEntryData(again.window.openDocument().archive, 0), sectorPadded("keep me"));
        // The entry is padded to whole sectors in the archive; the dictionary chunk is exact.
        EXPECT_EQ(readEntryData(again.window.openDocument().archive, 1).left(edited.size()), edited);
        again.window.archivePane().archiveList->setCurrentRow(1);
        EXPECT_EQ(again.window.blockPane().blockTitle->text(), "TEXTURES  •  SA / newer PC  /  3");
        EXPECT_EQ(rowTexts(again.window.blockPane().blockList), QStringList({"wall", "floor", "green"}));
        // The picture was imported after the conversion, so this and the next check show that a
        // new texture is stored like the converted ones without losing pixels.
        EXPECT_EQ(textureToImage(again.window.openDocument().package.blocks[2].data), picture);
        EXPECT_EQ(structByte(again.window.openDocument().package.blocks[2].data, 0), 9);
    }
}

} // namespace
