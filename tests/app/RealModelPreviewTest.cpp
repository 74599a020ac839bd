#include "ModelPageTesting.h"
#include "support/Samples.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>

namespace {

const QRgb Background = qRgb(0x14, 0x1b, 0x26);

// Real peds opened as standalone files are drawn, whichever way their files face.
TEST(RealModelPreview, StandalonePedsAreDrawnWithTheirSummary)
{
    const struct {
        const char* file;
        QString summary;
    } peds[] = {
        // Its dictionary lies beside it and is used.
        {"ics_player3.dff",
         "ics_player3.dff   •   1 mesh   •   24 skin bones   •   1 of 1 texture from ics_player3.txd"},
        {"rwparser_wuzimu.dff", "rwparser_wuzimu.dff   •   1 mesh   •   32 skin bones   •   SA / RW 3.6"},
    };
    for (const auto& ped : peds) {
        const QString path = QStringLiteral(KLVN_SAMPLES_DIR "/") + ped.file;
        if (!QFile::exists(path))
            GTEST_SKIP() << samplesAbsent();
        TestWindow t;
        MainWindow& w = t.window;
        w.open(path);
        EXPECT_EQ(w.modelPage().bar().modelLabel->text(), ped.summary);
        ASSERT_EQ(w.previewArea().previewStack->currentWidget(), w.previewArea().view) << w.previewArea().previewLabel->text().toStdString();
        const QImage picture = w.previewArea().view->grab().toImage();
        qsizetype drawn = 0;
        QRect extent;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixel(x, y) != Background) {
                    ++drawn;
                    extent |= QRect(x, y, 1, 1);
                }
        // A standing figure, fitted: taller than wide, reaching most of the height.
        EXPECT_GT(drawn, picture.width() * picture.height() / 50) << ped.file;
        EXPECT_GT(extent.height(), extent.width()) << ped.file;
        EXPECT_GT(extent.height(), picture.height() / 2) << ped.file;
        EXPECT_TRUE(t.dialogs->asked.isEmpty()) << ped.file;
    }
}

} // namespace

namespace {

TEST(RealModelPreview, TheDictionaryBesideAModelTexturesItUntilTheBoxIsCleared)
{
    const QString samples = QStringLiteral(KLVN_SAMPLES_DIR);
    if (!QFile::exists(samples + "/ics_player3.dff"))
        GTEST_SKIP() << samplesAbsent();
    QTemporaryDir dir;
    QFile::copy(samples + "/ics_player3.dff", dir.filePath("ics_player3.dff"));
    TestWindow t;
    MainWindow& w = t.window;
    const ModelBar& bar = w.modelPage().bar();
    View& view = *w.previewArea().view;

    // Alone, the model has no dictionary: flat shades, the box off and greyed.
    w.open(dir.filePath("ics_player3.dff"));
    EXPECT_EQ(bar.modelLabel->text(), "ics_player3.dff   •   1 mesh   •   24 skin bones");
    EXPECT_FALSE(bar.texturesCheck->isEnabled());
    const QImage flat = view.grab().toImage();

    // Chosen with "Textures…": textured, summarised, and off again gives the flat picture.
    t.dialogs->answer("open", samples + "/ics_player3.txd");
    bar.texturesButton->click();
    EXPECT_TRUE(t.dialogs->warnings().isEmpty());
    EXPECT_EQ(bar.modelLabel->text(),
              "ics_player3.dff   •   1 mesh   •   24 skin bones   •   1 of 1 texture from ics_player3.txd");
    EXPECT_TRUE(bar.texturesCheck->isChecked());
    EXPECT_TRUE(bar.modelLabel->toolTip().isEmpty()) << "nothing missing";
    const QImage textured = view.grab().toImage();
    EXPECT_NE(textured, flat);
    bar.texturesCheck->click();
    EXPECT_EQ(view.grab().toImage(), flat);
    bar.texturesCheck->click();
    EXPECT_EQ(view.grab().toImage(), textured);

    // A dictionary without the model's texture: drawn in its material colour, the name listed.
    t.dialogs->answer("open", samples + "/rwparserng_dxtDecoding.txd");
    bar.texturesButton->click();
    EXPECT_EQ(bar.modelLabel->text(),
              "ics_player3.dff   •   1 mesh   •   24 skin bones   •   0 of 1 texture from rwparserng_dxtDecoding.txd");
    EXPECT_EQ(bar.modelLabel->toolTip(), "Not in rwparserng_dxtDecoding.txd: SEAL_Wor");
    EXPECT_NE(view.grab().toImage(), flat);
    EXPECT_TRUE(t.dialogs->allAnswered());
}

} // namespace
