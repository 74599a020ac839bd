#include "ModelPageTesting.h"
#include "support/Samples.h"

#include <QFile>
#include <QLabel>
#include <QStackedWidget>

namespace {

const QRgb Background = qRgb(0x14, 0x1b, 0x26);

// Real peds opened as standalone files are drawn, whichever way their files face.
TEST(RealModelPreview, StandalonePedsAreDrawnWithTheirSummary)
{
    const struct {
        const char* file;
        QString summary;
    } peds[] = {
        {"ics_player3.dff", "ics_player3.dff   •   1 meshes   •   24 skin bones   •   1 of 1 textures from ics_player3.txd"},
        {"rwparser_wuzimu.dff", "rwparser_wuzimu.dff   •   1 meshes   •   32 skin bones   •   SA / RW 3.6"},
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
