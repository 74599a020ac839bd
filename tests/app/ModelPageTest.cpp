#include "ModelPageTesting.h"

#include "models/ObjExport.h"
#include "rig/Alignment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSpinBox>
#include <QStatusBar>
#include <QStackedWidget>

namespace {

const QString ModelFooter = "Drag to orbit   •   Scroll to zoom   •   Align for SA to VC transfer";

// A failed open is recorded without stopping the test, because the fatal ASSERT macros need a
// function returning void. The read then yields no bytes, so the caller's comparison fails as
// well.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

TEST(ModelPage, DffEntriesShowTheirModelWithSummaryAndVariants)
{
    DemoWindow demo("demo.img", "textures.txd"); // the archive opened on the ped: come back to it
    MainWindow& w = demo.w;
    w.previewArea().view->zoom = 5.0f;
    selectEntry(w, "demo_vc_ped.dff");
    EXPECT_EQ(w.previewArea().previewStack->currentWidget(), w.previewArea().view);
    EXPECT_FALSE(w.modelPage().bar().modelBar->isHidden());
    EXPECT_TRUE(w.playerBar().playerBar->isHidden());
    EXPECT_TRUE(w.modelPage().bar().variantCombo->isHidden());
    EXPECT_FALSE(w.modelPage().bar().weightsButton->isHidden());
    EXPECT_TRUE(w.modelPage().bar().weightsButton->isEnabled());
    EXPECT_FALSE(w.modelPage().bar().alignButton->isHidden());
    EXPECT_TRUE(w.modelPage().alignmentPanel().alignPanel->isHidden());
    EXPECT_EQ(w.modelPage().bar().modelLabel->text(), "demo_vc_ped.dff   •   1 mesh   •   24 skin bones");
    EXPECT_EQ(w.previewArea().footerLabel->text(), ModelFooter);
    ASSERT_EQ(w.modelPage().session().variants().size(), 1);
    EXPECT_EQ(w.modelPage().session().model().frames.size(), w.modelPage().session().variants()[0].frames.size());
    EXPECT_EQ(w.previewArea().view->zoom, 1.0f) << "fitted";

    // Two clumps: a chooser of variants, and no weight copy into a multi-variant file.
    selectEntry(w, "demo_car.dff");
    ASSERT_EQ(w.modelPage().bar().variantCombo->count(), 2);
    EXPECT_FALSE(w.modelPage().bar().variantCombo->isHidden());
    // Named after the frame of the first atomic, not the clump's root ("car").
    EXPECT_EQ(w.modelPage().bar().variantCombo->itemText(0), "Variant 1 • chassis_hi • 129 vertices • RW 3.4");
    EXPECT_EQ(w.modelPage().bar().variantCombo->itemText(1), "Variant 2 • car_lod • 12 vertices • RW 3.4");
    EXPECT_FALSE(w.modelPage().bar().weightsButton->isEnabled());
    EXPECT_EQ(w.modelPage().bar().modelLabel->text(),
              "demo_car.dff   •   7 meshes   •   0 skin bones   •   2 of 2 textures from demo_car.txd");
    emit w.modelPage().bar().variantCombo->activated(1);
    EXPECT_EQ(w.modelPage().session().model().geometries.size(), 1);
    EXPECT_EQ(w.modelPage().session().model().frames.first().name, "car_lod");
    // The low-detail clump uses no texture at all: the label says nothing of the dictionary.
    EXPECT_EQ(w.modelPage().bar().modelLabel->text(), "demo_car.dff   •   1 mesh   •   0 skin bones");
    EXPECT_TRUE(w.modelPage().bar().modelLabel->toolTip().isEmpty());

    w.open(demo.sa);
    selectEntry(w, "demo_sa_ped.dff");
    EXPECT_EQ(w.modelPage().bar().modelLabel->text(), "demo_sa_ped.dff   •   1 mesh   •   32 skin bones   •   SA / RW 3.6");
    EXPECT_TRUE(w.modelPage().bar().variantCombo->isHidden());
    EXPECT_TRUE(w.modelPage().bar().weightsButton->isEnabled());
    EXPECT_TRUE(demo.dialogs->asked.isEmpty());
}

// Three clumps of three library versions: a Vice City body of 1,234 vertices below a named
// root, a San Andreas quad on an unnamed frame, and a clump with no atomic at all.
QByteArray threeVersionDff()
{
    // The file is simply the three clumps one after another, and each becomes a variant in that
    // order. The parts are chosen so that each label drops something: the first has name, count
    // and version, the second lacks the name, the third lacks both name and count.
    DffClump body;
    body.stamp = DffStampVc34;
    body.frames = {DffFrame{.name = "Root"}, DffFrame{.name = "body", .parent = 0}};
    DffGeometry mesh;
    mesh.stamp = DffStampVc34;
    // Lays the vertices out in two columns: 0 is (0, 0), 1 is (1, 0), 2 is (0, 1) and the last,
    // 1233, is (1, 616). The first three therefore form a real triangle, and a count above 999
    // makes the label show its thousands separator.
    for (int i = 0; i < 1234; ++i)
        mesh.positions.append({float(i % 2), float(i / 2), 0});
    mesh.triangles = {{0, 1, 2, 0}};
    body.geometries = {mesh};
    // Frame index first, then geometry index: the mesh hangs on frame 1, so the label must read
    // "body" and not "Root".
    body.atomics = {{1, 0}};
    DffClump quad = dffStaticClump(DffStampSa);
    quad.frames[0].name.clear();
    DffClump bare;
    bare.stamp = DffStampVc33;
    // This name must not appear in the label: with no atomic there is no frame to take a name
    // from, even though the clump has a named one.
    bare.frames[0].name = "lonely";
    return dffClump(body) + dffClump(quad) + dffClump(bare);
}

TEST(ModelPage, VariantsAreLabelledByTheirFirstAtomicAndTheirOwnVersion)
{
    // Declared before the window so that it is destroyed after it, and the files outlive the
    // window that opened them.
    QTemporaryDir dir;
    TestWindow t;
    MainWindow& w = t.window;
    const ModelBar& bar = w.modelPage().bar();
    w.open(putFile(dir, "three.dff", threeVersionDff()));
    ASSERT_TRUE(t.dialogs->warnings().isEmpty());
    ASSERT_EQ(bar.variantCombo->count(), 3);
    EXPECT_EQ(bar.variantCombo->itemText(0), "Variant 1 • body • 1,234 vertices • RW 3.4");
    EXPECT_EQ(bar.variantCombo->itemText(1), "Variant 2 • 4 vertices • RW 3.6");
    EXPECT_EQ(bar.variantCombo->itemText(2), "Variant 3 • RW 3.3");
    // The San Andreas mark follows the shown clump, not the file's first.
    EXPECT_EQ(bar.modelLabel->text(), "three.dff   •   1 mesh   •   0 skin bones");
    emit bar.variantCombo->activated(1);
    EXPECT_EQ(bar.modelLabel->text(), "three.dff   •   1 mesh   •   0 skin bones   •   SA / RW 3.6");
    emit bar.variantCombo->activated(2);
    // A clump without meshes is still shown as a variant here, whereas a file with nothing but
    // such a clump is refused with a message (see the next test).
    EXPECT_EQ(bar.modelLabel->text(), "three.dff   •   0 meshes   •   0 skin bones");

    // A San Andreas clump after a dictionary stamped otherwise is still San Andreas.
    w.open(putFile(dir, "animated.dff", dffUvAnimationDictionary(DffStampVc34) + dffClump(dffStaticClump(DffStampSa))));
    EXPECT_EQ(bar.modelLabel->text(), "animated.dff   •   1 mesh   •   0 skin bones   •   SA / RW 3.6");
    EXPECT_TRUE(t.dialogs->asked.isEmpty());
}

// Covers three ways to fail: a well-formed clump with nothing to draw, bytes that are long enough
// to read but name no expected chunk, and input that ends too early. The reason replaces the 3D
// view on the preview stack, the model bar goes away and the session keeps no variants.
TEST(ModelPage, DffsThatCannotBeShownSayWhyOnThePreview)
{
    DffClump empty;
    empty.frames.first().name = "nothing";
    const struct {
        const char* name;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"empty.dff", dffClump(empty), "This DFF contains no geometry."},
        {"junk.dff", QByteArray(16, '\x07'), "Unexpected RenderWare chunk"},
        {"short.dff", QByteArray("\x10\0\0\0", 4), "Invalid or truncated asset"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        TestWindow t;
        MainWindow& w = t.window;
        w.open(putFile(dir, c.name, c.bytes));
        EXPECT_EQ(w.previewArea().previewStack->currentWidget(), w.previewArea().previewLabel) << c.name;
        EXPECT_EQ(w.previewArea().previewLabel->text(), c.message) << c.name;
        EXPECT_TRUE(w.modelPage().bar().modelBar->isHidden()) << c.name;
        EXPECT_TRUE(w.modelPage().session().variants().isEmpty()) << c.name;
        // The reason is given in the preview alone; no warning dialog repeats it.
        EXPECT_TRUE(t.dialogs->asked.isEmpty()) << c.name;
    }
}

// The header names the DFF entry on show, so no other model may take its place there; the
// model clips play on is chosen on the clip page.
TEST(ModelPage, ChooseDffIsOfferedOnTheClipPageOnly)
{
    DemoWindow demo("demo.img", "demo_vc_ped.dff");
    MainWindow& w = demo.w;
    const QString shown = w.modelPage().bar().modelLabel->text();
    EXPECT_TRUE(w.modelPage().bar().chooseModelButton->isHidden());
    pressModelButton(w, "Choose DFF…"); // a hidden action does not run
    EXPECT_TRUE(demo.dialogs->asked.isEmpty());
    EXPECT_EQ(w.modelPage().bar().modelLabel->text(), shown);

    selectEntry(w, "demo_ped.ifp");
    EXPECT_FALSE(w.modelPage().bar().chooseModelButton->isHidden());
    selectEntry(w, "demo_vc_ped.dff");
    EXPECT_TRUE(w.modelPage().bar().chooseModelButton->isHidden());
    EXPECT_FALSE(w.modelPage().bar().weightsButton->isHidden());
    EXPECT_FALSE(w.modelPage().bar().alignButton->isHidden());
}

TEST(ModelPage, AlignLoadsTheOrangeReferenceAndMatchHeightScalesTheModelToIt)
{
    DemoWindow demo("demo-sa.img", "demo_sa_ped.dff");
    MainWindow& w = demo.w;
    const Model model = w.modelPage().session().model();

    // Align… with an IMG: its DFF entries are offered.
    demo.dialogs->answer("open", demo.vc);
    demo.dialogs->answer("choose", dffRow(demo.vc, "demo_vc_ped.dff"));
    pressModelButton(w, "Align…");
    ASSERT_TRUE(demo.dialogs->warnings().isEmpty()) << demo.dialogs->warnings().join(" ").toStdString();
    const QByteArray vcBytes = entryBytes(demo.vc, "demo_vc_ped.dff");
    EXPECT_EQ(w.modelPage().referenceBytes(), vcBytes);
    EXPECT_TRUE(w.modelPage().session().hasReference());
    EXPECT_FALSE(w.modelPage().alignmentPanel().alignPanel->isHidden());
    EXPECT_EQ(w.modelPage().alignmentPanel().alignLabel->text(),
              "Orange reference • demo_vc_ped.dff   /   Pose applies to OBJ and VC transfer");
    EXPECT_FALSE(w.modelPage().bar().weightsButton->isEnabled());
    EXPECT_TRUE(w.modelPage().alignmentPanel().autoCheck->isChecked());
    EXPECT_FALSE(w.modelPage().alignmentPanel().matchHeightCheck->isChecked());
    const Model reference = readModel(vcBytes);
    const float alignedRadius = w.previewArea().view->radius;

    // The controls reach the View; the picture aligns with them.
    w.modelPage().alignmentPanel().armsSpin->setValue(12);
    w.modelPage().alignmentPanel().legsSpin->setValue(-5);
    w.modelPage().alignmentPanel().autoCheck->setChecked(false);
    EXPECT_EQ(w.modelPage().session().alignment().armsAngle, 12.0f);
    EXPECT_EQ(w.modelPage().session().alignment().legsAngle, -5.0f);
    EXPECT_FALSE(w.modelPage().session().alignment().automatic);
    w.modelPage().alignmentPanel().armsSpin->setValue(0);
    w.modelPage().alignmentPanel().legsSpin->setValue(0);
    w.modelPage().alignmentPanel().autoCheck->setChecked(true);

    // The SA character is the taller one: matched, it shrinks to the reference's height.
    w.modelPage().alignmentPanel().matchHeightCheck->setChecked(true);
    EXPECT_TRUE(demo.dialogs->warnings().isEmpty());
    EXPECT_TRUE(w.modelPage().alignmentPanel().matchHeightCheck->isChecked());
    EXPECT_TRUE(w.modelPage().session().alignment().matchHeight);
    EXPECT_LT(w.previewArea().view->radius, alignedRadius);

    // OBJ… writes the aligned, scaled mesh.
    QTemporaryDir out;
    demo.dialogs->answer("save", out.filePath("aligned.obj"));
    pressModelButton(w, "OBJ…");
    EXPECT_EQ(demo.dialogs->asked.last().text, QFileInfo(demo.sa).absolutePath() + "/demo_sa_ped.obj"); // beside the archive
    EXPECT_EQ(fileBytes(out.filePath("aligned.obj")),
              exportObj(model, alignToReference(model, reference, 0, 0, true, true)));
    EXPECT_EQ(w.statusBar()->currentMessage(), "Exported aligned.obj");

    // A model without HAnim bones is refused; the reference in place stays.
    demo.dialogs->answer("open", demo.vc);
    demo.dialogs->answer("choose", dffRow(demo.vc, "demo_barrel.dff"));
    pressModelButton(w, "Align…");
    EXPECT_EQ(demo.dialogs->warnings(), QStringList{"Choose two skinned humanoid models"});
    EXPECT_EQ(w.modelPage().referenceBytes(), vcBytes);
    EXPECT_TRUE(w.modelPage().alignmentPanel().matchHeightCheck->isChecked());

    // Clear drops the reference and the height match with it.
    w.modelPage().alignmentPanel().clearButton->click();
    EXPECT_FALSE(w.modelPage().session().hasReference());
    EXPECT_TRUE(w.modelPage().referenceBytes().isEmpty());
    EXPECT_TRUE(w.modelPage().alignmentPanel().alignPanel->isHidden());
    EXPECT_FALSE(w.modelPage().alignmentPanel().matchHeightCheck->isChecked());
    EXPECT_FALSE(w.modelPage().session().alignment().matchHeight);
    EXPECT_TRUE(w.modelPage().bar().weightsButton->isEnabled());
    EXPECT_EQ(demo.dialogs->warnings().size(), 1);
}

TEST(ModelPage, ReferencesThatCannotBeAlignedOrHeightMatchedAreRefused)
{
    QTemporaryDir dir;
    DemoWindow demo("demo-sa.img", "demo_sa_ped.dff");
    MainWindow& w = demo.w;

    // Without foot tags the limbs cannot be aligned, so the reference never loads (the
    // height check, which also needs the feet, is never reached).
    demo.dialogs->answer("open", putFile(dir, "footless.dff", humanoidDff(0.9f, 44, 54)));
    pressModelButton(w, "Align…");
    EXPECT_EQ(demo.dialogs->warnings(),
              QStringList{"Alignment needs two humanoid DFFs with tagged shoulders, hands, hips and feet"});
    EXPECT_FALSE(w.modelPage().session().hasReference());
    EXPECT_TRUE(w.modelPage().alignmentPanel().alignPanel->isHidden());

    // Feet above the neck: aligned fine, but its height cannot be measured.
    demo.dialogs->answer("open", putFile(dir, "handstand.dff", humanoidDff(-1.5f)));
    pressModelButton(w, "Align…");
    ASSERT_EQ(demo.dialogs->warnings().size(), 1);
    ASSERT_TRUE(w.modelPage().session().hasReference());
    EXPECT_EQ(w.modelPage().alignmentPanel().alignLabel->text(), "Orange reference • handstand.dff   /   Pose applies to OBJ and VC transfer");
    const float radius = w.previewArea().view->radius;
    w.modelPage().alignmentPanel().matchHeightCheck->setChecked(true);
    EXPECT_EQ(demo.dialogs->warnings().last(), "Cannot measure neck-to-foot height");
    EXPECT_FALSE(w.modelPage().alignmentPanel().matchHeightCheck->isChecked());
    EXPECT_FALSE(w.modelPage().session().alignment().matchHeight);
    EXPECT_EQ(w.previewArea().view->radius, radius);

    // Every entry change drops the reference.
    selectEntry(w, "demo_vc_ped.dff");
    EXPECT_FALSE(w.modelPage().session().hasReference());
    EXPECT_TRUE(w.modelPage().referenceBytes().isEmpty());
    EXPECT_TRUE(w.modelPage().alignmentPanel().alignPanel->isHidden());
}

TEST(ModelPage, ObjNeedsAModel)
{
    QTemporaryDir dir;
    TestWindow t;
    MainWindow& w = t.window;
    w.open(putFile(dir, "clips.ifp", anpkPackage("pack", {"walk"})));
    pressModelButton(w, "OBJ…");
    EXPECT_EQ(t.dialogs->warnings(), QStringList{"Choose a model first"});
    // The single item asked is the warning itself, so the refusal comes before any save dialog.
    EXPECT_EQ(t.dialogs->asked.size(), 1);
}

} // namespace

namespace {

TEST(ModelPage, ANewModelStartsAtItsFrontViewAndResetViewReturnsThere)
{
    DemoWindow demo("demo.img", "demo_vc_ped.dff");
    MainWindow& w = demo.w;
    View& view = *w.previewArea().view;
    EXPECT_EQ(view.yaw, 20.0f);
    EXPECT_EQ(view.pitch, 10.0f);
    const QVector3D fitted = view.target;

    // Orbited and panned, the car that follows is seen from its front (+Y) again.
    view.yaw = 97.0f;
    view.pitch = 40.0f;
    view.target += QVector3D(1, 2, 3);
    selectEntry(w, "demo_car.dff");
    EXPECT_EQ(view.yaw, 200.0f);
    EXPECT_EQ(view.pitch, 10.0f);

    selectEntry(w, "demo_vc_ped.dff");
    view.yaw = 97.0f;
    view.zoom = 3.0f;
    view.target += QVector3D(1, 2, 3);
    pressModelButton(w, "Reset view");
    EXPECT_EQ(view.yaw, 20.0f);
    EXPECT_EQ(view.zoom, 1.0f);
    EXPECT_EQ(view.target, fitted);

    const QImage plain = view.grab().toImage();
    w.modelPage().bar().floorCheck->click();
    EXPECT_TRUE(view.showFloor);
    EXPECT_NE(view.grab().toImage(), plain);
    w.modelPage().bar().floorCheck->click();
    EXPECT_EQ(view.grab().toImage(), plain);
    EXPECT_TRUE(demo.dialogs->asked.isEmpty());
}

} // namespace
