/*
 * Checks the demo radio clip, first as bytes in both games' entries and then through the main
 * window. The byte test ties the ADF to the MP3, and the window test writes the archives to a
 * temporary directory, opens one and plays the ADF from it.
 */
#include "samples/DemoAssets.h"

#include "DemoEntries.h"

#include "audio/Adf.h"
#include "support/gui/TestWindow.h"

#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DemoRadio, BothArchivesCarryTheClipAsMp3AndAdf)
{
    for (DemoGame game : {DemoGame::ViceCity, DemoGame::SanAndreas}) {
        const QList<ImgEntry> entries = demoEntries(game);
        const QByteArray mp3 = entryData(entries, "radio.mp3");
        const QByteArray adf = entryData(entries, "radio.adf");
        ASSERT_GT(mp3.size(), 10000); // about two seconds at 128 kbit/s
        // lame's first frame: the 11-bit frame sync, MPEG-1 Layer III.
        EXPECT_EQ(quint8(mp3[0]), 0xFF);
        // The mask drops the lowest bit, which only tells whether a checksum follows, so 0xFA and
        // 0xFB both pass.
        EXPECT_EQ(quint8(mp3[1]) & 0xFE, 0xFA);
        ASSERT_EQ(adf.size(), mp3.size());
        // The ADF is the MP3 with each byte XORed with 0x22: the leading 0xFF becomes 0xDD.
        for (qsizetype i = 0; i < mp3.size(); ++i)
            ASSERT_EQ(quint8(adf[i]), quint8(mp3[i] ^ 0x22)) << i;
    }
}

// What a new user does: open the demo archive, pick the ADF, press Play.
TEST(DemoRadio, TheAdfPlaysFromTheDemoArchive)
{
    TestWindow t;
    MainWindow& w = t.window;
    writeDemoArchives(t.dir.path());
    w.open(t.dir.filePath("demo.img"));
    const QList<QListWidgetItem*> found = w.archivePane().archiveList->findItems("radio.adf", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    w.archivePane().archiveList->setCurrentItem(found.front());
    w.playerBar().playButton->click();
    // Playback starts asynchronously, so state, duration in milliseconds and button text are each
    // waited for.
    EXPECT_TRUE(waitFor([&] { return w.radioPage().audio().mediaPlayer.playbackState() == QMediaPlayer::PlayingState; }));
    EXPECT_TRUE(waitFor([&] { return w.radioPage().audio().mediaPlayer.duration() > 1900 && w.radioPage().audio().mediaPlayer.duration() < 2600; }))
        << w.radioPage().audio().mediaPlayer.duration();
    EXPECT_TRUE(waitFor([&] { return w.playerBar().playButton->text() == "Pause"; }));
    EXPECT_TRUE(t.dialogs->asked.isEmpty());
}

} // namespace
