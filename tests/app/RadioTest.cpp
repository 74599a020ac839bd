#include "audio/Adf.h"
#include "app/MainWindow.h"

#include "preview/View.h"
#include "support/ImgBuilder.h"
#include "support/Mp3Fixtures.h"
#include "support/gui/TestWindow.h"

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
        w.entries.archiveList->setCurrentRow(row);
        ASSERT_FALSE(w.player.playerBar->isHidden());
        EXPECT_EQ(w.player.playButton->text(), "Play");
        EXPECT_NE(w.audio.mediaPlayer.playbackState(), QMediaPlayer::PlayingState); // nothing starts by itself
        EXPECT_EQ(w.audio.mediaPlayer.source(), QUrl("file:///radio.mp3"));
        // The ADF is decoded before it reaches the player (after the MP3 come the sector's padding bytes).
        EXPECT_TRUE(w.audio.audioBuffer.data().startsWith(mp3));

        w.player.playButton->click();
        ASSERT_TRUE(waitFor([&] { return w.audio.mediaPlayer.playbackState() == QMediaPlayer::PlayingState; }));
        ASSERT_TRUE(waitFor([&] { return w.player.playButton->text() == "Pause"; }, 500)); // within a few ticks
        ASSERT_TRUE(waitFor([&] { return secondsShown(w.player.timeLabel->text()) > 0.0; }));
        const double first = secondsShown(w.player.timeLabel->text());
        EXPECT_TRUE(waitFor([&] { return secondsShown(w.player.timeLabel->text()) > first; }));
        // The player estimates the length from the byte count (sector padding included).
        EXPECT_TRUE(waitFor([&] { return w.player.timeSlider->maximum() > 10000; }));
        EXPECT_LT(w.player.timeSlider->maximum(), 11000);
        EXPECT_TRUE(w.player.timeLabel->text().endsWith(QString(" / %1 s").arg(w.player.timeSlider->maximum() / 1000.0, 0, 'f', 2)))
            << w.player.timeLabel->text().toStdString();

        w.player.playButton->click();
        EXPECT_TRUE(waitFor([&] { return w.player.playButton->text() == "Play"; }));
        EXPECT_EQ(w.audio.mediaPlayer.playbackState(), QMediaPlayer::PausedState);
        EXPECT_TRUE(t.dialogs->asked.isEmpty());
    }

    // Another entry tears the audio down.
    w.player.playButton->click();
    ASSERT_TRUE(waitFor([&] { return w.audio.mediaPlayer.playbackState() == QMediaPlayer::PlayingState; }));
    w.entries.archiveList->setCurrentRow(2);
    EXPECT_EQ(w.audio.mediaPlayer.playbackState(), QMediaPlayer::StoppedState);
    EXPECT_TRUE(w.audio.mediaPlayer.source().isEmpty());
    EXPECT_EQ(w.audio.mediaPlayer.sourceDevice(), nullptr);
    EXPECT_FALSE(w.audio.audioBuffer.isOpen());
    EXPECT_TRUE(w.audio.audioBuffer.data().isEmpty());
    EXPECT_EQ(w.player.playButton->text(), "Play");
    EXPECT_EQ(w.player.timeSlider->value(), 0);
    EXPECT_TRUE(w.player.playerBar->isHidden());
}

TEST(RadioPage, UndecodableAudioIsReportedInTheStatusBar)
{
    TestWindow t;
    MainWindow& w = t.window;
    const QString path = t.dir.filePath("noise.mp3");
    ASSERT_TRUE(writeFixtureFile(path, QByteArray(4096, '\x5a')));
    w.open(path);
    const QString status = w.statusBar()->currentMessage();
    w.player.playButton->click();
    EXPECT_TRUE(waitFor([&] { return w.audio.mediaPlayer.error() != QMediaPlayer::NoError; }));
    EXPECT_EQ(w.statusBar()->currentMessage(), w.audio.mediaPlayer.errorString());
    EXPECT_NE(w.statusBar()->currentMessage(), status);
    EXPECT_FALSE(w.player.playerBar->isHidden()); // the radio page stays
    EXPECT_TRUE(t.dialogs->asked.isEmpty());
}

// The tick on the animation page, driven by hand with the clip held (not playing).
TEST(SharedTick, AnimationValuesReachSliderAndLabel)
{
    TestWindow t;
    MainWindow& w = t.window;
    w.refreshTimer->stop(); // ticks only when this test says
    w.document.currentKind = "ifp";
    w.player.playerBar->show();

    w.preview.view->clip.duration = 3.4;
    w.preview.view->playbackTime = 1.25;
    w.tick();
    EXPECT_EQ(w.player.timeSlider->maximum(), 3400);
    EXPECT_EQ(w.player.timeSlider->value(), 1250);
    EXPECT_EQ(w.player.timeLabel->text(), "1.25 / 3.40 s");
    EXPECT_DOUBLE_EQ(w.preview.view->playbackTime, 1.25); // paused: time holds

    // A clip of duration 0 never advances, even while "playing".
    w.clipPlayback.animationPlaying = true;
    w.preview.view->clip.duration = 0.0;
    w.preview.view->playbackTime = 0.0;
    w.tick();
    EXPECT_EQ(w.player.timeSlider->maximum(), 0);
    EXPECT_EQ(w.player.timeLabel->text(), "0.00 / 0.00 s");
    EXPECT_EQ(w.preview.view->playbackTime, 0.0);

    // Dragging the slider seeks the clip; while it is held the tick moves neither.
    w.preview.view->clip.duration = 2.0;
    w.preview.view->playbackTime = 0.5;
    w.player.timeSlider->setMaximum(2000);
    w.player.timeSlider->setSliderDown(true);
    w.player.timeSlider->setValue(1500); // what a drag does: the slider emits sliderMoved
    EXPECT_DOUBLE_EQ(w.preview.view->playbackTime, 1.5);
    QTest::qWait(40);
    w.tick();
    EXPECT_EQ(w.player.timeSlider->value(), 1500);
    EXPECT_DOUBLE_EQ(w.preview.view->playbackTime, 1.5);

    // Released, it continues from the dragged time: the held tick restarted the clock, so
    // the 40 ms spent holding are not added.
    w.player.timeSlider->setSliderDown(false);
    w.tick();
    EXPECT_GE(w.preview.view->playbackTime, 1.5);
    EXPECT_LT(w.preview.view->playbackTime, 1.5 + 0.03);

    // Play on the animation page toggles the clip at once; playing, the tick loops it.
    w.preview.view->clip.duration = 1.5;
    w.preview.view->playbackTime = 1.49;
    w.clipPlayback.animationPlaying = false;
    w.player.playButton->click();
    EXPECT_TRUE(w.clipPlayback.animationPlaying);
    EXPECT_EQ(w.player.playButton->text(), "Pause");
    QTest::qWait(40);
    w.tick();
    EXPECT_GT(w.preview.view->playbackTime, 0.0);
    EXPECT_LT(w.preview.view->playbackTime, 1.49); // wrapped past the end, not clamped at it
    w.player.playButton->click();
    EXPECT_FALSE(w.clipPlayback.animationPlaying);
    EXPECT_EQ(w.player.playButton->text(), "Play");

    // Nothing happens while the player bar is hidden.
    w.player.playerBar->hide();
    w.player.timeLabel->clear();
    w.tick();
    EXPECT_TRUE(w.player.timeLabel->text().isEmpty());
}

} // namespace
