#include "audio/Adf.h"
#include "app/MainWindow.h"

#include "preview/View.h"
#include "support/IfpFixtures.h"
#include "support/ImgBuilder.h"
#include "support/Mp3Fixtures.h"
#include "support/gui/TestWindow.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The ADF layout: every byte of the MP3 XORed with the build's key.
QByteArray adfOf(const QByteArray& mp3)
{
    QByteArray out = mp3;
    for (char& c : out)
        c = char(c ^ KLVN_ADF_KEY);
    return out;
}

TEST(Adf, XorsEveryByteWithTheKey)
{
    EXPECT_EQ(KLVN_ADF_KEY, 0x22);
    EXPECT_EQ(decodeAdf(QByteArray("\x00\x22\xff\x41", 4)), QByteArray("\x22\x00\xdd\x63", 4));
    EXPECT_EQ(decodeAdf({}), QByteArray());
    const QByteArray mp3 = silentMp3(3);
    EXPECT_EQ(decodeAdf(adfOf(mp3)), mp3);
}

double secondsShown(const QString& label)
{
    return label.section(' ', 0, 0).toDouble();
}

TEST(RadioPage, Mp3AndItsAdfBothPlayFromMemory)
{
    TestWindow t;
    MainWindow& w = t.window;
    const QByteArray mp3 = silentMp3(400); // about 10 s
    const QString img = t.dir.filePath("radio.img");
    ASSERT_TRUE(writeFixtureFile(img, ver2Archive({{"radio.mp3", mp3}, {"radio.adf", adfOf(mp3)}, {"x.txt", "x"}})));
    w.open(img);
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        w.archivePane().archiveList->setCurrentRow(row);
        ASSERT_FALSE(w.playerBar().playerBar->isHidden());
        EXPECT_EQ(w.playerBar().playButton->text(), "Play");
        EXPECT_NE(w.radioPage().audio().mediaPlayer.playbackState(), QMediaPlayer::PlayingState); // nothing starts by itself
        EXPECT_EQ(w.radioPage().audio().mediaPlayer.source(), QUrl("file:///radio.mp3"));
        // The ADF is decoded before it reaches the player (after the MP3 come the sector's padding bytes).
        EXPECT_TRUE(w.radioPage().audio().audioBuffer.data().startsWith(mp3));

        w.playerBar().playButton->click();
        ASSERT_TRUE(waitFor([&] { return w.radioPage().audio().mediaPlayer.playbackState() == QMediaPlayer::PlayingState; }));
        w.tick();
        ASSERT_EQ(w.playerBar().playButton->text(), "Pause"); // the next tick shows it
        ASSERT_TRUE(waitFor([&] { return secondsShown(w.playerBar().timeLabel->text()) > 0.0; }));
        const double first = secondsShown(w.playerBar().timeLabel->text());
        EXPECT_TRUE(waitFor([&] { return secondsShown(w.playerBar().timeLabel->text()) > first; }));
        // The player estimates the length from the byte count (sector padding included).
        EXPECT_TRUE(waitFor([&] { return w.playerBar().timeSlider->maximum() > 10000; }));
        EXPECT_LT(w.playerBar().timeSlider->maximum(), 11000);
        EXPECT_TRUE(w.playerBar().timeLabel->text().endsWith(QString(" / %1 s").arg(w.playerBar().timeSlider->maximum() / 1000.0, 0, 'f', 2)))
            << w.playerBar().timeLabel->text().toStdString();

        w.playerBar().playButton->click();
        EXPECT_TRUE(waitFor([&] { return w.playerBar().playButton->text() == "Play"; }));
        EXPECT_EQ(w.radioPage().audio().mediaPlayer.playbackState(), QMediaPlayer::PausedState);
        EXPECT_TRUE(t.dialogs->asked.isEmpty());
    }

    // Another entry tears the audio down.
    w.playerBar().playButton->click();
    ASSERT_TRUE(waitFor([&] { return w.radioPage().audio().mediaPlayer.playbackState() == QMediaPlayer::PlayingState; }));
    w.archivePane().archiveList->setCurrentRow(2);
    EXPECT_EQ(w.radioPage().audio().mediaPlayer.playbackState(), QMediaPlayer::StoppedState);
    EXPECT_TRUE(w.radioPage().audio().mediaPlayer.source().isEmpty());
    EXPECT_EQ(w.radioPage().audio().mediaPlayer.sourceDevice(), nullptr);
    EXPECT_FALSE(w.radioPage().audio().audioBuffer.isOpen());
    EXPECT_TRUE(w.radioPage().audio().audioBuffer.data().isEmpty());
    EXPECT_EQ(w.playerBar().playButton->text(), "Play");
    EXPECT_EQ(w.playerBar().timeSlider->value(), 0);
    EXPECT_TRUE(w.playerBar().playerBar->isHidden());
}

TEST(RadioPage, UndecodableAudioIsReportedInTheStatusBar)
{
    TestWindow t;
    MainWindow& w = t.window;
    const QString path = t.dir.filePath("noise.mp3");
    ASSERT_TRUE(writeFixtureFile(path, QByteArray(4096, '\x5a')));
    w.open(path);
    const QString status = w.statusBar()->currentMessage();
    w.playerBar().playButton->click();
    EXPECT_TRUE(waitFor([&] { return w.radioPage().audio().mediaPlayer.error() != QMediaPlayer::NoError; }));
    EXPECT_EQ(w.statusBar()->currentMessage(), w.radioPage().audio().mediaPlayer.errorString());
    EXPECT_NE(w.statusBar()->currentMessage(), status);
    EXPECT_FALSE(w.playerBar().playerBar->isHidden()); // the radio page stays
    EXPECT_TRUE(t.dialogs->asked.isEmpty());
}

// A clip of the given length, in the package the tick tests play.
QByteArray clipLasting(float seconds)
{
    AnpkObject root;
    root.name = "Root";
    AnpkKey first;
    AnpkKey last;
    last.time = seconds;
    root.keys = seconds > 0.0f ? QList<AnpkKey>{first, last} : QList<AnpkKey>{first};
    return dganBody({root});
}

// Until the clip page's clock has run for milliseconds, which the next tick adds when playing.
void letClipClockRun(MainWindow& w, int milliseconds)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.clipPage().playback().animationClock.elapsed() >= milliseconds; }));
}

// The tick on the animation page, driven by hand; without a model the clips start held (not
// playing).
TEST(SharedTick, AnimationValuesReachSliderAndLabel)
{
    TestWindow t;
    MainWindow& w = t.window;
    w.tickTimer()->stop(); // ticks only when this test says
    w.open(t.file("clips.ifp", anpkFile("clips", {{"long", clipLasting(3.4f)},
                                                  {"still", clipLasting(0.0f)},
                                                  {"two", clipLasting(2.0f)},
                                                  {"short", clipLasting(1.5f)}})));
    ASSERT_FALSE(w.playerBar().playerBar->isHidden());

    emit w.playerBar().timeSlider->sliderMoved(1250);
    w.tick();
    EXPECT_EQ(w.playerBar().timeSlider->maximum(), 3400);
    EXPECT_EQ(w.playerBar().timeSlider->value(), 1250);
    EXPECT_EQ(w.playerBar().timeLabel->text(), "1.25 / 3.40 s");
    EXPECT_DOUBLE_EQ(w.modelPage().session().time(), 1.25); // paused: time holds

    // A clip of duration 0 never advances, even while "playing".
    w.blockPane().blockList->setCurrentRow(1);
    w.playerBar().playButton->click();
    ASSERT_TRUE(w.clipPage().playback().animationPlaying);
    w.tick();
    EXPECT_EQ(w.playerBar().timeSlider->maximum(), 0);
    EXPECT_EQ(w.playerBar().timeLabel->text(), "0.00 / 0.00 s");
    EXPECT_EQ(w.modelPage().session().time(), 0.0);

    // Dragging the slider seeks the clip; while it is held the tick moves neither.
    w.blockPane().blockList->setCurrentRow(2);
    w.playerBar().playButton->click();
    ASSERT_TRUE(w.clipPage().playback().animationPlaying);
    emit w.playerBar().timeSlider->sliderMoved(500);
    w.playerBar().timeSlider->setMaximum(2000);
    w.playerBar().timeSlider->setSliderDown(true);
    w.playerBar().timeSlider->setValue(1500); // what a drag does: the slider emits sliderMoved
    EXPECT_DOUBLE_EQ(w.modelPage().session().time(), 1.5);
    letClipClockRun(w, 40);
    QElapsedTimer sinceHeldTick;
    sinceHeldTick.start();
    w.tick();
    EXPECT_EQ(w.playerBar().timeSlider->value(), 1500);
    EXPECT_DOUBLE_EQ(w.modelPage().session().time(), 1.5);

    // Released, it continues from the dragged time: the held tick restarted the clock, so
    // the 40 ms spent holding are not added, only what passed since that tick (however
    // long a loaded machine took; the margin is the clip time's float rounding).
    w.playerBar().timeSlider->setSliderDown(false);
    w.tick();
    EXPECT_GE(w.modelPage().session().time(), 1.5);
    EXPECT_LE(w.modelPage().session().time(), 1.5 + sinceHeldTick.elapsed() / 1000.0 + 1e-6);

    // Play on the animation page toggles the clip at once; playing, the tick loops it.
    w.blockPane().blockList->setCurrentRow(3);
    emit w.playerBar().timeSlider->sliderMoved(1490);
    ASSERT_FALSE(w.clipPage().playback().animationPlaying);
    w.playerBar().playButton->click();
    EXPECT_TRUE(w.clipPage().playback().animationPlaying);
    EXPECT_EQ(w.playerBar().playButton->text(), "Pause");
    letClipClockRun(w, 40);
    w.tick();
    EXPECT_GT(w.modelPage().session().time(), 0.0);
    EXPECT_LT(w.modelPage().session().time(), 1.49); // wrapped past the end, not clamped at it
    w.playerBar().playButton->click();
    EXPECT_FALSE(w.clipPage().playback().animationPlaying);
    EXPECT_EQ(w.playerBar().playButton->text(), "Play");

    // Nothing happens while the player bar is hidden.
    w.playerBar().playerBar->hide();
    w.playerBar().timeLabel->clear();
    w.tick();
    EXPECT_TRUE(w.playerBar().timeLabel->text().isEmpty());
}

} // namespace
