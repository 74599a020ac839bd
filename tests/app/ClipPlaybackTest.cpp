/*
 * Plays clips on models in the real window and checks that the footer, the model label, the play
 * button and the OBJ export agree with the session behind them. The session holds the current
 * model, clip and time; choosing a clip, model or variant rebinds them, and the footer then
 * reports how many tracks found a frame. Dialog answers are queued before the button that needs
 * them is pressed.
 */
#include "ModelPageTesting.h"

#include "models/ObjExport.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QSlider>
#include <QStackedWidget>

namespace {

// arg fills the lowest-numbered marker first, so the matched count has to be passed before the
// total.
const QString Footer = "%1 of %2 tracks matched    •    Drag to orbit    •    Scroll to zoom";

// Poses the model at time 0 just for the count that evaluatePose reports and discards the pose.
// The expected number thus follows the demo files instead of being written down here.
int matchedFrames(const ModelSession& session)
{
    int matched = 0;
    evaluatePose(session.model(), session.clip(), 0.0f, &matched);
    return matched;
}

TEST(ClipPlayback, AClipPlaysOnTheShownModelAndTheObjHoldsTheFrameOnScreen)
{
    DemoWindow demo("demo.img", "demo_vc_ped.dff");
    MainWindow& w = demo.w;
    selectEntry(w, "demo_ped.ifp");
    ASSERT_EQ(w.blockPane().blockList->currentRow(), 0);
    // Read after the clip is selected, since the count depends on the model and clip now in the
    // session.
    const int matched = matchedFrames(w.modelPage().session());
    EXPECT_GT(matched, 0);
    EXPECT_EQ(w.previewArea().footerLabel->text(), Footer.arg(matched).arg(w.modelPage().session().clip().tracks.size()));
    EXPECT_EQ(w.modelPage().bar().modelLabel->text(), "demo_vc_ped.dff   •   1 mesh   •   24 skin bones");
    EXPECT_TRUE(w.clipPage().playback().animationPlaying);
    EXPECT_EQ(w.playerBar().playButton->text(), "Pause");
    EXPECT_TRUE(w.modelPage().bar().weightsButton->isHidden());
    EXPECT_TRUE(w.modelPage().bar().alignButton->isHidden());
    EXPECT_EQ(w.previewArea().previewStack->currentWidget(), w.previewArea().view);
    // The flag and the button text could be right with a stopped clock, so this waits until the
    // time really advances.
    EXPECT_TRUE(waitFor([&] { return w.modelPage().session().time() > 0.05f; }));

    // Paused and scrubbed, two times give two pictures.
    w.playerBar().playButton->click();
    // If playback were still running, the time would move between the two grabs and they could
    // differ without the slider doing anything.
    ASSERT_FALSE(w.clipPage().playback().animationPlaying);
    emit w.playerBar().timeSlider->sliderMoved(100);
    const QImage early = w.previewArea().view->grab().toImage();
    // The slider counts milliseconds: 500 is the 0.5 s at which the exported pose is compared
    // below.
    emit w.playerBar().timeSlider->sliderMoved(500);
    const QImage later = w.previewArea().view->grab().toImage();
    EXPECT_NE(early, later);

    QTemporaryDir out;
    demo.dialogs->answer("save", out.filePath("frame"));
    pressModelButton(w, "OBJ…");
    QFile written(out.filePath("frame.obj"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray obj = written.readAll();
    EXPECT_EQ(obj, exportObj(w.modelPage().session().model(), evaluatePose(w.modelPage().session().model(), w.modelPage().session().clip(), 0.5f)));
    // Guards against an export that ignores the clip: the pose at 0.5 s must differ from the
    // model's rest pose.
    EXPECT_NE(obj, exportObj(w.modelPage().session().model(), bindPose(w.modelPage().session().model())));
    EXPECT_TRUE(demo.dialogs->warnings().isEmpty());
}

TEST(ClipPlayback, ChooseDffAsksForTheSourceWhileAnArchiveIsOpen)
{
    DemoWindow demo("demo.img", "demo_ped.ifp");
    MainWindow& w = demo.w;
    // Changing the model leaves the clip alone, so this total holds for all the footers in this
    // test.
    const qsizetype tracks = w.modelPage().session().clip().tracks.size();
    // The archive opened on its ped, and the clip already plays on it.
    EXPECT_EQ(w.previewArea().footerLabel->text(), Footer.arg(tracks).arg(tracks));
    EXPECT_EQ(w.playerBar().playButton->text(), "Pause");
    // Remembered to show that cancelling the source question keeps the ped.
    const qsizetype pedFrames = w.modelPage().session().model().frames.size();

    // Answers are positions in the button list checked below: 0 This IMG, 1 DFF or IMG…, 2 Cancel.
    demo.dialogs->answer("choice", 2); // Cancel
    pressModelButton(w, "Choose DFF…");
    ASSERT_EQ(demo.dialogs->asked.size(), 1);
    EXPECT_EQ(demo.dialogs->asked[0].kind, "choice");
    EXPECT_EQ(demo.dialogs->asked[0].title, "Model source");
    EXPECT_EQ(demo.dialogs->asked[0].text, "Choose a preview model");
    EXPECT_EQ(demo.dialogs->asked[0].extra, (QStringList{"This IMG", "DFF or IMG…", "Cancel"}));
    EXPECT_EQ(w.modelPage().session().model().frames.size(), pedFrames);

    // This IMG: one of its own DFF entries; the clip restarts on it.
    demo.dialogs->answer("choice", 0);
    demo.dialogs->answer("choose", dffRow(demo.vc, "demo_vc_ped.dff"));
    pressModelButton(w, "Choose DFF…");
    EXPECT_EQ(w.modelPage().bar().modelLabel->text(), "demo_vc_ped.dff   •   1 mesh   •   24 skin bones");
    EXPECT_EQ(w.previewArea().footerLabel->text(), Footer.arg(matchedFrames(w.modelPage().session())).arg(tracks));
    EXPECT_TRUE(w.clipPage().playback().animationPlaying);
    EXPECT_EQ(w.modelPage().session().time(), 0.0f);
    EXPECT_TRUE(w.modelPage().bar().weightsButton->isHidden());

    // DFF or IMG…: cancelling the entry choice of the picked IMG changes nothing.
    demo.dialogs->answer("choice", 1);
    demo.dialogs->answer("open", demo.sa);
    demo.dialogs->answer("choose", -1);
    pressModelButton(w, "Choose DFF…");
    EXPECT_EQ(w.modelPage().bar().modelLabel->text(), "demo_vc_ped.dff   •   1 mesh   •   24 skin bones");
    EXPECT_TRUE(w.clipPage().playback().animationPlaying);

    demo.dialogs->answer("choice", 1);
    demo.dialogs->answer("open", demo.sa);
    demo.dialogs->answer("choose", dffRow(demo.sa, "demo_car.dff"));
    pressModelButton(w, "Choose DFF…");
    EXPECT_EQ(w.modelPage().bar().modelLabel->text(),
              "demo_car.dff   •   7 meshes   •   0 skin bones   •   SA / RW 3.6   •   2 of 2 textures from demo_car.txd");
    // Nothing of a car answers to a walk: shown paused.
    EXPECT_EQ(w.previewArea().footerLabel->text(), Footer.arg(0).arg(tracks));
    EXPECT_FALSE(w.clipPage().playback().animationPlaying);
    EXPECT_EQ(w.playerBar().playButton->text(), "Play");

    // Another variant rebinds the clip from the start.
    emit w.playerBar().timeSlider->sliderMoved(300);
    // activated is the signal for a choice made by the user, and setCurrentIndex would not send
    // it, so the test emits it directly.
    emit w.modelPage().bar().variantCombo->activated(1);
    EXPECT_EQ(w.modelPage().session().model().frames.first().name, "car_lod");
    EXPECT_EQ(w.modelPage().session().time(), 0.0f);
    EXPECT_FALSE(w.modelPage().session().clip().tracks.isEmpty());
    EXPECT_EQ(w.previewArea().previewStack->currentWidget(), w.previewArea().view);
    EXPECT_TRUE(demo.dialogs->allAnswered());
    EXPECT_TRUE(demo.dialogs->warnings().isEmpty());
}

// With no archive open there is no "This IMG" to offer, so the source question is skipped and the
// file dialog is the one thing asked.
TEST(ClipPlayback, ChooseDffForAStandaloneClipFileGoesStraightToTheFileDialog)
{
    // Used as a source of entry bytes; the clip and the model are written out as separate files in
    // a folder of their own.
    DemoCopy demo;
    QTemporaryDir dir;
    TestWindow t;
    MainWindow& w = t.window;
    w.open(putFile(dir, "walks.ifp", entryBytes(demo.vc, "demo_ped.ifp")));
    t.dialogs->answer("open", putFile(dir, "ped.dff", entryBytes(demo.vc, "demo_vc_ped.dff")));
    pressModelButton(w, "Choose DFF…");
    ASSERT_EQ(t.dialogs->asked.size(), 1);
    EXPECT_EQ(t.dialogs->asked[0].kind, "open");
    EXPECT_EQ(w.modelPage().bar().modelLabel->text(), "ped.dff   •   1 mesh   •   24 skin bones");
    EXPECT_TRUE(w.clipPage().playback().animationPlaying);
    EXPECT_TRUE(t.dialogs->warnings().isEmpty());
}

} // namespace
