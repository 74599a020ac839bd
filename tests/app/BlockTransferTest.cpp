/*
 * Presses the block pane's Import, Replace and Export buttons in a real window and checks what
 * ends up in memory and on disk. A test opens a document through Pane, queues the answers the
 * dialogs will give, presses a button, and then reads the recorded questions, the rows and the
 * bytes. The answers have to be queued before the press, because the checks straight after it
 * expect the whole transfer to have run. Expected bytes are built from the same fixture builders
 * as the input, so a comparison covers header fields, names and plugins as well as pixels.
 */
#include "app/MainWindow.h"

#include "BlockPaneTesting.h"
#include "archive/AssetFile.h"
#include "archive/Package.h"
#include "renderware/Require.h"
#include "support/IfpFixtures.h"
#include "support/gui/TestWindow.h"
#include "preview/View.h"
#include "textures/TextureImage.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QStatusBar>

namespace {

// Offered when a texture dictionary is shown; an animation package has a filter of its own,
// checked in the clip test below.
const QString ImportFilter = "Images, TXD or IMG (*.png *.bmp *.jpg *.jpeg *.txd *.img)";
// A scripted "save" answer can carry one of these two filters as its second item, which stands for
// the filter picked in the dialog.
const QString ExportFilter = "PNG (*.png);;Native dictionary (*.txd)";

// 3 × 2 pixels, one half transparent, one fully transparent.
QImage photo()
{
    // Plain ARGB32 keeps the colour of a fully transparent pixel. A premultiplied format would
    // turn 0x00708090 into zero and the exact comparisons below would fail.
    QImage image(3, 2, QImage::Format_ARGB32);
    const quint32 pixels[6] = {0xFF102030, 0x80405060, 0x00708090, 0xFFFFFFFF, 0xFF000000, 0xC0A0B0C0};
    // Fills row by row: index 4 lands in column 1 of row 1.
    for (int i = 0; i < 6; ++i)
        image.setPixel(i % 3, i / 3, pixels[i]);
    return image;
}

// The level bytes importImage must store for photo(): B, G, R, A per pixel, rows top down.
QByteArray photoLevel()
{
    // The first pixel, 0xFF102030, becomes the bytes 30 20 10 FF; six pixels give 24 bytes with no
    // padding between rows.
    ByteBuilder b;
    const QImage image = photo();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const QRgb p = image.pixel(x, y);
            b.u8(qBlue(p)).u8(qGreen(p)).u8(qRed(p)).u8(qAlpha(p));
        }
    return b;
}

// QImage::save picks the format from the suffix of the name. A failed save is recorded but does
// not stop the test, and the path is returned either way.
QString putImage(const QTemporaryDir& dir, const QString& name, const QImage& image)
{
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path));
    return path;
}

// Bundles a window with its scripted dialogs and a snapshot of the opened bytes. The base is
// constructed before the members, so dialogs exists when d binds to it. Call open before
// expectUnchanged, which compares against that snapshot.
struct Pane : TestWindow {
    ScriptedDialogs& d = *dialogs;
    QByteArray before;

    void open(const QString& name, const QByteArray& bytes)
    {
        w.open(putFile(dir, name, bytes));
        // A standalone file is held as an archive with one entry, so entry 0 is the whole
        // document.
        before = w.openDocument().archive.entries[0].data;
    }
    // The entry's bytes and the parsed package are separate state, and a half-done change could
    // touch just one of them, so both are compared. The second comparison also needs an untouched
    // package to serialise back to exactly the bytes it was read from.
    void expectUnchanged(const char* what)
    {
        EXPECT_EQ(w.openDocument().archive.entries[0].data, before) << what;
        EXPECT_EQ(serialisePackage(w.openDocument().package), before) << what;
        EXPECT_FALSE(w.isWindowModified()) << what;
        EXPECT_FALSE(w.headerBar().saveButton->isEnabled()) << what;
    }
};

// Follows one picture all the way round: from a PNG into the dictionary, onto the texture page and
// out to a PNG again, with half and fully transparent pixels intact.
TEST(BlockImport, PngBecomesANewTextureAndExportsWithTheSamePixels)
{
    Pane p;
    p.open("pack.txd", dictionaryChunk({argbNative("first")}));
    const QString png = putImage(p.dir, "holiday.png", photo());

    p.d.answer("open", png);
    // The typed name differs from the suggested "holiday", so the later checks can tell which of
    // the two was used.
    p.d.answer("text", QString("photo"));
    pressButton(p.w.blockPane().blockPane, "Import");
    ASSERT_TRUE(p.d.warnings().isEmpty()) << p.d.warnings().join('\n').toStdString();
    // Stops the test here if a dialog is missing, since the next lines index both questions.
    ASSERT_EQ(p.d.asked.size(), 2);
    EXPECT_EQ(p.d.asked[0].title, "Import");
    EXPECT_EQ(p.d.asked[0].extra, QStringList({ImportFilter}));
    EXPECT_EQ(p.d.asked[1].title, "Import");
    EXPECT_EQ(p.d.asked[1].text, "Internal name");
    // The suggestion is the image's file name without its suffix.
    EXPECT_EQ(p.d.asked[1].extra, QStringList({"holiday"}));

    EXPECT_EQ(rowTexts(p.w.blockPane().blockList), QStringList({"first", "photo"}));
    EXPECT_EQ(p.w.blockPane().blockList->currentRow(), 1);
    EXPECT_TRUE(p.w.isWindowModified());
    EXPECT_EQ(p.w.statusBar()->currentMessage(), "Updated in memory. Save updates the open file. Save as… creates a copy.");
    // A Vice City dictionary gets a Vice City 32-bit native named after the typed name.
    NativeFields expected = argbFields("photo", 8);
    // The fixture describes a 2 × 1 texture; the size and the level are all that differ for the
    // photo, so depth, raster format and the remaining header fields must match the fixture's.
    expected.width = 3;
    expected.height = 2;
    expected.levels = {photoLevel()};
    EXPECT_EQ(p.w.openDocument().package.blocks[1].data, textureNativeChunk(expected));
    // Comparing the whole dictionary also shows that the first texture and the texture count were
    // written correctly.
    EXPECT_EQ(p.w.openDocument().archive.entries[0].data, dictionaryChunk({argbNative("first"), textureNativeChunk(expected)}));
    EXPECT_EQ(p.w.texturePage().image().convertToFormat(QImage::Format_ARGB32), photo());

    const QString out = p.dir.filePath("exported");
    // The answer has no suffix, so the PNG filter must supply it: "exported" is written as
    // "exported.png".
    p.d.answer("save", QStringList{out, "PNG (*.png)"});
    pressButton(p.w.blockPane().blockPane, "Export");
    ASSERT_TRUE(p.d.warnings().isEmpty()) << p.d.warnings().join('\n').toStdString();
    EXPECT_EQ(p.d.asked.last().title, "Export texture");
    EXPECT_EQ(p.d.asked.last().text, p.dir.filePath("photo")); // beside the document
    EXPECT_EQ(p.d.asked.last().extra, QStringList({ExportFilter}));
    const QImage written(out + ".png");
    // A QImage is null when its file is missing or cannot be decoded, which would make the
    // comparisons below meaningless.
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.convertToFormat(QImage::Format_ARGB32), textureToImage(p.w.openDocument().package.blocks[1].data));
    EXPECT_EQ(written.convertToFormat(QImage::Format_ARGB32), photo());
}

// A typed .png or .txd suffix, in either case, outranks the chosen filter. Any other name gets the
// filter's suffix appended: "tex.bmp" with the PNG filter becomes "tex.bmp.png", while "tex.TXD"
// stays as typed and is written as a dictionary.
TEST(BlockExport, FileNameAndFilterDecideTheFormat)
{
    struct Case {
        QString typed;
        QString filter;
        QString written;
        bool dictionary;
    } cases[] = {
        {"tex", "PNG (*.png)", "tex.png", false},
        {"tex", "Native dictionary (*.txd)", "tex.txd", true},
        {"tex.bmp", "PNG (*.png)", "tex.bmp.png", false},
        {"tex.TXD", "PNG (*.png)", "tex.TXD", true},
        {"tex.png", "Native dictionary (*.txd)", "tex.png", false},
    };
    // Gives the open dictionary an extension with content, so an export that wrote a bare
    // dictionary around the texture would be noticed.
    const QByteArray extension = ByteBuilder().chunk(0x0253F2FE, 0x1003FFFF, "kept");
    // The slash in the name matters: used unchanged in the suggested path it would point into a
    // subfolder, so "dir_dxt" is expected.
    const QByteArray dxt = dxt1Native("dir/dxt", 8);
    for (const Case& c : cases) {
        // A new window and scratch folder for each case, so the folder listing below holds the
        // opened file and this case's output.
        Pane p;
        p.open("pack.txd", dictionaryChunk({argbNative("other"), dxt}, 0, 0x1003FFFF, extension));
        p.w.blockPane().blockList->setCurrentRow(1);
        p.d.answer("save", QStringList{p.dir.filePath(c.typed), c.filter});
        pressButton(p.w.blockPane().blockPane, "Export");
        EXPECT_TRUE(p.d.warnings().isEmpty()) << c.typed.toStdString();
        EXPECT_EQ(p.d.asked.last().text, p.dir.filePath("dir_dxt"));
        const QString path = p.dir.filePath(c.written);
        QStringList expectedFiles{c.written, "pack.txd"};
        // entryList returns the names sorted, so the expected list has to be sorted too.
        expectedFiles.sort();
        EXPECT_EQ(QDir(p.dir.path()).entryList(QDir::Files, QDir::Name), expectedFiles) << c.typed.toStdString();
        const QByteArray bytes = readAssetFile(path);
        if (c.dictionary) {
            // The shown dictionary's header and extension around the one texture.
            EXPECT_EQ(bytes, dictionaryChunk({dxt}, 0, 0x1003FFFF, extension));
        } else {
            QImage image;
            ASSERT_TRUE(image.loadFromData(bytes, "PNG")) << c.typed.toStdString();
            image = image.convertToFormat(QImage::Format_ARGB32);
            ASSERT_EQ(image.size(), QSize(4, 4));
            // Row 0 uses the four indices 0 to 3, so both stored colours and both blended ones are
            // checked; pixel (2, 2) below has index 0, plain red.
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(image.pixel(x, 0), Dxt1Row0[x]);
            EXPECT_EQ(image.pixel(2, 2), 0xFFFF0000u);
        }
        // Exporting reads the document and must not mark it as modified or enable Save.
        p.expectUnchanged("export");
    }
}

// The dialog asked about "tex.bmp", not the "tex.bmp.png" written: the window asks about that.
TEST(BlockExport, AnAddedSuffixOntoAnExistingFileIsAskedAbout)
{
    Pane p;
    p.open("pack.txd", dictionaryChunk({argbNative("tex")}));
    // The contents are not an image, so it is easy to tell whether the file was left alone or
    // overwritten.
    const QString written = putFile(p.dir, "tex.bmp.png", "old");
    p.d.answer("save", QStringList{p.dir.filePath("tex.bmp"), "PNG (*.png)"});
    p.d.answer("question", QMessageBox::Cancel);
    pressButton(p.w.blockPane().blockPane, "Export");
    ASSERT_EQ(p.d.asked.size(), 2);
    EXPECT_EQ(p.d.asked[1].title, "Replace file?");
    EXPECT_EQ(p.d.asked[1].text, "Replace " + written + "?");
    // The question has to come before the file is opened for writing, or cancelling would already
    // have emptied it.
    EXPECT_EQ(readAssetFile(written), "old");
    EXPECT_EQ(p.w.statusBar()->currentMessage(), "Export cancelled");

    // The first round used up its two answers, so the second attempt needs both again.
    p.d.answer("save", QStringList{p.dir.filePath("tex.bmp"), "PNG (*.png)"});
    p.d.answer("question", QMessageBox::Yes);
    pressButton(p.w.blockPane().blockPane, "Export");
    EXPECT_TRUE(p.d.warnings().isEmpty());
    // 2 × 1 is the size of the exported texture; had "old" still been there, the image would be
    // null with size 0 × 0.
    EXPECT_EQ(QImage(written).size(), QSize(2, 1));
    EXPECT_TRUE(p.d.allAnswered());
}

TEST(BlockExport, CancelledOrUndecodableWritesNothing)
{
    Pane p;
    p.open("pack.txd", dictionaryChunk({cubeMapNative("cube")}));
    // An empty path stands for a closed dialog: the export ends without a warning.
    p.d.answer("save", QString());
    pressButton(p.w.blockPane().blockPane, "Export");
    EXPECT_TRUE(p.d.warnings().isEmpty());

    p.d.answer("save", QStringList{p.dir.filePath("cube"), "PNG (*.png)"});
    pressButton(p.w.blockPane().blockPane, "Export");
    EXPECT_EQ(p.d.warnings(), QStringList({"Unsupported cube map"}));
    // The texture has to be decoded before the output is created, or the failure would leave a
    // stray cube.png behind.
    EXPECT_EQ(QDir(p.dir.path()).entryList(QDir::Files), QStringList({"pack.txd"}));
}

// Imports a platform 8 texture into a platform 9 dictionary. The result must look like a native of
// the target, not a copy of the source.
TEST(BlockImport, TextureFromAnotherPlatformIsConverted)
{
    Pane p;
    NativeFields source = dxt1Fields("vc", 8);
    // A plugin on the source that the converted texture must not carry over.
    source.extension = ByteBuilder().chunk(0x0116, 0x1003FFFF, QByteArray(4, '\x02'));
    // Two textures make the chooser appear; answer 1 below is the second row, "vc".
    const QString vcFile = putFile(p.dir, "vc.txd", dictionaryChunk({argbNative("x"), textureNativeChunk(source)}));
    p.open("sa.txd", dictionaryChunk({dxt1Native("sa", 9)}, 2, 0x1803FFFF));

    p.d.answer("open", vcFile);
    p.d.answer("choose", 1);
    p.d.answer("text", QString("vc"));
    pressButton(p.w.blockPane().blockPane, "Import");
    ASSERT_TRUE(p.d.warnings().isEmpty()) << p.d.warnings().join('\n').toStdString();
    EXPECT_EQ(p.d.asked[1].kind, "choose");
    EXPECT_EQ(p.d.asked[1].title, "Choose entry to import");
    EXPECT_EQ(p.d.asked[1].extra, QStringList({"x", "vc"}));
    ASSERT_EQ(p.w.openDocument().package.blocks.size(), 2);
    // Platform 9 with the Direct3D 9 code and new stamps; the plugin is gone.
    NativeFields converted = dxt1Fields("vc", 9);
    // The stamp comes from the open dictionary, not from the source file. The level is the same
    // block in both fixtures, so the compressed data must be carried over without being decoded
    // and packed again.
    converted.stamp = 0x1803FFFF;
    EXPECT_EQ(p.w.openDocument().package.blocks[1].data, textureNativeChunk(converted));
    EXPECT_EQ(p.w.blockPane().blockTitle->text(), "TEXTURES  •  SA / newer PC  /  2");
}

// With equal platforms the native is taken over as it is. Filtering, mask name and plugin are
// given distinctive values here so that a rebuilt header would show.
TEST(BlockImport, TextureFromTheSamePlatformIsCopiedApartFromItsName)
{
    Pane p;
    NativeFields source = dxt1Fields("original", 8);
    source.filterAddressing = 0x3306;
    source.maskName = "mask";
    source.extension = ByteBuilder().chunk(0x0116, 0x1003FFFF, QByteArray(4, '\x02'));
    const QString file = putFile(p.dir, "one.txd", dictionaryChunk({textureNativeChunk(source)}));
    p.open("pack.txd", dictionaryChunk({argbNative("first")}));

    p.d.answer("open", file);
    p.d.answer("text", QString("renamed")); // one texture: no chooser
    pressButton(p.w.blockPane().blockPane, "Import");
    ASSERT_TRUE(p.d.warnings().isEmpty()) << p.d.warnings().join('\n').toStdString();
    // The suggestion is the name stored in the texture, not "one" from the file name.
    EXPECT_EQ(p.d.asked[1].extra, QStringList({"original"}));
    NativeFields renamed = source;
    renamed.name = "renamed";
    EXPECT_EQ(p.w.openDocument().package.blocks[1].data, textureNativeChunk(renamed));
    EXPECT_EQ(rowTexts(p.w.blockPane().blockList), QStringList({"first", "renamed"}));
}

TEST(BlockImport, FromATextureDictionaryInsideAnArchive)
{
    Pane p;
    // The text file comes first so that archive positions and chooser rows differ: "b.TXD" is
    // entry 2 of the archive but row 1 of the chooser. Its upper-case suffix must still be
    // recognised.
    const DirArchiveBytes archive = dirArchive({{"notes.txt", "hello"},
                                                {"a.txd", dictionaryChunk({argbNative("froma")})},
                                                {"b.TXD", dictionaryChunk({dxt1Native("fromb", 8)})}});
    // The directory goes beside the .img under the same base name, as this two-file archive format
    // needs.
    putFile(p.dir, "src.dir", archive.dir);
    const QString img = putFile(p.dir, "src.img", archive.img);
    p.open("pack.txd", dictionaryChunk({argbNative("first")}));

    p.d.answer("open", img);
    p.d.answer("choose", 1);
    p.d.answer("text", QString("fromb"));
    pressButton(p.w.blockPane().blockPane, "Import");
    ASSERT_TRUE(p.d.warnings().isEmpty()) << p.d.warnings().join('\n').toStdString();
    EXPECT_EQ(p.d.asked[1].title, "Choose a TXD");
    EXPECT_EQ(p.d.asked[1].extra, QStringList({"a.txd", "b.TXD"}));
    // The chosen dictionary holds one texture, so no second chooser is expected and the name
    // prompt follows directly.
    EXPECT_EQ(p.w.openDocument().package.blocks[1].data, dxt1Native("fromb", 8));

    // Cancelling the entry choice changes nothing.
    p.d.answer("open", img);
    p.d.answer("choose", -1);
    pressButton(p.w.blockPane().blockPane, "Import");
    EXPECT_TRUE(p.d.warnings().isEmpty());
    // Still the two blocks left by the first import.
    EXPECT_EQ(p.w.openDocument().package.blocks.size(), 2);
    EXPECT_TRUE(p.d.allAnswered());
}

TEST(BlockImport, BmpAndJpegImagesToo)
{
    // RGB32 has no alpha channel, so the files written from it carry no transparency.
    QImage opaque(2, 2, QImage::Format_RGB32);
    opaque.fill(QColor(0x20, 0x40, 0x60));
    for (const char* name : {"flat.bmp", "flat.jpg"}) {
        Pane p;
        p.open("pack.txd", dictionaryChunk({argbNative("first")}));
        p.d.answer("open", putImage(p.dir, name, opaque));
        p.d.answer("text", QString("flat"));
        pressButton(p.w.blockPane().blockPane, "Import");
        ASSERT_TRUE(p.d.warnings().isEmpty()) << name;
        ASSERT_EQ(p.w.texturePage().image().size(), QSize(2, 2)) << name;
        const QRgb pixel = p.w.texturePage().image().pixel(1, 1);
        EXPECT_EQ(qAlpha(pixel), 255) << name; // no alpha in the file: opaque
        // JPEG is lossy, so each colour may be off by up to 3; the same tolerance is applied to
        // the BMP.
        EXPECT_NEAR(qRed(pixel), 0x20, 3) << name;
        EXPECT_NEAR(qGreen(pixel), 0x40, 3) << name;
        EXPECT_NEAR(qBlue(pixel), 0x60, 3) << name;
    }
}

// Replacing with an image swaps pixels and format but keeps what identifies the texture. The old
// one is DXT1 with depth 16 and the new one 32-bit, so the format fields must change while name,
// mask, filtering and plugin stay.
TEST(BlockReplace, ImageKeepsTheTexturesNameHeaderAndPlugins)
{
    Pane p;
    NativeFields old = dxt1Fields("keep", 8);
    old.filterAddressing = 0x3306;
    old.maskName = "mask";
    old.extension = ByteBuilder().chunk(0x0116, 0x1003FFFF, QByteArray(4, '\x03'));
    p.open("pack.txd", dictionaryChunk({argbNative("first"), textureNativeChunk(old)}));
    p.w.blockPane().blockList->setCurrentRow(1);

    p.d.answer("open", putImage(p.dir, "other-name.png", photo()));
    pressButton(p.w.blockPane().blockPane, "Replace");
    ASSERT_TRUE(p.d.warnings().isEmpty()) << p.d.warnings().join('\n').toStdString();
    EXPECT_EQ(p.d.asked.size(), 1); // no name is asked
    // Starts from the 32-bit fixture and puts back the fields that have to survive from the old
    // texture.
    NativeFields replaced = argbFields("keep", 8);
    replaced.filterAddressing = 0x3306;
    replaced.maskName = "mask";
    replaced.extension = old.extension;
    replaced.width = 3;
    replaced.height = 2;
    replaced.levels = {photoLevel()};
    EXPECT_EQ(p.w.openDocument().package.blocks[1].data, textureNativeChunk(replaced));
    EXPECT_EQ(rowTexts(p.w.blockPane().blockList), QStringList({"first", "keep"}));
    EXPECT_EQ(p.w.blockPane().blockList->currentRow(), 1);
    // section counts from zero, so this is the second part of the footer.
    EXPECT_EQ(p.w.previewArea().footerLabel->text().section("    •    ", 1, 1), "3 × 2 px");
}

// The incoming texture brings its format and pixels, but its own name is dropped: "first" stays
// "first", in the same row.
TEST(BlockReplace, FromADictionaryKeepsTheReplacedName)
{
    Pane p;
    const QString file = putFile(p.dir, "src.txd", dictionaryChunk({dxt1Native("incoming", 8)}));
    p.open("pack.txd", dictionaryChunk({argbNative("first"), argbNative("second")}));
    p.w.blockPane().blockList->setCurrentRow(0);

    p.d.answer("open", file);
    pressButton(p.w.blockPane().blockPane, "Replace");
    ASSERT_TRUE(p.d.warnings().isEmpty()) << p.d.warnings().join('\n').toStdString();
    EXPECT_EQ(p.w.openDocument().package.blocks[0].data, dxt1Native("first", 8));
    EXPECT_EQ(rowTexts(p.w.blockPane().blockList), QStringList({"first", "second"}));
    EXPECT_EQ(p.w.blockPane().blockList->currentRow(), 0);
}

// Breaks the import at successive steps, from the file dialog to the name prompt, and expects the
// document to be untouched whichever step stops it.
TEST(BlockImport, AFailingStepChangesNothing)
{
    QTemporaryDir files;
    // A valid animation package under a texture suffix: the contents decide, not the name.
    const QString ifpAsTxd = putFile(files, "clips.txd", anpkFile("pack", {{"walk", dganBody({AnpkObject{.keys = {AnpkKey{}}}})}}));
    // Forty bytes keep the outer chunk header, whose stated size now runs past the end of the
    // file.
    const QString truncated = putFile(files, "cut.txd", dictionaryChunk({argbNative("a")}).left(40));
    const QString empty = putFile(files, "empty.txd", dictionaryChunk({}));
    const QString garbage = putFile(files, "garbage.png", "not an image");
    // One pixel over the limit of 4096 in width.
    const QString hugeImage = putImage(files, "wide.png", QImage(4097, 1, QImage::Format_ARGB32));
    // Holds a texture with the same name as the one in the open dictionary. "FIRST" is refused as
    // well, so names are compared without regard to case.
    const QString same = putFile(files, "same.txd", dictionaryChunk({argbNative("first")}));
    struct Case {
        const char* what;
        QList<std::pair<QString, QVariant>> answers;
        QString warning; // empty: stops quietly
    } cases[] = {
        {"cancelled open", {{"open", QString()}}, ""},
        {"package of the other kind", {{"open", ifpAsTxd}}, "Mismatched file type"},
        {"truncated dictionary", {{"open", truncated}}, "Invalid or truncated asset"},
        {"no textures to choose from", {{"open", empty}}, "No matching entries"},
        {"chooser cancelled", {{"open", putFile(files, "two.txd", dictionaryChunk({argbNative("x"), argbNative("y")}))}, {"choose", -1}}, ""},
        {"unreadable image", {{"open", garbage}}, "Choose a valid image up to 4096 x 4096"},
        {"image too wide", {{"open", hugeImage}}, "Choose a valid image up to 4096 x 4096"},
        // A refused name is asked for again; cancelling that stops quietly.
        {"name taken in another case", {{"open", same}, {"text", QString("FIRST")}, {"text", QVariant()}}, ""},
        {"name too long", {{"open", same}, {"text", QString(32, 'n')}, {"text", QVariant()}}, ""},
        {"name prompt cancelled", {{"open", same}, {"text", QVariant()}}, ""},
    };
    for (const Case& c : cases) {
        Pane p;
        p.open("pack.txd", dictionaryChunk({argbNative("first")}));
        for (const auto& [kind, value] : c.answers)
            p.d.answer(kind, value);
        pressButton(p.w.blockPane().blockPane, "Import");
        // Unused answers would mean the import stopped earlier than the case intends, or did not
        // ask again after a refused name.
        EXPECT_TRUE(p.d.allAnswered()) << c.what;
        EXPECT_EQ(p.d.warnings(), c.warning.isEmpty() ? QStringList() : QStringList({c.warning})) << c.what;
        p.expectUnchanged(c.what);
        EXPECT_EQ(rowTexts(p.w.blockPane().blockList), QStringList({"first"})) << c.what;
    }
}

// One window goes through three refused imports and then two good ones, so the refusals must also
// leave it fit for further use.
TEST(BlockImport, ClipsComeFromPackagesAndAreCheckedFirst)
{
    Pane p;
    const QByteArray walk = dganBody({AnpkObject{.keys = {AnpkKey{.time = 0.5f}}}});
    p.open("pack.ifp", anpkFile("pack", {{"walk", walk}}));
    const QString good = putFile(p.dir, "run.ifp", anpkFile("other", {{"run", walk}}));
    const QString bad = putFile(p.dir, "bad.ifp", anpkFile("other", {{"broken", dganBody({AnpkObject{.keyTag = "KR99", .keys = {AnpkKey{}}}})}}));
    const QString image = putImage(p.dir, "pic.png", photo());

    // No name is queued: the clip has to be read and rejected before the name prompt.
    p.d.answer("open", bad);
    pressButton(p.w.blockPane().blockPane, "Import");
    EXPECT_EQ(p.d.warnings(), QStringList({"Unsupported key type"}));
    EXPECT_EQ(p.d.asked[0].extra, QStringList({"Animation package or IMG (*.ifp *.img)"}));
    p.expectUnchanged("unreadable clip");

    p.d.answer("open", image);
    pressButton(p.w.blockPane().blockPane, "Import");
    // Warnings pile up in this window, so the newest is the one to look at.
    EXPECT_EQ(p.d.warnings().last(), "Choose an IFP");
    p.expectUnchanged("image into a package");

    p.d.answer("open", putFile(p.dir, "dictionary.ifp", dictionaryChunk({argbNative("tex")})));
    pressButton(p.w.blockPane().blockPane, "Import");
    EXPECT_EQ(p.d.warnings().last(), "Mismatched file type");
    p.expectUnchanged("dictionary into a package");

    p.d.answer("open", good);
    p.d.answer("text", QString("run"));
    pressButton(p.w.blockPane().blockPane, "Import");
    // Still the three from the refused files; the successful import added none.
    EXPECT_EQ(p.d.warnings().size(), 3);
    EXPECT_EQ(rowTexts(p.w.blockPane().blockList), QStringList({"walk", "run"}));
    // The package keeps its own internal name "pack", although the clip came from one called
    // "other".
    EXPECT_EQ(p.w.openDocument().archive.entries[0].data, anpkFile("pack", {{"walk", walk}, {"run", walk}}));

    // A San Andreas package's animation arrives as an ANPK clip.
    const QString anp3 = putFile(p.dir, "sa.ifp",
                                 anp3File("sa", {Anp3Animation{.name = "dance", .objects = {Anp3Object{.keys = {anp3Key1(0, 0, 0, 1, 0.25f)}}}}}));
    p.d.answer("open", anp3);
    p.d.answer("text", QString("dance"));
    pressButton(p.w.blockPane().blockPane, "Import");
    EXPECT_EQ(p.d.warnings().size(), 3);
    EXPECT_EQ(rowTexts(p.w.blockPane().blockList), QStringList({"walk", "run", "dance"}));
    EXPECT_TRUE(p.w.openDocument().archive.entries[0].data.startsWith("ANPK"));
    // The single key lies at 0.25 s, while the other clips end at 0.5 s, so this also shows that
    // the imported clip is the one now loaded.
    EXPECT_EQ(p.w.modelPage().session().clip().duration, 0.25);

    // Export writes a one-clip package with the same internal name.
    p.w.blockPane().blockList->setCurrentRow(1);
    // The answer names no filter or suffix, and the file is expected as "single.ifp".
    p.d.answer("save", p.dir.filePath("single"));
    pressButton(p.w.blockPane().blockPane, "Export");
    EXPECT_EQ(p.d.asked.last().title, "Save a copy");
    EXPECT_EQ(p.d.asked.last().text, p.dir.filePath("run.ifp"));
    EXPECT_EQ(readAssetFile(p.dir.filePath("single.ifp")), anpkFile("pack", {{"run", walk}}));
}

} // namespace
