/*
 * Triggers the two conversion actions on opened texture dictionaries and compares the resulting
 * bytes with dictionaries built by hand. A conversion changes the open document in memory, marks
 * the window modified and reports in the status bar, while the file on disk waits for a save. If
 * one texture cannot be converted, the document must stay as it was. The actions follow the
 * selected archive entry and are enabled for dictionaries.
 */
#include "app/MainWindow.h"

#include "BlockPaneTesting.h"
#include "archive/AssetFile.h"
#include "archive/Package.h"
#include "renderware/Require.h"
#include "support/gui/TestWindow.h"

#include <QAction>
#include <QLabel>
#include <QStatusBar>

namespace {

// A Vice City DXT1 native carrying a plugin, and the same texture as conversion writes it for
// San Andreas: platform 9, "DXT1", compressed flag, new stamps, empty extensions.
NativeFields viceCityDxt1(const QByteArray& name)
{
    NativeFields f = dxt1Fields(name, 8);
    // The plugin chunk gives the conversion something to drop; the expected natives have no such
    // data.
    f.extension = ByteBuilder().chunk(0x0116, 0x1003FFFF, QByteArray(4, '\x01'));
    return f;
}

NativeFields sanAndreasDxt1(const QByteArray& name)
{
    NativeFields f = dxt1Fields(name, 9);
    f.stamp = 0x1803FFFF;
    return f;
}

TEST(ConvertDictionaryAction, RewritesTheShownDictionaryInMemory)
{
    TestWindow t;
    MainWindow& w = t.window;
    // The dictionary has its own plugin chunk besides those of its textures, so the comparison
    // below covers dropping data at both levels.
    const QByteArray original = dictionaryChunk({textureNativeChunk(viceCityDxt1("one")), textureNativeChunk(viceCityDxt1("two"))},
                                                0, 0x1003FFFF, ByteBuilder().chunk(0x0253F2FE, 0x1003FFFF, "plugin"));
    const QString path = t.file("pack.txd", original);
    w.open(path);
    // Opening selects row 0, so row 1 is chosen here to show later that the conversion rebuilds
    // the list and keeps the selection.
    w.blockPane().blockList->setCurrentRow(1);

    w.texturePage().toSanAndreasAction()->trigger();
    EXPECT_TRUE(t.dialogs->warnings().isEmpty());
    // The second argument is the device id, which changes from 0 to 2, and the third is the new
    // stamp.
    const QByteArray sanAndreas = dictionaryChunk(
        {textureNativeChunk(sanAndreasDxt1("one")), textureNativeChunk(sanAndreasDxt1("two"))}, 2, 0x1803FFFF);
    EXPECT_EQ(w.openDocument().archive.entries[0].data, sanAndreas);
    EXPECT_EQ(w.statusBar()->currentMessage(),
              "Converted TXD to San Andreas PC (D3D9) • Save updates this file. Save as… creates a copy.");
    EXPECT_EQ(w.blockPane().blockTitle->text(), "TEXTURES  •  SA / newer PC  /  2");
    EXPECT_EQ(w.blockPane().blockList->currentRow(), 1);
    EXPECT_TRUE(w.previewArea().footerLabel->text().endsWith("PC D3D9"));
    EXPECT_TRUE(w.isWindowModified());
    EXPECT_TRUE(w.headerBar().saveButton->isEnabled());
    // The file still holds the bytes from before the conversion, because nothing has been saved
    // yet.
    EXPECT_EQ(readAssetFile(path), original);

    w.texturePage().toViceCityAction()->trigger();
    // The way back does not restore the original: the plugin data dropped by the first conversion
    // is gone, so the expected textures are plain ones with platform 8.
    NativeFields back = dxt1Fields("one", 8);
    NativeFields backTwo = dxt1Fields("two", 8);
    EXPECT_EQ(w.openDocument().archive.entries[0].data, dictionaryChunk({textureNativeChunk(back), textureNativeChunk(backTwo)}));
    EXPECT_EQ(w.statusBar()->currentMessage(),
              "Converted TXD to Vice City PC (D3D8) • Save updates this file. Save as… creates a copy.");
    EXPECT_EQ(w.blockPane().blockTitle->text(), "TEXTURES  •  VC / D3D8  /  2");
}

TEST(ConvertDictionaryAction, AFailingTextureStopsTheWholeConversion)
{
    NativeFields noFormat = argbFields("plain");
    noFormat.rasterFormat = 0x0000;
    // The convertible texture comes first. Code that stored each result as it went would already
    // have changed "fine" when "plain" fails, and the byte comparison below would catch it.
    const QByteArray original = dictionaryChunk({argbNative("fine"), textureNativeChunk(noFormat)});
    TestWindow t;
    MainWindow& w = t.window;
    w.open(t.file("pack.txd", original));
    const QString status = w.statusBar()->currentMessage();

    w.texturePage().toSanAndreasAction()->trigger();
    EXPECT_EQ(t.dialogs->warnings(), QStringList({"plain — Unsupported raster layout for San Andreas"}));
    EXPECT_EQ(w.openDocument().archive.entries[0].data, original);
    EXPECT_EQ(w.openDocument().package.blocks[1].data, textureNativeChunk(noFormat));
    EXPECT_FALSE(w.isWindowModified());
    EXPECT_EQ(w.statusBar()->currentMessage(), status);

    // Vice City has a declaration for it.
    w.texturePage().toViceCityAction()->trigger();
    // The count is still the one warning from the San Andreas attempt, so this conversion raised
    // none.
    EXPECT_EQ(t.dialogs->warnings().size(), 1);
    EXPECT_TRUE(w.isWindowModified());
}

TEST(ConvertDictionaryAction, OnlyForDictionariesAndTellsWhereToSaveInAnArchive)
{
    TestWindow t;
    MainWindow& w = t.window;
    const QString path = putDirArchive(t.dir, "demo", {{"notes.txt", "hello"},
                                             {"pack.txd", dictionaryChunk({argbNative("a")})},
                                             {"walk.ifp", anpkPackage("walk", {"walk"})}});
    w.open(path);
    // Opening the archive selects its first entry, a text file, which leaves both actions
    // disabled.
    EXPECT_FALSE(w.texturePage().toViceCityAction()->isEnabled());
    EXPECT_FALSE(w.texturePage().toSanAndreasAction()->isEnabled());

    w.archivePane().archiveList->setCurrentRow(2);
    EXPECT_FALSE(w.texturePage().toSanAndreasAction()->isEnabled());

    w.archivePane().archiveList->setCurrentRow(1);
    ASSERT_TRUE(w.texturePage().toSanAndreasAction()->isEnabled());
    w.texturePage().toSanAndreasAction()->trigger();
    EXPECT_EQ(w.statusBar()->currentMessage(),
              "Converted TXD to San Andreas PC (D3D9) • Extract saves this TXD separately. Save updates the IMG.");
    // After the edit the entry's content is in its data, while its size reads 0.
    EXPECT_EQ(w.openDocument().archive.entries[1].size, 0);
    // The block starts with its own 12-byte chunk header and the 12-byte header of the struct
    // inside it, so offset 24 is the first content byte: the platform, now 9.
    EXPECT_EQ(splitPackage(w.openDocument().archive.entries[1].data).blocks[0].data.at(24), 9);
    EXPECT_EQ(w.openDocument().archive.entries[0].name, "notes.txt");

    // The actions must go off again after having been on, which the check right after opening
    // could not show.
    w.archivePane().archiveList->setCurrentRow(0);
    EXPECT_FALSE(w.texturePage().toViceCityAction()->isEnabled());
    EXPECT_FALSE(w.texturePage().toSanAndreasAction()->isEnabled());
}

} // namespace
