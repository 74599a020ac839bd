#include "ModelPageTesting.h"

#include "rig/VcTransfer.h"
#include "rig/WeightCopy.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QTemporaryDir>

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(RigTransferActions, WeightsRoutesTheDemoPairToTheTransferWhichWritesAPlayableViceCityPed)
{
    QTemporaryDir out;
    DemoWindow demo("demo-sa.img", "demo_sa_ped.dff");
    MainWindow& w = demo.w;

    // Weights… with the 24-bone Vice City ped: it becomes the orange reference, nothing is written.
    demo.dialogs->answer("open", demo.vc);
    demo.dialogs->answer("choose", dffRow(demo.vc, "demo_vc_ped.dff"));
    pressModelButton(w, "Weights…");
    ASSERT_TRUE(demo.dialogs->warnings().isEmpty()) << demo.dialogs->warnings().join(" ").toStdString();
    EXPECT_EQ(w.modelPage().referenceBytes(), entryBytes(demo.vc, "demo_vc_ped.dff"));
    EXPECT_FALSE(w.modelPage().alignmentPanel().alignPanel->isHidden());
    EXPECT_EQ(w.statusBar()->currentMessage(),
              "Check the orange reference, adjust Match height if needed, then click Transfer to VC…");

    // Transfer to VC… offers <name>_vc.dff and writes what the pipeline makes of the pose shown.
    w.modelPage().alignmentPanel().matchHeightCheck->setChecked(true);
    const QString written = out.filePath("ped_vc.dff");
    demo.dialogs->answer("save", written);
    w.modelPage().alignmentPanel().transferButton->click();
    ASSERT_TRUE(demo.dialogs->warnings().isEmpty()) << demo.dialogs->warnings().join(" ").toStdString();
    EXPECT_EQ(demo.dialogs->asked.last().text, QFileInfo(demo.sa).absolutePath() + "/demo_sa_ped_vc.dff");
    EXPECT_EQ(fileBytes(written), transferToVc(w.modelPage().session().model(), w.modelPage().referenceBytes(), w.modelPage().session().currentPose()));
    EXPECT_EQ(w.statusBar()->currentMessage(),
              "Saved 24-bone DFF • Test with VC ped.ifp using Choose DFF… • Convert the source TXD separately.");

    // An existing file is refused before any work; it stays as it was.
    demo.dialogs->answer("save", written);
    QFile::resize(written, 5);
    w.modelPage().alignmentPanel().transferButton->click();
    EXPECT_EQ(demo.dialogs->warnings(), QStringList{"Choose a new filename for the VC character"});
    // The refusal is the one message: the dialog asked no "replace?" before it.
    EXPECT_EQ(demo.dialogs->asked[demo.dialogs->asked.size() - 2].kind, "save");
    EXPECT_EQ(fileBytes(written).size(), 5);

    // In a fresh window the result shows 24 skin bones and plays the Vice City demo clip.
    QFile::remove(written);
    demo.dialogs->answer("save", written);
    w.modelPage().alignmentPanel().transferButton->click();
    TestWindow fresh;
    MainWindow& v = fresh.window;
    v.open(written);
    EXPECT_EQ(v.modelPage().bar().modelLabel->text(), "ped_vc.dff   •   1 mesh   •   24 skin bones");
    v.open(demo.vc);
    selectEntry(v, "demo_ped.ifp");
    fresh.dialogs->answer("choice", 1);
    fresh.dialogs->answer("open", written);
    pressModelButton(v, "Choose DFF…");
    EXPECT_TRUE(fresh.dialogs->warnings().isEmpty());
    EXPECT_EQ(v.modelPage().bar().modelLabel->text(), "ped_vc.dff   •   1 mesh   •   24 skin bones");
    EXPECT_TRUE(v.clipPage().playback().animationPlaying);
    EXPECT_EQ(v.playerBar().playButton->text(), "Pause");
}

TEST(RigTransferActions, WeightsCopiesACompatibleDonorIntoANewFileOnly)
{
    QTemporaryDir out;
    DemoWindow demo("demo.img", "demo_vc_ped.dff");
    MainWindow& w = demo.w;
    const QByteArray shown = entryBytes(demo.vc, "demo_vc_ped.dff");

    // The same ped as donor: not a transfer pair, so its weights are copied.
    const QString written = out.filePath("weighted.dff");
    demo.dialogs->answer("open", demo.vc);
    demo.dialogs->answer("choose", dffRow(demo.vc, "demo_vc_ped.dff"));
    demo.dialogs->answer("save", written);
    pressModelButton(w, "Weights…");
    ASSERT_TRUE(demo.dialogs->warnings().isEmpty()) << demo.dialogs->warnings().join(" ").toStdString();
    EXPECT_EQ(demo.dialogs->asked.last().text, QFileInfo(demo.vc).absolutePath() + "/weighted.dff"); // beside the archive
    EXPECT_EQ(fileBytes(written), copyWeightsInFile(shown, readModel(shown)));
    EXPECT_EQ(w.statusBar()->currentMessage(), "Saved weighted.dff with the donor's weights");
    EXPECT_TRUE(w.modelPage().referenceBytes().isEmpty());
    EXPECT_FALSE(w.openDocument().modified);

    // An existing output file is refused and left alone; so is a donor of other bones.
    QFile::resize(written, 3);
    demo.dialogs->answer("open", demo.vc);
    demo.dialogs->answer("choose", dffRow(demo.vc, "demo_vc_ped.dff"));
    demo.dialogs->answer("save", written);
    pressModelButton(w, "Weights…");
    demo.dialogs->answer("open", demo.sa);
    demo.dialogs->answer("choose", dffRow(demo.sa, "demo_sa_ped.dff"));
    pressModelButton(w, "Weights…");
    ASSERT_EQ(demo.dialogs->warnings().size(), 2);
    EXPECT_EQ(demo.dialogs->warnings()[0], "Use a new filename for experimental weights");
    for (const ScriptedDialogs::Asked& asked : demo.dialogs->asked)
        EXPECT_NE(asked.kind, "overwrite"); // the refusal is the one message about the existing file
    EXPECT_TRUE(demo.dialogs->warnings()[1].startsWith("Cannot copy weights between these skins (24 and 32 bones)."));
    EXPECT_EQ(fileBytes(written).size(), 3);
    EXPECT_TRUE(demo.dialogs->allAnswered());
}

// A Vice City reference whose bind matrices do not match its skeleton is checked when it is
// chosen: the question names the worst bones, No leaves "Transfer to VC…" off with the reason as
// its tooltip, Yes makes the transfer rebuild the matrices from the skeleton and say so.
TEST(RigTransferActions, AReferenceWithBindMatricesOffItsSkeletonIsCheckedWhenChosen)
{
    DemoCopy demo;
    QTemporaryDir out;
    Model offBind = readModel(entryBytes(demo.vc, "demo_vc_ped.dff"));
    offBind.geometries[0].inverseBindMatrices[0].rotate(90, 0, 0, 1);
    offBind.geometries[0].inverseBindMatrices[12].translate(0.01f, 0, 0);
    const QString referencePath = out.filePath("off_vc.dff");
    {
        QFile file(referencePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(writeModel(offBind));
    }
    const QString message =
        "VC bind matrices do not match the skeleton: Root off by 1.41, R UpperArm by 0.01 (limit 0.005)";
    TestWindow t;
    MainWindow& w = t.window;
    w.open(demo.sa);
    selectEntry(w, "demo_sa_ped.dff");

    t.dialogs->answer("open", referencePath);
    t.dialogs->answer("question", QMessageBox::No);
    pressModelButton(w, "Weights…");
    ASSERT_EQ(t.dialogs->asked.last().kind, "question");
    EXPECT_EQ(t.dialogs->asked.last().text, message + "\n\nRebuild the reference's bind matrices from its skeleton?");
    EXPECT_EQ(t.dialogs->asked.last().defaultButton, QMessageBox::No);
    EXPECT_FALSE(w.modelPage().alignmentPanel().alignPanel->isHidden());
    EXPECT_FALSE(w.modelPage().alignmentPanel().transferButton->isEnabled());
    EXPECT_EQ(w.modelPage().alignmentPanel().transferButton->toolTip(), message);

    t.dialogs->answer("open", referencePath);
    t.dialogs->answer("question", QMessageBox::Yes);
    pressModelButton(w, "Align…");
    EXPECT_TRUE(w.modelPage().alignmentPanel().transferButton->isEnabled());
    EXPECT_EQ(w.statusBar()->currentMessage(),
              "Transfer to VC… will rebuild the reference's bind matrices from its skeleton");
    const QString written = out.filePath("ped_vc.dff");
    t.dialogs->answer("save", written);
    w.modelPage().alignmentPanel().transferButton->click();
    ASSERT_TRUE(t.dialogs->warnings().isEmpty()) << t.dialogs->warnings().join(" ").toStdString();
    EXPECT_EQ(w.statusBar()->currentMessage(), transferSummary(true));
    const Model result = readModel(fileBytes(written));
    ASSERT_EQ(result.geometries.size(), 1);
    EXPECT_EQ(result.geometries[0].inverseBindMatrices.size(), 24);
    EXPECT_TRUE(bindMismatches(result).isEmpty());
    EXPECT_TRUE(t.dialogs->allAnswered());

    // Another reference that matches its skeleton transfers as it is again.
    t.dialogs->answer("open", demo.vc);
    t.dialogs->answer("choose", dffRow(demo.vc, "demo_vc_ped.dff"));
    pressModelButton(w, "Align…");
    EXPECT_TRUE(w.modelPage().alignmentPanel().transferButton->isEnabled());
    EXPECT_FALSE(w.modelPage().rebuildsReferenceBind());
}
