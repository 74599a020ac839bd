/*
 * Drives a real MainWindow from the outside: a test opens an archive or a loose file, selects
 * entries or presses buttons, then checks the widgets, the preview View and the bytes the window
 * keeps. Dialogs are scripted, so an answer has to be queued under its kind before the press that
 * uses it, and requests, warnings included, collect in the asked list. Steps within a test build
 * on each other: a reference loaded early is still in place for the export and the refusals that
 * follow. Label texts are compared whole, spacing around the bullets included.
 */
#include "PreviewWindowTesting.h"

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

// A gtest ASSERT cannot be used in a function that returns a value, so a failed open is recorded
// and the read goes on. It then yields an empty array, which makes the caller's comparison fail
// too.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

TEST(ModelPage, DffEntriesShowTheirModelWithSummaryAndVariants)
{
    DemoCopy demo;
    TestWindow t;
    MainWindow& w = t.window;
    w.open(demo.vc);
    selectEntry(w, "textures.txd"); // the archive opened on the ped: come back to it
    // Any zoom other than 1 would do: a zoom left alone by the selection would still read 5 in the
    // check below, so 1 proves the camera was refitted.
    w.preview.view->zoom = 5.0f;
    selectEntry(w, "demo_vc_ped.dff");
    EXPECT_EQ(w.preview.previewStack->currentWidget(), w.preview.view);
    EXPECT_FALSE(w.models.modelBar->isHidden());
    EXPECT_TRUE(w.player.playerBar->isHidden());
    EXPECT_TRUE(w.models.variantCombo->isHidden());
    EXPECT_FALSE(w.models.weightsButton->isHidden());
    EXPECT_TRUE(w.models.weightsButton->isEnabled());
    EXPECT_FALSE(w.models.alignButton->isHidden());
    EXPECT_TRUE(w.alignment.alignPanel->isHidden());
    EXPECT_EQ(w.models.modelLabel->text(), "demo_vc_ped.dff   •   1 meshes   •   24 skin bones");
    EXPECT_EQ(w.preview.footerLabel->text(), ModelFooter);
    // Fatal on a mismatch, because the next line indexes variants[0].
    ASSERT_EQ(w.variants.size(), 1);
    EXPECT_EQ(w.preview.view->model.frames.size(), w.variants[0].frames.size());
    EXPECT_EQ(w.preview.view->zoom, 1.0f) << "fitted";

    // Two clumps: a chooser of variants, and no weight copy into a multi-variant file.
    selectEntry(w, "demo_car.dff");
    ASSERT_EQ(w.models.variantCombo->count(), 2);
    EXPECT_FALSE(w.models.variantCombo->isHidden());
    EXPECT_EQ(w.models.variantCombo->itemText(0), "Variant 1   •   car");
    EXPECT_EQ(w.models.variantCombo->itemText(1), "Variant 2   •   car_lod");
    EXPECT_FALSE(w.models.weightsButton->isEnabled());
    // The counts belong to the variant on show, not to the file: once the second variant is picked
    // below, the same label drops from 5 meshes to 1.
    EXPECT_EQ(w.models.modelLabel->text(), "demo_car.dff   •   5 meshes   •   0 skin bones");
    // Qt sends activated on a user's choice but not on setCurrentIndex, so the test emits it by
    // hand. The argument is the zero-based index, so 1 means "Variant 2".
    emit w.models.variantCombo->activated(1);
    EXPECT_EQ(w.preview.view->model.geometries.size(), 1);
    EXPECT_EQ(w.preview.view->model.frames.first().name, "car_lod");
    EXPECT_EQ(w.models.modelLabel->text(), "demo_car.dff   •   1 meshes   •   0 skin bones");

    w.open(demo.sa);
    selectEntry(w, "demo_sa_ped.dff");
    EXPECT_EQ(w.models.modelLabel->text(), "demo_sa_ped.dff   •   1 meshes   •   32 skin bones   •   SA / RW 3.6");
    EXPECT_TRUE(w.models.variantCombo->isHidden());
    EXPECT_TRUE(w.models.weightsButton->isEnabled());
    // Warnings are recorded in asked as well, so an empty list means that neither archive nor any
    // selection raised a dialog.
    EXPECT_TRUE(t.dialogs->asked.isEmpty());
}

TEST(ModelPage, DffsThatCannotBeShownSayWhyOnThePreview)
{
    // A default clump already has a frame, which first() relies on, but no geometry. It therefore
    // parses without error and fails later, for having nothing to draw.
    DffClump empty;
    empty.frames.first().name = "nothing";
    // The rows fail at different depths. The first parses but is empty; sixteen 0x07 bytes give a
    // wrong chunk type; the last has the right type, 0x10, and then ends before the size. Its
    // length of 4 is spelled out because a plain literal would stop at the first NUL and leave one
    // byte.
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
        // A new folder and window for each row, so a message or model left by the previous row
        // cannot satisfy the checks.
        QTemporaryDir dir;
        TestWindow t;
        MainWindow& w = t.window;
        w.open(putFile(dir, c.name, c.bytes));
        EXPECT_EQ(w.preview.previewStack->currentWidget(), w.preview.previewLabel) << c.name;
        EXPECT_EQ(w.preview.previewLabel->text(), c.message) << c.name;
        EXPECT_TRUE(w.models.modelBar->isHidden()) << c.name;
        EXPECT_TRUE(w.variants.isEmpty()) << c.name;
        // The reason is told on the preview label alone; a warning box would show up here.
        EXPECT_TRUE(t.dialogs->asked.isEmpty()) << c.name;
    }
}

TEST(ModelPage, ChoosingAnotherModelOnTheModelPageHidesWeightCopy)
{
    DemoCopy demo;
    TestWindow t;
    MainWindow& w = t.window;
    w.open(demo.vc);
    selectEntry(w, "demo_vc_ped.dff");
    // Not on a clip page: no question about the source, straight to the file dialog.
    t.dialogs->answer("open", demo.sa);
    // The file picked is an archive, so a second question follows: which of its DFF entries to
    // use.
    t.dialogs->answer("choose", dffRow(demo.sa, "demo_sa_ped.dff"));
    pressModelButton(w, "Choose DFF…");
    ASSERT_EQ(t.dialogs->asked.size(), 2);
    EXPECT_EQ(t.dialogs->asked[0].kind, "open");
    EXPECT_EQ(t.dialogs->asked[0].title, "Choose model");
    EXPECT_TRUE(t.dialogs->asked[0].text.isEmpty()) << "no start folder";
    EXPECT_EQ(t.dialogs->asked[0].extra, QStringList{"PC model or archive (*.dff *.img)"});
    EXPECT_EQ(t.dialogs->asked[1].kind, "choose");
    EXPECT_EQ(t.dialogs->asked[1].title, "Choose a DFF");
    EXPECT_EQ(w.models.modelLabel->text(), "demo_sa_ped.dff   •   1 meshes   •   32 skin bones   •   SA / RW 3.6");
    // Hidden here, whereas a multi-variant entry or a loaded reference leaves the button visible
    // but disabled.
    EXPECT_TRUE(w.models.weightsButton->isHidden());
    EXPECT_FALSE(w.models.alignButton->isHidden());
    EXPECT_TRUE(t.dialogs->warnings().isEmpty());
}

TEST(ModelPage, AlignLoadsTheOrangeReferenceAndMatchHeightScalesTheModelToIt)
{
    DemoCopy demo;
    TestWindow t;
    MainWindow& w = t.window;
    w.open(demo.sa);
    selectEntry(w, "demo_sa_ped.dff");
    // A copy of the model as loaded, taken before any alignment. The expected OBJ below is
    // computed from it, so it must not be read later.
    const Model model = w.preview.view->model;

    // Align… with an IMG: its DFF entries are offered.
    t.dialogs->answer("open", demo.vc);
    t.dialogs->answer("choose", dffRow(demo.vc, "demo_vc_ped.dff"));
    pressModelButton(w, "Align…");
    ASSERT_TRUE(t.dialogs->warnings().isEmpty()) << t.dialogs->warnings().join(" ").toStdString();
    const QByteArray vcBytes = entryBytes(demo.vc, "demo_vc_ped.dff");
    EXPECT_EQ(w.referenceBytes, vcBytes);
    EXPECT_TRUE(w.preview.view->hasReference());
    EXPECT_FALSE(w.alignment.alignPanel->isHidden());
    EXPECT_EQ(w.alignment.alignLabel->text(),
              "Orange reference • demo_vc_ped.dff   /   Pose applies to OBJ and VC transfer");
    EXPECT_FALSE(w.models.weightsButton->isEnabled());
    EXPECT_TRUE(w.alignment.autoCheck->isChecked());
    EXPECT_FALSE(w.alignment.matchHeightCheck->isChecked());
    const Model reference = readModel(vcBytes);
    // The radius with the reference loaded but heights not yet matched; the baseline that the
    // height match has to undercut.
    const float alignedRadius = w.preview.view->radius;

    // The controls reach the View; the picture aligns with them.
    w.alignment.armsSpin->setValue(12);
    w.alignment.legsSpin->setValue(-5);
    w.alignment.autoCheck->setChecked(false);
    EXPECT_EQ(w.preview.view->armsAngle, 12.0f);
    EXPECT_EQ(w.preview.view->legsAngle, -5.0f);
    EXPECT_FALSE(w.preview.view->autoAlign);
    // Back to zero angles and automatic alignment: the export below is compared with
    // alignToReference called with 0, 0, true, true, and a leftover angle would change the mesh.
    w.alignment.armsSpin->setValue(0);
    w.alignment.legsSpin->setValue(0);
    w.alignment.autoCheck->setChecked(true);

    // The SA character is the taller one: matched, it shrinks to the reference's height.
    w.alignment.matchHeightCheck->setChecked(true);
    EXPECT_TRUE(t.dialogs->warnings().isEmpty());
    EXPECT_TRUE(w.alignment.matchHeightCheck->isChecked());
    EXPECT_TRUE(w.preview.view->matchHeight);
    EXPECT_LT(w.preview.view->radius, alignedRadius);

    // OBJ… writes the aligned, scaled mesh.
    QTemporaryDir out;
    // The answer overrides the path the dialog proposes. The proposal is checked separately
    // through the recorded text, which names the entry with an .obj suffix.
    t.dialogs->answer("save", out.filePath("aligned.obj"));
    pressModelButton(w, "OBJ…");
    EXPECT_EQ(t.dialogs->asked.last().text, QFileInfo(demo.sa).absolutePath() + "/demo_sa_ped.obj"); // beside the archive
    // Byte for byte, so the exporter has to use the same pose and scale as the picture, not the
    // model as loaded.
    EXPECT_EQ(fileBytes(out.filePath("aligned.obj")),
              exportObj(model, alignToReference(model, reference, 0, 0, true, true)));
    EXPECT_EQ(w.statusBar()->currentMessage(), "Exported aligned.obj");

    // A model without HAnim bones is refused; the reference in place stays.
    t.dialogs->answer("open", demo.vc);
    t.dialogs->answer("choose", dffRow(demo.vc, "demo_barrel.dff"));
    pressModelButton(w, "Align…");
    // The whole list is compared: this is the first warning since the test began, and the failed
    // load adds just one.
    EXPECT_EQ(t.dialogs->warnings(), QStringList{"Choose two skinned humanoid models"});
    EXPECT_EQ(w.referenceBytes, vcBytes);
    EXPECT_TRUE(w.alignment.matchHeightCheck->isChecked());

    // Clear drops the reference and the height match with it.
    w.alignment.clearButton->click();
    EXPECT_FALSE(w.preview.view->hasReference());
    EXPECT_TRUE(w.referenceBytes.isEmpty());
    EXPECT_TRUE(w.alignment.alignPanel->isHidden());
    EXPECT_FALSE(w.alignment.matchHeightCheck->isChecked());
    EXPECT_FALSE(w.preview.view->matchHeight);
    // Weight copy was disabled while the reference was loaded and comes back once it is gone.
    EXPECT_TRUE(w.models.weightsButton->isEnabled());
    // Still the one warning from the barrel, so unticking the height match during the clear did
    // not raise another.
    EXPECT_EQ(t.dialogs->warnings().size(), 1);
}

TEST(ModelPage, ReferencesThatCannotBeAlignedOrHeightMatchedAreRefused)
{
    DemoCopy demo;
    QTemporaryDir dir;
    TestWindow t;
    MainWindow& w = t.window;
    w.open(demo.sa);
    selectEntry(w, "demo_sa_ped.dff");

    // Without foot tags the limbs cannot be aligned, so the reference never loads (the
    // height check, which also needs the feet, is never reached).
    t.dialogs->answer("open", putFile(dir, "footless.dff", humanoidDff(0.9f, 44, 54)));
    pressModelButton(w, "Align…");
    EXPECT_EQ(t.dialogs->warnings(),
              QStringList{"Alignment needs two humanoid DFFs with tagged shoulders, hands, hips and feet"});
    EXPECT_FALSE(w.preview.view->hasReference());
    EXPECT_TRUE(w.alignment.alignPanel->isHidden());

    // Feet above the neck: aligned fine, but its height cannot be measured.
    t.dialogs->answer("open", putFile(dir, "handstand.dff", humanoidDff(-1.5f)));
    pressModelButton(w, "Align…");
    // The one warning is the footless model's, so the handstand loaded without complaint. Both
    // checks are fatal since the height match below makes sense only with a reference in place.
    ASSERT_EQ(t.dialogs->warnings().size(), 1);
    ASSERT_TRUE(w.preview.view->hasReference());
    EXPECT_EQ(w.alignment.alignLabel->text(), "Orange reference • handstand.dff   /   Pose applies to OBJ and VC transfer");
    // Kept to show that a refused height match leaves the scene's size untouched; exact equality
    // is intended.
    const float radius = w.preview.view->radius;
    // The refusal happens inside this call: the handler warns and unticks the box again, so the
    // control and the View agree afterwards.
    w.alignment.matchHeightCheck->setChecked(true);
    EXPECT_EQ(t.dialogs->warnings().last(), "Cannot measure neck-to-foot height");
    EXPECT_FALSE(w.alignment.matchHeightCheck->isChecked());
    EXPECT_FALSE(w.preview.view->matchHeight);
    EXPECT_EQ(w.preview.view->radius, radius);

    // Every entry change drops the reference.
    selectEntry(w, "demo_vc_ped.dff");
    EXPECT_FALSE(w.preview.view->hasReference());
    EXPECT_TRUE(w.referenceBytes.isEmpty());
    EXPECT_TRUE(w.alignment.alignPanel->isHidden());
}

TEST(ModelPage, ObjNeedsAModel)
{
    QTemporaryDir dir;
    TestWindow t;
    MainWindow& w = t.window;
    // An animation package opens fine but brings no model, which leaves the export without
    // anything to write.
    w.open(putFile(dir, "clips.ifp", anpkPackage("pack", {"walk"})));
    pressModelButton(w, "OBJ…");
    EXPECT_EQ(t.dialogs->warnings(), QStringList{"Choose a model first"});
    // The single request is the warning itself, so no save dialog was opened first.
    EXPECT_EQ(t.dialogs->asked.size(), 1);
}

} // namespace
