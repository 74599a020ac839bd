#include "app/MainWindow.h"

#include "BlockPaneTesting.h"
#include "support/gui/TestWindow.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

namespace {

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

    EXPECT_EQ(w.blocks.blockTitle->text(), "TEXTURES  •  SA / newer PC  /  4");
    EXPECT_EQ(rowTexts(w.blocks.blockList), QStringList({"alpha", "cube", "dxt", "cut"}));
    EXPECT_TRUE(w.header.toViceCityAction->isEnabled());
    EXPECT_TRUE(w.header.toSanAndreasAction->isEnabled());
    EXPECT_TRUE(w.blocks.renameBlockButton->isHidden());

    // A texture that cannot be decoded stays in the list, without icon.
    finishIcons(w.icons);
    EXPECT_FALSE(w.blocks.blockList->item(0)->icon().isNull());
    EXPECT_TRUE(w.blocks.blockList->item(0)->toolTip().isEmpty());
    EXPECT_TRUE(w.blocks.blockList->item(1)->icon().isNull());
    EXPECT_EQ(w.blocks.blockList->item(1)->toolTip(), "Unsupported image");
    EXPECT_FALSE(w.blocks.blockList->item(2)->icon().isNull());
    EXPECT_TRUE(w.blocks.blockList->item(3)->icon().isNull());
    EXPECT_EQ(w.blocks.blockList->item(3)->toolTip(), "Unsupported image");

    EXPECT_EQ(w.blocks.blockList->currentRow(), 0);
    EXPECT_EQ(w.preview.infoLabel->text(), "mixed.txd   /   alpha");
    EXPECT_EQ(w.preview.previewStack->currentWidget(), w.preview.previewLabel);
    ASSERT_EQ(w.previewImage.size(), QSize(2, 1));
    EXPECT_EQ(w.previewImage.pixel(0, 0), 0xFF332211u);
    EXPECT_EQ(w.previewImage.pixel(1, 0), 0x80665544u);
    EXPECT_FALSE(w.preview.previewLabel->pixmap().isNull());
    EXPECT_EQ(w.preview.footerLabel->text(),
              QString("2 × 1 px    •    %1 bytes    •    PC D3D8").arg(first.size()));
}

TEST(TexturePage, SelectingShowsTheTextureOrWhyNot)
{
    TestWindow t;
    MainWindow& w = t.window;
    const QByteArray dxt = dxt1Native("dxt", 9);
    const QString path = t.file("mixed.txd", dictionaryChunk({argbNative("alpha"), cubeMapNative("cube"), dxt}));
    w.open(path);

    w.blocks.blockList->setCurrentRow(1);
    EXPECT_EQ(w.preview.infoLabel->text(), "mixed.txd   /   cube");
    EXPECT_EQ(w.preview.previewLabel->text(), "Unsupported cube map");
    EXPECT_TRUE(w.previewImage.isNull());
    EXPECT_TRUE(w.preview.footerLabel->text().isEmpty());

    w.blocks.blockList->setCurrentRow(2);
    EXPECT_TRUE(w.preview.previewLabel->text().isEmpty());
    ASSERT_EQ(w.previewImage.size(), QSize(4, 4));
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(w.previewImage.pixel(x, 0), Dxt1Row0[x]) << x;
        EXPECT_EQ(w.previewImage.pixel(x, 3), 0xFFFF0000u) << x;
    }
    EXPECT_EQ(w.preview.footerLabel->text(), QString("4 × 4 px    •    %1 bytes    •    PC D3D9").arg(dxt.size()));

    // Filtering the shown texture out leaves nothing shown and no texture named.
    w.blocks.blockFilter->setText("alp");
    EXPECT_EQ(w.blocks.blockList->currentRow(), -1);
    EXPECT_EQ(w.preview.infoLabel->text(), "mixed.txd");
    EXPECT_TRUE(w.previewImage.isNull());
    EXPECT_TRUE(w.preview.footerLabel->text().isEmpty());
    EXPECT_TRUE(t.dialogs->asked.isEmpty());
}

TEST(TexturePage, HeaderNamesTheGameAndTheCount)
{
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
        EXPECT_EQ(w.blocks.blockTitle->text(), c.title) << c.what;
    }
    // The empty dictionary: nothing listed, nothing selected, nothing shown.
    w.open(t.file("t.txd", dictionaryChunk({})));
    EXPECT_EQ(w.blocks.blockList->count(), 0);
    EXPECT_EQ(w.blocks.blockList->currentRow(), -1);
    EXPECT_TRUE(w.previewImage.isNull());
    EXPECT_TRUE(w.preview.footerLabel->text().isEmpty());
    EXPECT_TRUE(w.header.toSanAndreasAction->isEnabled());
}

TEST(TexturePage, AnimationPackageShowsItsInternalName)
{
    TestWindow t;
    MainWindow& w = t.window;
    w.open(t.file("txd-first.txd", dictionaryChunk({argbNative("a")})));
    ASSERT_TRUE(w.header.toViceCityAction->isEnabled());

    w.open(t.file("walks.ifp", anpkPackage("walkcycle", {"walk", "run"})));
    EXPECT_EQ(w.blocks.blockTitle->text(), "walkcycle  /  2");
    EXPECT_EQ(rowTexts(w.blocks.blockList), QStringList({"walk", "run"}));
    EXPECT_FALSE(w.header.toViceCityAction->isEnabled());
    EXPECT_FALSE(w.header.toSanAndreasAction->isEnabled());
    EXPECT_FALSE(w.blocks.renameBlockButton->isHidden());
    finishIcons(w.icons);
    EXPECT_TRUE(w.blocks.blockList->item(0)->icon().isNull());
    EXPECT_TRUE(w.blocks.blockList->item(0)->toolTip().isEmpty());
    EXPECT_EQ(w.preview.infoLabel->text(), "walks.ifp   /   walk");
}

TEST(TexturePage, ResizingRescalesFromTheFullImage)
{
    TestWindow t;
    MainWindow& w = t.window;
    w.open(t.file("one.txd", dictionaryChunk({argbNative("wide")})));
    ASSERT_EQ(w.previewImage.size(), QSize(2, 1));

    for (const QSize size : {QSize(1400, 900), QSize(1000, 700), QSize(1300, 800)}) {
        w.resize(size);
        ASSERT_TRUE(waitFor([&] { return w.preview.previewLabel->pixmap().size().boundedTo(w.preview.previewLabel->size())
                                             == w.preview.previewLabel->pixmap().size()
                                         && (w.preview.previewLabel->pixmap().width() == w.preview.previewLabel->width()
                                             || w.preview.previewLabel->pixmap().height() == w.preview.previewLabel->height()); }));
        const QSize pixmap = w.preview.previewLabel->pixmap().size();
        const QSize expected = QSize(2, 1).scaled(w.preview.previewLabel->size(), Qt::KeepAspectRatio);
        EXPECT_EQ(pixmap, expected) << size.width();
    }
    EXPECT_EQ(w.previewImage.size(), QSize(2, 1));
}

} // namespace
