/*
 * Opens texture dictionaries in a test window and checks the texture list, the decoded image, the
 * scaled preview and the footer against each other. Selecting a row drives everything: the page
 * decodes that texture and shows either its pixels and facts or the reason it has none. Icons are
 * made later by a timer, so tests that look at them first run the pending work to its end.
 * Animation packages share the same list and are opened to check that nothing meant for textures
 * stays behind.
 */
#include "app/MainWindow.h"

#include "BlockPaneTesting.h"
#include "support/TextureFactCases.h"
#include "support/gui/TestWindow.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

namespace {

// The dictionary mixes two textures that decode with two that do not, each failing for a different
// reason. Both failures must keep their row and leave their neighbours' icons alone.
TEST(TexturePage, ListsEveryTextureAndShowsTheFirst)
{
    TestWindow t;
    MainWindow& w = t.window;
    const QByteArray first = argbNative("alpha");
    NativeFields cut = argbFields("cut");
    cut.levels = {QByteArray(3, '\x7f')}; // fewer bytes than two pixels need
    const QString path = t.file("mixed.txd",
                                 dictionaryChunk({first, cubeMapNative("cube"), dxt1Native("dxt", 9), textureNativeChunk(cut)}));
    w.open(path);

    // One platform 9 texture, "dxt", is enough for this title, although the others are for
    // platform 8.
    EXPECT_EQ(w.blockPane().blockTitle->text(), "TEXTURES  •  SA / newer PC  /  4");
    EXPECT_EQ(rowTexts(w.blockPane().blockList), QStringList({"alpha", "cube", "dxt", "cut"}));
    EXPECT_TRUE(w.texturePage().toViceCityAction()->isEnabled());
    EXPECT_TRUE(w.texturePage().toSanAndreasAction()->isEnabled());
    EXPECT_TRUE(w.blockPane().renameBlockButton->isHidden());

    // A texture that cannot be decoded stays in the list, without icon.
    finishIcons(w.textureIcons());
    EXPECT_FALSE(w.blockPane().blockList->item(0)->icon().isNull());
    EXPECT_TRUE(w.blockPane().blockList->item(0)->toolTip().isEmpty());
    EXPECT_TRUE(w.blockPane().blockList->item(1)->icon().isNull());
    EXPECT_EQ(w.blockPane().blockList->item(1)->toolTip(), "Unsupported image");
    EXPECT_FALSE(w.blockPane().blockList->item(2)->icon().isNull());
    EXPECT_TRUE(w.blockPane().blockList->item(3)->icon().isNull());
    EXPECT_EQ(w.blockPane().blockList->item(3)->toolTip(), "Unsupported image");

    EXPECT_EQ(w.blockPane().blockList->currentRow(), 0);
    EXPECT_EQ(w.previewArea().infoLabel->text(), "mixed.txd   /   alpha");
    EXPECT_EQ(w.previewArea().previewStack->currentWidget(), w.previewArea().previewLabel);
    ASSERT_EQ(w.texturePage().image().size(), QSize(2, 1));
    // QImage gives pixels as 0xAARRGGBB, whatever the byte order in the file. The second pixel's
    // alpha of 0x80 is why the footer below says "alpha".
    EXPECT_EQ(w.texturePage().image().pixel(0, 0), 0xFF332211u);
    EXPECT_EQ(w.texturePage().image().pixel(1, 0), 0x80665544u);
    EXPECT_FALSE(w.previewArea().previewLabel->pixmap().isNull());
    // The byte count is the size of the whole native chunk with its headers, not the 8 bytes that
    // two 32-bit pixels take.
    EXPECT_EQ(w.previewArea().footerLabel->text(),
              QString("8888    •    2 × 1 px    •    1 level    •    alpha    •    %1 bytes    •    PC D3D8").arg(first.size()));
}

TEST(TexturePage, SelectingShowsTheTextureOrWhyNot)
{
    TestWindow t;
    MainWindow& w = t.window;
    const QByteArray dxt = dxt1Native("dxt", 9);
    const QString path = t.file("mixed.txd", dictionaryChunk({argbNative("alpha"), cubeMapNative("cube"), dxt}));
    w.open(path);

    // Going from a good texture to a bad one must clear the image and the footer, or the facts of
    // "alpha" would stand beside the name "cube".
    w.blockPane().blockList->setCurrentRow(1);
    EXPECT_EQ(w.previewArea().infoLabel->text(), "mixed.txd   /   cube");
    EXPECT_EQ(w.previewArea().previewLabel->text(), "Unsupported cube map");
    EXPECT_TRUE(w.texturePage().image().isNull());
    EXPECT_TRUE(w.previewArea().footerLabel->text().isEmpty());

    w.blockPane().blockList->setCurrentRow(2);
    EXPECT_TRUE(w.previewArea().previewLabel->text().isEmpty());
    ASSERT_EQ(w.texturePage().image().size(), QSize(4, 4));
    // The top row is compared pixel by pixel with the known block colours, and the bottom row is
    // opaque red throughout, so swapped rows would be noticed.
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(w.texturePage().image().pixel(x, 0), Dxt1Row0[x]) << x;
        EXPECT_EQ(w.texturePage().image().pixel(x, 3), 0xFFFF0000u) << x;
    }
    EXPECT_EQ(w.previewArea().footerLabel->text(),
              QString("DXT1    •    4 × 4 px    •    1 level    •    opaque    •    %1 bytes    •    PC D3D9").arg(dxt.size()));

    // Filtering the shown texture out leaves nothing shown and no texture named.
    w.blockPane().blockFilter->setText("alp");
    // "alp" matches "alpha" but not the selected "dxt". The selection is dropped and does not move
    // to the row that is left.
    EXPECT_EQ(w.blockPane().blockList->currentRow(), -1);
    EXPECT_EQ(w.previewArea().infoLabel->text(), "mixed.txd");
    EXPECT_TRUE(w.texturePage().image().isNull());
    EXPECT_TRUE(w.previewArea().footerLabel->text().isEmpty());
    EXPECT_TRUE(t.dialogs->asked.isEmpty());
}

TEST(TexturePage, TexturesOfOneSizeEachShowTheirOwnPixels)
{
    // The page decodes the next texture into the shown one's buffer when the sizes match; a
    // copy of the shown image someone still holds keeps its pixels.
    TestWindow t;
    MainWindow& w = t.window;
    NativeFields blue = argbFields("blue");
    // The bytes are in the order blue, green, red, alpha: 01 02 03 ff reads back as 0xFF030201.
    blue.levels = {QByteArray("\x01\x02\x03\xff\x04\x05\x06\xff", 8)};
    w.open(t.file("two.txd", dictionaryChunk({argbNative("alpha"), textureNativeChunk(blue)})));
    // Copying a QImage shares its pixel buffer. Decoding into that buffer while this copy exists
    // must therefore detach first, or the copy would turn into "blue".
    const QImage held = w.texturePage().image();
    w.blockPane().blockList->setCurrentRow(1);
    EXPECT_EQ(w.texturePage().image().pixel(0, 0), 0xFF030201u);
    EXPECT_EQ(w.texturePage().image().pixel(1, 0), 0xFF060504u);
    EXPECT_EQ(held.pixel(0, 0), 0xFF332211u);
    EXPECT_EQ(held.pixel(1, 0), 0x80665544u);
    // Row 1 is current when the loop starts, so each step really changes the selection and decodes
    // again, now without a fresh copy being taken in between.
    for (const int row : {0, 1, 0}) {
        w.blockPane().blockList->setCurrentRow(row);
        EXPECT_EQ(w.texturePage().image().pixel(1, 0), row ? 0xFF060504u : 0x80665544u) << row;
    }
}

TEST(TexturePage, FooterGivesTheFormatSizeLevelsAndAlphaAsTxdListDoes)
{
    TestWindow t;
    MainWindow& w = t.window;
    w.open(t.file("facts.txd", textureFactDictionary()));
    const QList<TextureFactCase> cases = textureFactCases();
    // The row number is also the index of the case, so the dictionary must hold its textures in
    // the order of the case list.
    for (int row = 0; row < cases.size(); ++row) {
        const TextureFactCase& c = cases[row];
        w.blockPane().blockList->setCurrentRow(row);
        ASSERT_FALSE(w.texturePage().image().isNull()) << w.previewArea().previewLabel->text().toStdString();
        // Each single arg() fills the lowest marker still open, so the order of the calls matters.
        // Levels and alpha go in together as %4 and %5.
        EXPECT_EQ(w.previewArea().footerLabel->text(),
                  QString("%1    •    %2 × %3 px    •    %4    •    %5    •    %6 bytes    •    PC %7")
                      .arg(c.format).arg(c.width).arg(c.height).arg(c.levels, c.alpha).arg(c.native.size()).arg(c.platform))
            << c.name.toStdString();
    }
}

TEST(TexturePage, HeaderNamesTheGameAndTheCount)
{
    // Device id 2 or a single platform 9 texture is enough for the newer title. With neither, the
    // dictionary counts as Vice City, even when it is empty or has an older stamp.
    struct Case {
        const char* what;
        QByteArray bytes;
        QString title;
    } cases[] = {
        {"empty Vice City", dictionaryChunk({}), "TEXTURES  •  VC / D3D8  /  0"},
        {"device id 2", dictionaryChunk({argbNative("a")}, 2), "TEXTURES  •  SA / newer PC  /  1"},
        {"old stamp, Vice City natives", dictionaryChunk({argbNative("a"), argbNative("b")}, 0, 0x0C02FFFF),
         "TEXTURES  •  VC / D3D8  /  2"},
        {"Vice City header, platform 9 texture", dictionaryChunk({argbNative("a", 9)}),
         "TEXTURES  •  SA / newer PC  /  1"},
    };
    TestWindow t;
    MainWindow& w = t.window;
    for (const Case& c : cases) {
        w.open(t.file("t.txd", c.bytes));
        EXPECT_EQ(w.blockPane().blockTitle->text(), c.title) << c.what;
    }
    // The empty dictionary: nothing listed, nothing selected, nothing shown.
    w.open(t.file("t.txd", dictionaryChunk({})));
    EXPECT_EQ(w.blockPane().blockList->count(), 0);
    EXPECT_EQ(w.blockPane().blockList->currentRow(), -1);
    EXPECT_TRUE(w.texturePage().image().isNull());
    EXPECT_TRUE(w.previewArea().footerLabel->text().isEmpty());
    // Conversion depends on the entry being a dictionary, not on a texture being selected, so it
    // stays available with no textures.
    EXPECT_TRUE(w.texturePage().toSanAndreasAction()->isEnabled());
}

TEST(TexturePage, AnimationPackageShowsItsInternalName)
{
    TestWindow t;
    MainWindow& w = t.window;
    // A dictionary is opened first so that the actions are on. Otherwise the checks below could
    // pass just because they had not been enabled yet.
    w.open(t.file("txd-first.txd", dictionaryChunk({argbNative("a")})));
    ASSERT_TRUE(w.texturePage().toViceCityAction()->isEnabled());

    w.open(t.file("walks.ifp", anpkPackage("walkcycle", {"walk", "run"})));
    EXPECT_EQ(w.blockPane().blockTitle->text(), "walkcycle  /  2");
    EXPECT_EQ(rowTexts(w.blockPane().blockList), QStringList({"walk", "run"}));
    EXPECT_FALSE(w.texturePage().toViceCityAction()->isEnabled());
    EXPECT_FALSE(w.texturePage().toSanAndreasAction()->isEnabled());
    // The rename button belongs to animation packages here; for a dictionary it is hidden.
    EXPECT_FALSE(w.blockPane().renameBlockButton->isHidden());
    // With the icon work finished, a row without icon or tooltip means that animations get none,
    // not that theirs are still pending.
    finishIcons(w.textureIcons());
    EXPECT_TRUE(w.blockPane().blockList->item(0)->icon().isNull());
    EXPECT_TRUE(w.blockPane().blockList->item(0)->toolTip().isEmpty());
    EXPECT_EQ(w.previewArea().infoLabel->text(), "walks.ifp   /   walk");
}

TEST(TexturePage, ResizingRescalesFromTheFullImage)
{
    TestWindow t;
    MainWindow& w = t.window;
    w.open(t.file("one.txd", dictionaryChunk({argbNative("wide")})));
    ASSERT_EQ(w.texturePage().image().size(), QSize(2, 1));

    // The window shrinks and then grows again. Scaling from the last pixmap instead of the full
    // image would add up rounding errors and could miss the expected size.
    for (const QSize size : {QSize(1400, 900), QSize(1000, 700), QSize(1300, 800)}) {
        w.resize(size);
        // The new layout arrives through the event loop. The wait ends when the pixmap fits inside
        // the label and touches it in width or height.
        ASSERT_TRUE(waitFor([&] { return w.previewArea().previewLabel->pixmap().size().boundedTo(w.previewArea().previewLabel->size())
                                             == w.previewArea().previewLabel->pixmap().size()
                                         && (w.previewArea().previewLabel->pixmap().width() == w.previewArea().previewLabel->width()
                                             || w.previewArea().previewLabel->pixmap().height() == w.previewArea().previewLabel->height()); }));
        const QSize pixmap = w.previewArea().previewLabel->pixmap().size();
        // For the 2 × 1 image, a label of 800 × 700 would give 800 × 400: the width is the limit
        // and the height follows from it.
        const QSize expected = QSize(2, 1).scaled(w.previewArea().previewLabel->size(), Qt::KeepAspectRatio);
        EXPECT_EQ(pixmap, expected) << size.width();
    }
    EXPECT_EQ(w.texturePage().image().size(), QSize(2, 1));
}

} // namespace
