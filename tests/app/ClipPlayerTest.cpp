#include "ModelPageTesting.h"

#include "app/ClipFrames.h"
#include "support/IfpFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QTimer>

namespace {

AnpkKey key(float time, float ty = 0.0f, float x = 0.0f, float w = 1.0f)
{
    AnpkKey k;
    k.time = time;
    k.ty = ty;
    k.x = x;
    k.w = w;
    return k;
}

AnpkObject track(const QByteArray& name, int boneId, QList<AnpkKey> keys, const QByteArray& tag)
{
    AnpkObject o;
    o.name = name;
    o.boneId = boneId;
    o.keys = std::move(keys);
    o.keyTag = tag;
    return o;
}

// "stride": the root walks a metre forward in a second as the pelvis turns; "sway": 1.25 s of
// the pelvis alone, leaving the root where it is.
QByteArray clips()
{
    const float half = 0.7071068f;
    const QByteArray stride = dganBody({track("Root", 0, {key(0), key(1, 1)}, "KRT0"),
                                        track("Pelvis", 1, {key(0), key(1, 0, half, half)}, "KR00")});
    const QByteArray sway = dganBody({track("Pelvis", 1, {key(0), key(1.25f, 0, half, half)}, "KR00")});
    return anpkFile("walks", {{"stride", stride}, {"sway", sway}});
}

struct PlayerFixture {
    DemoCopy demo;
    TestWindow t;
    MainWindow& w = t.window;
    QByteArray ped = entryBytes(demo.vc, "demo_vc_ped.dff");
    // A Vice City archive of a ped and two packages of clips.
    QString archive = putDirArchive(t.dir, "peds", {{"walks.ifp", clips()}, {"more.ifp", clips()}, {"ped.dff", ped}});

    PlayerFixture()
    {
        w.tickTimer()->stop(); // time moves only when a test says
    }
    const ModelSession& session() const { return w.modelPage().session(); }
    const ClipBar& bar() const { return w.clipPage().bar(); }
    int matched() const
    {
        int count = 0;
        evaluatePose(session().model(), session().clip(), 0.0f, &count);
        return count;
    }
};

TEST(ClipPlayer, TheFrameCounterAndTheStepKeysGoFrameByFrame)
{
    PlayerFixture f;
    MainWindow& w = f.w;
    w.open(f.archive);
    selectEntry(w, "ped.dff");
    EXPECT_TRUE(f.bar().clipBar->isHidden()); // the model page has no clip
    selectEntry(w, "walks.ifp");
    ASSERT_GT(f.matched(), 0);
    EXPECT_FALSE(f.bar().clipBar->isHidden());
    EXPECT_TRUE(w.clipPage().playback().animationPlaying);
    EXPECT_EQ(f.bar().frameLabel->text(), "frame 0 / 30 • 0.00 s");
    EXPECT_EQ(f.bar().stepBackButton->toolTip(), "One frame back (,)");
    EXPECT_EQ(f.bar().stepForwardButton->toolTip(), "One frame forward (.)");

    // The keys reach the page from the clip list; a step pauses playback.
    w.blockPane().blockList->setFocus();
    QTest::keyClick(w.blockPane().blockList, Qt::Key_Period);
    EXPECT_FALSE(w.clipPage().playback().animationPlaying);
    EXPECT_EQ(w.playerBar().playButton->text(), "Play");
    EXPECT_NEAR(f.session().time(), 1 / 30.0, 1e-6);
    EXPECT_EQ(f.bar().frameLabel->text(), "frame 1 / 30 • 0.03 s");
    EXPECT_EQ(w.playerBar().timeSlider->value(), 33);
    QTest::keyClick(w.blockPane().blockList, Qt::Key_Period);
    QTest::keyClick(w.blockPane().blockList, Qt::Key_Period);
    EXPECT_EQ(f.bar().frameLabel->text(), "frame 3 / 30 • 0.10 s");
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(w.blockPane().blockList, Qt::Key_Comma);
    EXPECT_EQ(f.session().time(), 0.0f); // held at the start
    EXPECT_EQ(f.bar().frameLabel->text(), "frame 0 / 30 • 0.00 s");

    // The slider moves the counter with it; the button steps too.
    emit w.playerBar().timeSlider->sliderMoved(990);
    EXPECT_EQ(f.bar().frameLabel->text(), "frame 29 / 30 • 0.99 s");
    f.bar().stepForwardButton->click();
    EXPECT_EQ(f.bar().frameLabel->text(), "frame 30 / 30 • 1.00 s");
    f.bar().stepForwardButton->click();
    EXPECT_EQ(f.session().time(), 1.0f); // held at the end

    // A filter line types its own full stop.
    w.archivePane().archiveFilter->setFocus();
    QTest::keyClick(w.archivePane().archiveFilter, Qt::Key_Period);
    EXPECT_EQ(w.archivePane().archiveFilter->text(), ".");
    EXPECT_EQ(f.session().time(), 1.0f);

    // 1.25 s ends on a short 38th frame.
    w.blockPane().blockList->setCurrentRow(1);
    EXPECT_EQ(f.bar().frameLabel->text(), "frame 0 / 38 • 0.00 s");
    emit w.playerBar().timeSlider->sliderMoved(1250);
    EXPECT_EQ(f.bar().frameLabel->text(), "frame 38 / 38 • 1.25 s");
    f.bar().stepBackButton->click();
    EXPECT_EQ(f.bar().frameLabel->text(), "frame 37 / 38 • 1.23 s");

    selectEntry(w, "ped.dff");
    EXPECT_TRUE(f.bar().clipBar->isHidden());
    EXPECT_TRUE(f.t.dialogs->asked.isEmpty());
}

TEST(ClipPlayer, SpeedScalesThePlayAndWithoutLoopPlaybackStopsAtTheEnd)
{
    PlayerFixture f;
    MainWindow& w = f.w;
    w.open(f.archive);
    selectEntry(w, "ped.dff");
    selectEntry(w, "walks.ifp");
    ASSERT_TRUE(w.clipPage().playback().animationPlaying);
    QComboBox* speed = f.bar().speedCombo;
    QStringList speeds;
    for (int i = 0; i < speed->count(); ++i)
        speeds.append(speed->itemText(i));
    EXPECT_EQ(speeds, (QStringList{"0.25×", "0.5×", "1×", "2×"}));
    EXPECT_EQ(speed->currentText(), "1×");

    struct Case {
        const char* speed;
        qint64 elapsedMs;
        double expected;
    };
    // From 0.2 s each time.
    const Case cases[] = {{"0.25×", 400, 0.3}, {"0.5×", 400, 0.4}, {"1×", 400, 0.6},
                          {"2×", 400, 0.0}, {"2×", 500, 0.2}}; // looping wraps at the end
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        speed->setCurrentText(c.speed);
        emit w.playerBar().timeSlider->sliderMoved(200);
        w.clipPage().advance(c.elapsedMs);
        EXPECT_NEAR(f.session().time(), c.expected, 1e-5);
        EXPECT_TRUE(w.clipPage().playback().animationPlaying);
    }

    // Loop off: the end holds the last frame and playback stops.
    f.bar().loopCheck->setChecked(false);
    speed->setCurrentText("1×");
    emit w.playerBar().timeSlider->sliderMoved(900);
    w.clipPage().advance(50);
    EXPECT_NEAR(f.session().time(), 0.95, 1e-5);
    w.clipPage().advance(100);
    EXPECT_EQ(f.session().time(), 1.0f);
    EXPECT_FALSE(w.clipPage().playback().animationPlaying);
    EXPECT_EQ(w.playerBar().playButton->text(), "Play");
    EXPECT_EQ(f.bar().frameLabel->text(), "frame 30 / 30 • 1.00 s");
    // The next tick leaves it there, and so does the label.
    w.tick();
    EXPECT_EQ(f.session().time(), 1.0f);
    EXPECT_EQ(w.playerBar().timeLabel->text(), "1.00 / 1.00 s");
    // Play again starts from the beginning.
    w.playerBar().playButton->click();
    EXPECT_TRUE(w.clipPage().playback().animationPlaying);
    EXPECT_EQ(f.session().time(), 0.0f);

    // The bar's settings stay for the next clip.
    w.blockPane().blockList->setCurrentRow(1);
    EXPECT_FALSE(w.clipPage().playback().loop);
    EXPECT_EQ(speed->currentText(), "1×");
}

TEST(ClipPlayer, RootMotionOffWalksTheCharacterOnTheSpot)
{
    PlayerFixture f;
    MainWindow& w = f.w;
    w.open(f.archive);
    selectEntry(w, "ped.dff");
    selectEntry(w, "walks.ifp");
    ASSERT_TRUE(f.session().movesRoot());
    QCheckBox* rootMotion = f.bar().rootMotionCheck;
    EXPECT_TRUE(rootMotion->isEnabled());
    EXPECT_TRUE(rootMotion->isChecked());
    const int root = findFrameByTag(f.session().model(), BoneTag::Root);
    ASSERT_GE(root, 0);

    const auto rootAt = [&](int milliseconds) {
        emit w.playerBar().timeSlider->sliderMoved(milliseconds);
        return f.session().currentPose()[root].column(3).toVector3D();
    };
    const auto pictureAt = [&](int milliseconds) {
        emit w.playerBar().timeSlider->sliderMoved(milliseconds);
        return w.previewArea().view->grab().toImage();
    };
    // With root motion the root walks a metre in the clip's second.
    EXPECT_NEAR((rootAt(750) - rootAt(250)).length(), 0.5f, 1e-4);

    rootMotion->setChecked(false);
    EXPECT_FALSE(f.session().rootMotion());
    const QVector3D early = rootAt(250);
    const QVector3D late = rootAt(750);
    EXPECT_LT((late - early).length(), 1e-5);
    // The View draws what the session hands it: the posed meshes, the camera where the root started.
    EXPECT_EQ(w.previewArea().view->scene().meshes[0].positions, f.session().scene().meshes[0].positions);
    EXPECT_LT((w.previewArea().view->scene().rootPosition - early).length(), 1e-5);
    EXPECT_NE(pictureAt(250), pictureAt(750)); // the body still moves

    // A clip that leaves the root alone has no root motion to switch off; the setting stays.
    w.blockPane().blockList->setCurrentRow(1);
    EXPECT_FALSE(rootMotion->isEnabled());
    EXPECT_EQ(rootMotion->toolTip(), "This clip does not move the model's root");
    w.blockPane().blockList->setCurrentRow(0);
    EXPECT_TRUE(rootMotion->isEnabled());
    EXPECT_FALSE(rootMotion->isChecked());
    EXPECT_LT((rootAt(900) - early).length(), 1e-5);

    rootMotion->setChecked(true);
    EXPECT_NEAR((rootAt(900) - early).length(), 0.9f, 1e-4);
}

TEST(ClipPlayer, TheModelStaysForPackagesOfItsArchiveAndThePackageItWasChosenFor)
{
    PlayerFixture f;
    MainWindow& w = f.w;
    const QString pedFile = putFile(f.t.dir, "loose.dff", f.ped);
    const QString walks = f.t.file("walks.ifp", clips());
    const QString runs = f.t.file("runs.ifp", clips());
    const auto noModel = [&](const char* where) {
        EXPECT_TRUE(f.session().variants().isEmpty()) << where;
        EXPECT_EQ(w.modelPage().bar().modelLabel->text(), "No model selected") << where;
        EXPECT_FALSE(w.clipPage().playback().animationPlaying) << where;
        EXPECT_EQ(w.previewArea().footerLabel->text(),
                  "0 of 2 tracks matched    •    Drag to orbit    •    Scroll to zoom") << where;
    };

    // A DFF entry's model plays the clips of every package of its archive.
    w.open(f.archive);
    selectEntry(w, "ped.dff");
    selectEntry(w, "walks.ifp");
    EXPECT_TRUE(w.modelPage().bar().modelLabel->text().startsWith("ped.dff   •   "));
    EXPECT_TRUE(w.clipPage().playback().animationPlaying);
    selectEntry(w, "more.ifp");
    EXPECT_TRUE(w.modelPage().bar().modelLabel->text().startsWith("ped.dff   •   "));
    EXPECT_TRUE(w.clipPage().playback().animationPlaying);

    // Another file's package asks for its own.
    w.open(walks);
    noModel("another file");
    // A DFF opened on its own is another file too.
    w.open(pedFile);
    w.open(walks);
    noModel("after a DFF file");

    // Chosen for this package, from a file of its own.
    f.t.dialogs->answer("open", pedFile);
    pressModelButton(w, "Choose DFF…");
    EXPECT_TRUE(w.modelPage().bar().modelLabel->text().startsWith("loose.dff   •   "));
    EXPECT_TRUE(w.clipPage().playback().animationPlaying);
    w.blockPane().blockList->setCurrentRow(1); // another clip of the same package
    EXPECT_TRUE(w.modelPage().bar().modelLabel->text().startsWith("loose.dff   •   "));
    // Saved under another name, the package keeps it.
    const QString copy = QFileInfo(f.t.dir.filePath("walks-copy.ifp")).absoluteFilePath();
    f.t.dialogs->answer("save", copy);
    w.headerBar().saveAsButton->click();
    ASSERT_EQ(w.openDocument().documentPath, copy);
    EXPECT_TRUE(w.modelPage().bar().modelLabel->text().startsWith("loose.dff   •   "));
    EXPECT_TRUE(w.clipPage().playback().animationPlaying);
    w.open(runs);
    noModel("a package it was not chosen for");

    // In an archive: chosen from another file, it stays with that package only; chosen from
    // the archive, it plays the archive's other packages too.
    w.open(f.archive);
    selectEntry(w, "walks.ifp");
    noModel("the archive after a file");
    f.t.dialogs->answer("choice", 1);
    f.t.dialogs->answer("open", pedFile);
    pressModelButton(w, "Choose DFF…");
    EXPECT_TRUE(w.modelPage().bar().modelLabel->text().startsWith("loose.dff   •   "));
    selectEntry(w, "more.ifp");
    noModel("the archive's other package");
    f.t.dialogs->answer("choice", 0);
    f.t.dialogs->answer("choose", 0);
    pressModelButton(w, "Choose DFF…");
    EXPECT_TRUE(w.modelPage().bar().modelLabel->text().startsWith("ped.dff   •   "));
    selectEntry(w, "walks.ifp");
    EXPECT_TRUE(w.modelPage().bar().modelLabel->text().startsWith("ped.dff   •   "));
    EXPECT_TRUE(w.clipPage().playback().animationPlaying);
    EXPECT_TRUE(f.t.dialogs->allAnswered());
    EXPECT_TRUE(f.t.dialogs->warnings().isEmpty());
}

} // namespace
