/*
 * Opens an animation package in the main window and moves through its clips, checking what the
 * preview, footer and player bar show for a good clip, one with a dropped key and one that can't
 * be read. Clips are chosen by row and the same window is kept throughout, so each step also shows
 * that the state of the previous clip was cleared.
 */
#include "app/MainWindow.h"

#include "BlockPaneTesting.h"
#include "preview/View.h"
#include "support/IfpFixtures.h"
#include "support/gui/TestWindow.h"

#include <QLabel>
#include <QStackedWidget>

namespace {

AnpkKey key(float w, float time)
{
    AnpkKey k;
    k.w = w;
    k.time = time;
    return k;
}

// The tag names the key layout; passing an unknown one gives a track that can't be read.
AnpkObject track(const QByteArray& name, QList<AnpkKey> keys, const QByteArray& tag = "KR00")
{
    AnpkObject o;
    o.name = name;
    o.keys = std::move(keys);
    o.keyTag = tag;
    return o;
}

// For plural track counts only; a single track reads "track", so that footer is written out in
// full below.
const QString Footer = "%1 of %2 tracks matched    •    Drag to orbit    •    Scroll to zoom";

TEST(ClipPage, SelectingAClipReadsItAndShowsItsPageOrItsReadFailure)
{
    // The latest key of all tracks sets the duration: Root ends at 1.25 s and Pelvis at 0.5 s, so
    // the clip lasts 1.25 s.
    const QByteArray walk = dganBody({track("Root", {key(1, 0), key(1, 1.25f)}), track("Pelvis", {key(1, 0.5f)})});
    // A zero first key is dropped and counted.
    const QByteArray skipping = dganBody({track("Root", {key(0, 0), key(1, 0.75f)})});
    const QByteArray broken = dganBody({track("Root", {key(1, 0)}, "KRX0")});
    TestWindow t;
    MainWindow& w = t.window;
    // The unreadable clip doesn't keep the package from opening; its failure shows once its row is
    // selected.
    w.open(t.file("ped.ifp", anpkFile("ped", {{"walk", walk}, {"skip", skipping}, {"bad", broken}})));

    ASSERT_EQ(w.blockPane().blockList->currentRow(), 0);
    EXPECT_EQ(w.previewArea().previewStack->currentWidget(), w.previewArea().view);
    EXPECT_TRUE(w.previewArea().previewLabel->text().isEmpty());
    EXPECT_FALSE(w.modelPage().bar().modelBar->isHidden());
    EXPECT_FALSE(w.playerBar().playerBar->isHidden());
    EXPECT_TRUE(w.modelPage().bar().weightsButton->isHidden());
    EXPECT_TRUE(w.modelPage().bar().alignButton->isHidden());
    EXPECT_DOUBLE_EQ(w.modelPage().session().clip().duration, 1.25);
    EXPECT_EQ(w.modelPage().session().time(), 0.0);
    // Nothing to pose it on, so it waits paused.
    EXPECT_EQ(w.previewArea().footerLabel->text(), Footer.arg(0).arg(2));
    EXPECT_FALSE(w.clipPage().playback().animationPlaying);
    EXPECT_EQ(w.playerBar().playButton->text(), "Play");

    w.blockPane().blockList->setCurrentRow(1);
    EXPECT_EQ(w.previewArea().footerLabel->text(), "0 of 1 track matched    •    Drag to orbit    •    Scroll to zoom • 1 invalid endpoint key skipped in preview");
    EXPECT_DOUBLE_EQ(w.modelPage().session().clip().duration, 0.75);

    w.blockPane().blockList->setCurrentRow(2);
    EXPECT_EQ(w.previewArea().previewStack->currentWidget(), w.previewArea().previewLabel);
    EXPECT_EQ(w.previewArea().previewLabel->text(), "Unsupported key type");
    EXPECT_TRUE(w.previewArea().footerLabel->text().isEmpty());
    EXPECT_TRUE(w.playerBar().playerBar->isHidden());
    // The session must drop the previous clip of 0.75 s, or it would stay loaded behind the error
    // text.
    EXPECT_EQ(w.modelPage().session().clip().duration, 0.0);
    EXPECT_EQ(w.previewArea().infoLabel->text(), "ped.ifp   /   bad");
    EXPECT_TRUE(t.dialogs->asked.isEmpty());

    // Returning to a good clip has to bring the view back and clear the message.
    w.blockPane().blockList->setCurrentRow(0);
    EXPECT_EQ(w.previewArea().previewStack->currentWidget(), w.previewArea().view);
    EXPECT_TRUE(w.previewArea().previewLabel->text().isEmpty());
}

} // namespace
