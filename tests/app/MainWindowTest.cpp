#include "app/MainWindow.h"

#include "preview/View.h"
#include "support/gui/TestWindow.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(MainWindowStart, ShowsTheStartPageWithNothingToSave)
{
    TestWindow t;
    MainWindow& w = t.window;
    EXPECT_EQ(w.windowTitle(), "Kelvane [*]");
    EXPECT_FALSE(w.isWindowModified());
    EXPECT_EQ(w.size(), QSize(1220, 760));
    EXPECT_TRUE(w.acceptDrops());
    EXPECT_EQ(w.statusBar()->currentMessage(), "Save updates the open file. Save as… creates a copy.");
    EXPECT_EQ(w.preview.infoLabel->text(), "Open or drop an IMG, TXD, IFP, DFF, ADF or MP3");
    EXPECT_EQ(w.preview.previewStack->currentWidget(), w.preview.previewLabel);
    EXPECT_EQ(w.preview.previewLabel->text(), "VICE CITY\n\nOpen a file to begin     Ctrl + O");
    EXPECT_TRUE(w.preview.previewLabel->wordWrap()); // a long preview message wraps instead of being cut

    EXPECT_TRUE(w.entries.archivePane->isHidden());
    EXPECT_TRUE(w.blocks.blockPane->isHidden());
    EXPECT_TRUE(w.models.modelBar->isHidden());
    EXPECT_TRUE(w.alignment.alignPanel->isHidden());
    EXPECT_TRUE(w.player.playerBar->isHidden());
    EXPECT_FALSE(w.preview.previewPane->isHidden());

    EXPECT_FALSE(w.header.saveButton->isEnabled());
    EXPECT_FALSE(w.header.toViceCityAction->isEnabled());
    EXPECT_FALSE(w.header.toSanAndreasAction->isEnabled());
    EXPECT_TRUE(w.header.thumbnailsAction->isCheckable());
    EXPECT_FALSE(w.header.thumbnailsAction->isChecked());
    EXPECT_TRUE(w.header.thumbnailsAction->isEnabled());

    EXPECT_TRUE(w.refreshTimer->isActive());
    EXPECT_EQ(w.refreshTimer->interval(), 33);
    EXPECT_TRUE(w.clipPlayback.animationClock.isValid());

    // The header logo comes from the compiled-in resource.
    const QList<QLabel*> labels = w.findChildren<QLabel*>();
    const auto logo = std::find_if(labels.begin(), labels.end(),
                                   [](QLabel* l) { return l->accessibleName() == "KLVN logo"; });
    ASSERT_NE(logo, labels.end());
    EXPECT_EQ((*logo)->size(), QSize(44, 44));
    EXPECT_FALSE((*logo)->pixmap().isNull());
    EXPECT_EQ(QImage(":/KLVN.png").size(), QSize(1254, 1254));
}

// Each shortcut reaches its button from a widget deep inside the window.
TEST(MainWindowShortcuts, ReachTheirButtonsAndSkipADisabledSave)
{
    TestWindow t;
    MainWindow& w = t.window;
    w.player.timeLabel->setFocus();
    struct Case {
        QKeySequence keys;
        QPushButton* button;
        bool enabled;
        int clicks;
    };
    const Case cases[] = {
        {QKeySequence("Ctrl+O"), w.header.openButton, true, 1}, // the dialog is cancelled
        {QKeySequence("Ctrl+Shift+S"), w.header.saveAsButton, true, 1},
        {QKeySequence("Ctrl+S"), w.header.saveButton, false, 0},
        {QKeySequence("Ctrl+S"), w.header.saveButton, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.toString().toStdString() + (c.enabled ? " enabled" : " disabled"));
        c.button->setEnabled(c.enabled);
        if (c.button == w.header.openButton)
            t.dialogs->answer("open", QString());
        QSignalSpy clicked(c.button, &QPushButton::clicked);
        QTest::keySequence(&w, c.keys);
        // A shortcut animates the click before emitting it; a loaded machine may take a while.
        if (c.clicks > 0)
            EXPECT_TRUE(QTest::qWaitFor([&] { return clicked.count() >= c.clicks; }, 5000));
        else
            QTest::qWait(300);
        EXPECT_EQ(clicked.count(), c.clicks);
    }
}

TEST(MainWindowAngles, SpinBoxesClampAndShowWordNumberAndDegrees)
{
    TestWindow t;
    MainWindow& w = t.window;
    for (QSpinBox* spin : {w.alignment.armsSpin, w.alignment.legsSpin}) {
        EXPECT_EQ(spin->minimum(), -90);
        EXPECT_EQ(spin->maximum(), 90);
        EXPECT_EQ(spin->value(), 0);
    }
    EXPECT_EQ(w.alignment.armsSpin->text(), "Arms 0°");
    w.alignment.armsSpin->setValue(120);
    w.alignment.legsSpin->setValue(-200);
    EXPECT_EQ(w.alignment.armsSpin->text(), "Arms 90°");
    EXPECT_EQ(w.alignment.legsSpin->text(), "Legs -90°");
    // The values reach the viewer.
    EXPECT_EQ(w.preview.view->armsAngle, 90);
    EXPECT_EQ(w.preview.view->legsAngle, -90);
    // Typing 95 stops at 9: the digit that would leave the range is refused.
    w.alignment.legsSpin->setFocus();
    w.alignment.legsSpin->selectAll();
    QTest::keyClicks(w.alignment.legsSpin, "Legs 95°");
    QTest::keyClick(w.alignment.legsSpin, Qt::Key_Return);
    EXPECT_EQ(w.alignment.legsSpin->value(), 9);
    EXPECT_EQ(w.alignment.legsSpin->text(), "Legs 9°");
}

TEST(MainWindowPreview, ImageIsRescaledFromTheFullSizeImageOnResize)
{
    TestWindow t;
    MainWindow& w = t.window;
    // A one-pixel checker shows whether the picture was scaled from the original.
    QImage image(400, 200, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, (x + y) % 2 ? 0xffffffff : 0xff000000);
    w.previewImage = image;

    for (const QSize size : {QSize(700, 500), QSize(1400, 900), QSize(900, 600)}) {
        SCOPED_TRACE(size.width());
        w.resize(size);
        QTest::qWait(50);
        const QImage expected = image.scaled(w.preview.previewLabel->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QImage shown = w.preview.previewLabel->pixmap().toImage().convertToFormat(expected.format());
        EXPECT_EQ(shown.size(), expected.size());
        EXPECT_EQ(shown, expected);
        EXPECT_NEAR(double(shown.width()) / shown.height(), 2.0, 0.02);
    }
}

} // namespace

