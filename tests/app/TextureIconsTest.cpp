#include "app/MainWindow.h"

#include "BlockPaneTesting.h"
#include "archive/Package.h"
#include "support/gui/TestWindow.h"

#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QTimer>

namespace {

constexpr int Rows = 60;

// Rows textures; with bad ones, every seventh is a cube map that never decodes.
QList<QByteArray> natives(bool withBad)
{
    QList<QByteArray> natives;
    for (int i = 0; i < Rows; ++i) {
        const QByteArray name = "tex" + QByteArray::number(i);
        natives.append(withBad && i % 7 == 3 ? cubeMapNative(name) : dxt1Native(name, 8));
    }
    return natives;
}

// A texture's icon, not the blank one of a pending row: the checkerboard is opaque.
bool hasIcon(const QListWidget* list, int row)
{
    const QImage icon = list->item(row)->icon().pixmap(TextureIconSide).toImage();
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if (qAlpha(icon.pixel(x, y)))
                return true;
    return false;
}

int iconCount(const QListWidget* list)
{
    int count = 0;
    for (int row = 0; row < list->count(); ++row)
        count += hasIcon(list, row) || !list->item(row)->toolTip().isEmpty();
    return count;
}

TEST(TextureIcons, SelectedTextureShowsFirstAndEveryRowEndsWithIconOrTooltip)
{
    TestWindow t;
    MainWindow& w = t.window;
    QListWidget* list = w.blockPane().blockList;
    w.open(t.file("many.txd", dictionaryChunk(natives(true))));

    // Back from opening: the selected texture is on screen, no icon made yet.
    ASSERT_EQ(list->count(), Rows);
    EXPECT_EQ(list->currentRow(), 0);
    ASSERT_EQ(w.texturePage().image().size(), QSize(4, 4));
    EXPECT_EQ(w.texturePage().image().pixel(0, 0), Dxt1Row0[0]);
    EXPECT_FALSE(w.previewArea().previewLabel->pixmap().isNull());
    EXPECT_EQ(iconCount(list), 0);
    EXPECT_TRUE(w.textureIcons().timer->isActive());
    // Pending rows are as tall as finished ones.
    EXPECT_EQ(list->visualItemRect(list->item(1)).height(), list->visualItemRect(list->item(0)).height());

    // The event loop makes them a few per turn: counted right after the first turn, since one
    // wait may hold several.
    int afterFirstTurn = -1;
    QObject::connect(w.textureIcons().timer, &QTimer::timeout, list, [&] {
        if (afterFirstTurn < 0)
            afterFirstTurn = iconCount(list);
    });
    ASSERT_TRUE(waitFor([&] { return afterFirstTurn >= 0; }));
    EXPECT_GT(afterFirstTurn, 0);
    EXPECT_LT(afterFirstTurn, Rows);

    finishIcons(w.textureIcons());
    EXPECT_FALSE(w.textureIcons().timer->isActive());
    for (int row = 0; row < Rows; ++row) {
        SCOPED_TRACE(row);
        const bool bad = row % 7 == 3;
        EXPECT_EQ(hasIcon(list, row), !bad);
        EXPECT_EQ(list->item(row)->icon().isNull(), bad);
        EXPECT_EQ(list->item(row)->toolTip(), bad ? "Unsupported image" : "");
    }
}

TEST(TextureIcons, RowsOnScreenComeFirst)
{
    TestWindow t;
    MainWindow& w = t.window;
    QListWidget* list = w.blockPane().blockList;
    // All good: a bad texture's row shrinks once done, which would bring more rows on screen.
    w.open(t.file("many.txd", dictionaryChunk(natives(false))));
    // Held back until the pane is laid out and scrolled to its end.
    w.textureIcons().timer->stop();
    ASSERT_TRUE(waitFor([&] { return list->verticalScrollBar()->maximum() > 0; }));
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    ASSERT_FALSE(list->visualItemRect(list->item(0)).intersects(list->viewport()->rect()));

    // As many icons as rows can be on screen: every one lands on a row the user sees.
    const QRect screen = list->viewport()->rect();
    int shown = 0;
    for (int row = 0; row < Rows; ++row)
        shown += list->visualItemRect(list->item(row)).intersects(screen);
    ASSERT_GT(shown, 1);
    ASSERT_LT(shown, Rows);
    for (int i = 0; i < shown; ++i)
        makeNextIcon(w.textureIcons());
    for (int row = 0; row < Rows; ++row) {
        const bool made = hasIcon(list, row) || !list->item(row)->toolTip().isEmpty();
        EXPECT_EQ(made, list->visualItemRect(list->item(row)).intersects(screen)) << row;
    }
}

TEST(TextureIcons, RefreshOrAnotherEntryDropsThePendingIcons)
{
    TestWindow t;
    MainWindow& w = t.window;
    QListWidget* list = w.blockPane().blockList;
    w.open(putDirArchive(t.dir, "pack", {{"many.txd", dictionaryChunk(natives(true))}, {"notes.bin", "raw"}}));
    ASSERT_EQ(list->count(), Rows);
    for (int i = 0; i < 5; ++i)
        makeNextIcon(w.textureIcons());
    ASSERT_EQ(iconCount(list), 5);

    // An edit that makes every texture undecodable: nothing of the old list's work may land
    // on the new rows, whether made by the event loop or all at once.
    BlockList edited = w.openDocument().package;
    for (qsizetype i = 0; i < edited.blocks.size(); ++i)
        edited.blocks[i].data = cubeMapNative(edited.blocks[i].name.toLatin1());
    w.storePackage("Edit", edited, 10);
    ASSERT_EQ(list->count(), Rows);
    EXPECT_EQ(iconCount(list), 0);
    EXPECT_EQ(list->currentRow(), 10);
    EXPECT_EQ(w.previewArea().previewLabel->text(), "Unsupported cube map");
    ASSERT_TRUE(waitFor([&] { return !w.textureIcons().timer->isActive(); }));
    for (int row = 0; row < Rows; ++row) {
        EXPECT_FALSE(hasIcon(list, row)) << row;
        EXPECT_EQ(list->item(row)->toolTip(), "Unsupported image") << row;
    }

    // Leaving the dictionary for another entry stops its icons there.
    w.archivePane().archiveList->setCurrentRow(1);
    w.archivePane().archiveList->setCurrentRow(0);
    ASSERT_TRUE(w.textureIcons().timer->isActive());
    makeNextIcon(w.textureIcons());
    w.archivePane().archiveList->setCurrentRow(1);
    EXPECT_EQ(w.previewArea().previewLabel->text(), "Raw entry\n\nUse Extract to save a copy");
    EXPECT_FALSE(w.textureIcons().timer->isActive());
    finishIcons(w.textureIcons());
    EXPECT_EQ(iconCount(list), 1);
}

} // namespace
