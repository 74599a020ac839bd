/*
 * Tests the main window as a whole, through its real widgets: what a window shows before a
 * document is opened, whether shortcuts reach their buttons, how the angle boxes limit input and
 * pass it on, and how a preview image follows the window size. Each test builds its own
 * TestWindow, so none depends on another. Shortcut clicks and relayouts arrive through the event
 * loop, so those tests wait with qWaitFor for up to five seconds instead of checking at once.
 */
#include "app/MainWindow.h"

#include "preview/View.h"
#include "support/TxdFixtures.h"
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
    EXPECT_EQ(w.previewArea().infoLabel->text(), "Open or drop an IMG, TXD, IFP, DFF, ADF or MP3");
    EXPECT_EQ(w.previewArea().previewStack->currentWidget(), w.previewArea().previewLabel);
    EXPECT_EQ(w.previewArea().previewLabel->text(), "VICE CITY\n\nOpen a file to begin     Ctrl + O");
    EXPECT_TRUE(w.previewArea().previewLabel->wordWrap()); // a long preview message wraps instead of being cut

    // isHidden tells whether a widget itself was hidden; isVisible would also be false whenever an
    // ancestor is not shown, so it could not tell the panes apart.
    EXPECT_TRUE(w.archivePane().archivePane->isHidden());
    EXPECT_TRUE(w.blockPane().blockPane->isHidden());
    EXPECT_TRUE(w.modelPage().bar().modelBar->isHidden());
    EXPECT_TRUE(w.modelPage().alignmentPanel().alignPanel->isHidden());
    EXPECT_TRUE(w.playerBar().playerBar->isHidden());
    EXPECT_FALSE(w.previewArea().previewPane->isHidden());

    EXPECT_FALSE(w.headerBar().saveButton->isEnabled());
    EXPECT_FALSE(w.texturePage().toViceCityAction()->isEnabled());
    EXPECT_FALSE(w.texturePage().toSanAndreasAction()->isEnabled());
    EXPECT_TRUE(w.headerBar().thumbnailsAction->isCheckable());
    EXPECT_FALSE(w.headerBar().thumbnailsAction->isChecked());
    EXPECT_TRUE(w.headerBar().thumbnailsAction->isEnabled());

    EXPECT_TRUE(w.tickTimer()->isActive());
    // An interval of 33 ms is about 30 ticks a second.
    EXPECT_EQ(w.tickTimer()->interval(), 33);
    EXPECT_TRUE(w.clipPage().playback().animationClock.isValid());

    // The header logo comes from the compiled-in resource.
    const QList<QLabel*> labels = w.findChildren<QLabel*>();
    // The label is found by its accessible name; labels.end() means there is no such label, and
    // must be ruled out before it is dereferenced.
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
    w.playerBar().timeLabel->setFocus();
    struct Case {
        QKeySequence keys;
        QPushButton* button;
        bool enabled;
        int clicks;
    };
    // Ctrl+S runs twice, first with its button disabled and no click expected, then enabled with
    // one.
    const Case cases[] = {
        {QKeySequence("Ctrl+O"), w.headerBar().openButton, true, 1}, // the dialog is cancelled
        {QKeySequence("Ctrl+Shift+S"), w.headerBar().saveAsButton, true, 1},
        {QKeySequence("Ctrl+S"), w.headerBar().saveButton, false, 0},
        {QKeySequence("Ctrl+S"), w.headerBar().saveButton, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.toString().toStdString() + (c.enabled ? " enabled" : " disabled"));
        c.button->setEnabled(c.enabled);
        // An empty file name is what a cancelled dialog returns; it has to be queued before the
        // key press opens the dialog.
        if (c.button == w.headerBar().openButton)
            t.dialogs->answer("open", QString());
        // The spy must exist before the keys are sent, as it counts only signals emitted after its
        // construction.
        QSignalSpy clicked(c.button, &QPushButton::clicked);
        QTest::keySequence(&w, c.keys);
        // A shortcut animates the click before emitting it; a loaded machine may take a while.
        if (c.clicks > 0) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return clicked.count() >= c.clicks; }, 5000));
        } else {
            // Clicks arrive in the order of their keys: once a later shortcut's click is in,
            // this one's would be too.
            QSignalSpy later(w.headerBar().saveAsButton, &QPushButton::clicked);
            // later is new in each pass, so the Ctrl+Shift+S click of an earlier case cannot end
            // the wait.
            QTest::keySequence(&w, QKeySequence("Ctrl+Shift+S"));
            EXPECT_TRUE(QTest::qWaitFor([&] { return later.count() > 0; }, 5000));
        }
        EXPECT_EQ(clicked.count(), c.clicks);
    }
}

TEST(MainWindowAngles, SpinBoxesClampAndShowWordNumberAndDegrees)
{
    TestWindow t;
    MainWindow& w = t.window;
    for (QSpinBox* spin : {w.modelPage().alignmentPanel().armsSpin, w.modelPage().alignmentPanel().legsSpin}) {
        EXPECT_EQ(spin->minimum(), -90);
        EXPECT_EQ(spin->maximum(), 90);
        EXPECT_EQ(spin->value(), 0);
    }
    EXPECT_EQ(w.modelPage().alignmentPanel().armsSpin->text(), "Arms 0°");
    // setValue pulls an outside number to the nearest limit: 120 becomes 90 and -200 becomes -90.
    w.modelPage().alignmentPanel().armsSpin->setValue(120);
    w.modelPage().alignmentPanel().legsSpin->setValue(-200);
    EXPECT_EQ(w.modelPage().alignmentPanel().armsSpin->text(), "Arms 90°");
    EXPECT_EQ(w.modelPage().alignmentPanel().legsSpin->text(), "Legs -90°");
    // The values reach the viewer.
    EXPECT_EQ(w.modelPage().session().alignment().armsAngle, 90);
    EXPECT_EQ(w.modelPage().session().alignment().legsAngle, -90);
    // Typing 95 stops at 9: the digit that would leave the range is refused.
    w.modelPage().alignmentPanel().legsSpin->setFocus();
    w.modelPage().alignmentPanel().legsSpin->selectAll();
    QTest::keyClicks(w.modelPage().alignmentPanel().legsSpin, "Legs 95°");
    QTest::keyClick(w.modelPage().alignmentPanel().legsSpin, Qt::Key_Return);
    // The box held -90 before, so 9 can only come from the typed keys.
    EXPECT_EQ(w.modelPage().alignmentPanel().legsSpin->value(), 9);
    EXPECT_EQ(w.modelPage().alignmentPanel().legsSpin->text(), "Legs 9°");
}

TEST(MainWindowPreview, ImageIsRescaledFromTheFullSizeImageOnResize)
{
    TestWindow t;
    MainWindow& w = t.window;
    // A one-pixel checker shows whether the picture was scaled from the original: a 400 × 200
    // A8R8G8B8 texture, stored B, G, R, A.
    NativeFields checker;
    checker.name = "checker";
    checker.width = 400;
    checker.height = 200;
    checker.depth = 32;
    checker.rasterFormat = 0x0500;
    checker.alphaOrFormat = 1;
    QByteArray pixels;
    // Neighbours alternate: x + y is 0 at the top left, giving opaque black, and 1 one step right
    // or down, giving white. At 4 bytes a pixel this makes 320000 bytes.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x)
            pixels.append((x + y) % 2 ? QByteArray("\xff\xff\xff\xff", 4) : QByteArray("\0\0\0\xff", 4));
    checker.levels = {pixels};
    w.open(t.file("checker.txd", dictionaryChunk({textureNativeChunk(checker)})));
    const QImage image = w.texturePage().image();
    ASSERT_EQ(image.size(), QSize(400, 200));

    // The window grows and then shrinks, so an image scaled from the previous fitted one, already
    // blurred at width 700, would differ from expected.
    for (const QSize size : {QSize(700, 500), QSize(1400, 900), QSize(900, 600)}) {
        SCOPED_TRACE(size.width());
        w.resize(size);
        // The label is laid out at the new size, and the picture refitted to it.
        QLabel* label = w.previewArea().previewLabel;
        // The lambda reads the label size anew on each try, since the layout may still change it
        // while waiting.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return label->pixmap().size() == image.size().scaled(label->size(), Qt::KeepAspectRatio); }, 5000));
        const QImage expected = image.scaled(w.previewArea().previewLabel->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // QImage comparison also takes the format into account, so the pixmap's image is converted
        // before the pixels are compared.
        const QImage shown = w.previewArea().previewLabel->pixmap().toImage().convertToFormat(expected.format());
        EXPECT_EQ(shown.size(), expected.size());
        EXPECT_EQ(shown, expected);
        // Whole-pixel rounding can shift the 400:200 ratio slightly, hence the tolerance.
        EXPECT_NEAR(double(shown.width()) / shown.height(), 2.0, 0.02);
    }
}

} // namespace

