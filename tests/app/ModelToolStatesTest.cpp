/*
 * Checks when the alignment, weights and transfer buttons are enabled, and that their tooltips
 * give the reason when they are not. Two table-driven tests open each case in a window of its own,
 * while the third keeps one window and changes what it shows. A reference is loaded by queueing
 * answers for the scripted dialogs and then pressing "Align…", so the answers must be in place
 * before the press. Tooltips are compared word for word, so rewording one in the application means
 * changing it here.
 */
#include "ModelPageTesting.h"

#include "app/AlignmentPanel.h"

#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// The tips of the enabled buttons; a disabled one shows its reason instead.
const QString AlignTip = "Choose another humanoid DFF to show beside this one in orange, and align this one to it";
const QString WeightsTip =
    "Choose a donor to copy compatible weights or preview a San Andreas to Vice City rig transfer.";
// The same reason covers a wrong character and a wrong reference.
const QString PairTip = "Open a San Andreas RW 3.6 character first and choose a 24-bone VC PC reference.";

// A skinned chain tagged 0, 1 and 2 shown as two meshes: the quad of the static clump beside it.
QByteArray twoMeshDff()
{
    // The chain's own geometry has index 0, so the appended quad is geometry 1, and the new atomic
    // hangs it on frame 0.
    DffClump clump = dffBoneChainClump(true);
    clump.geometries.append(dffStaticClump().geometries.first());
    clump.atomics.append({0, 1});
    return dffClump(clump);
}

// "Align…" and "Weights…" on each kind of model shown, as a file of its own.
TEST(ModelToolStates, AlignAndWeightsAreOnWhereTheyCanWorkAndSayWhyNotElsewhere)
{
    DemoCopy demo;
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray bytes;
        bool align;
        QString alignTip;
        bool weights;
        QString weightsTip;
    };
    // Alignment looks for ten tags: 1, 4, 22, 24, 32, 34, 41, 43, 51 and 53. The chain is tagged
    // 0, 1 and 2, so only the pelvis matches and its tip lists the other nine. The footless models
    // carry 44 or 54 where 43 or 53 is expected. For weights the reasons differ by model: several
    // variants, no skin, or more than one mesh.
    const Case cases[] = {
        {"ped.dff", entryBytes(demo.vc, "demo_vc_ped.dff"), true, AlignTip, true, WeightsTip},
        {"sa_ped.dff", entryBytes(demo.sa, "demo_sa_ped.dff"), true, AlignTip, true, WeightsTip},
        {"barrel.dff", entryBytes(demo.vc, "demo_barrel.dff"), false,
         "Needs a skinned humanoid model; this one has no bones", false, "Needs a skinned model; this one has no skin"},
        {"car.dff", entryBytes(demo.vc, "demo_car.dff"), false, "Needs a skinned humanoid model; this one has no bones",
         false, "Needs a DFF with one model; this one has 2 variants"},
        // Bones but no feet: the weights need no tags, the alignment does.
        {"footless.dff", humanoidDff(0.9f, 44, 54), false,
         "Needs a humanoid with tagged pelvis, neck, shoulders, hands, hips and feet; tags 43, 53 missing", false,
         "Needs a skinned model; this one has no skin"},
        {"left_footless.dff", humanoidDff(0.9f, 44, 53), false,
         "Needs a humanoid with tagged pelvis, neck, shoulders, hands, hips and feet; tag 43 missing", false,
         "Needs a skinned model; this one has no skin"},
        {"chain.dff", dffClump(dffBoneChainClump(true)), false,
         "Needs a humanoid with tagged pelvis, neck, shoulders, hands, hips and feet; tags 4, 22, 24, 32, 34, 41, "
         "43, 51, 53 missing",
         true, WeightsTip},
        {"two_meshes.dff", twoMeshDff(), false,
         "Needs a humanoid with tagged pelvis, neck, shoulders, hands, hips and feet; tags 4, 22, 24, 32, 34, 41, "
         "43, 51, 53 missing",
         false, "Needs a single-mesh skinned model; this one has 2 meshes"},
    };
    for (const Case& c : cases) {
        // A new window for each case, so no state of the previous model can decide the buttons.
        TestWindow t;
        MainWindow& w = t.window;
        w.open(putFile(dir, c.name, c.bytes));
        // A warning would mean the file did not open properly, and the button states would then
        // say nothing about the case.
        ASSERT_TRUE(t.dialogs->warnings().isEmpty()) << c.name;
        const ModelBar& bar = w.modelPage().bar();
        // A tool that cannot work is disabled but stays in the bar, because its tooltip has to
        // explain why.
        EXPECT_FALSE(bar.alignButton->isHidden()) << c.name;
        EXPECT_EQ(bar.alignButton->isEnabled(), c.align) << c.name;
        EXPECT_EQ(bar.alignButton->toolTip(), c.alignTip) << c.name;
        EXPECT_FALSE(bar.weightsButton->isHidden()) << c.name;
        EXPECT_EQ(bar.weightsButton->isEnabled(), c.weights) << c.name;
        EXPECT_EQ(bar.weightsButton->toolTip(), c.weightsTip) << c.name;
    }
}

// The states follow the model shown: another variant, a reference loaded and cleared.
TEST(ModelToolStates, TheStatesFollowTheVariantShownAndTheReference)
{
    DemoWindow demo("demo.img", "demo_car.dff");
    MainWindow& w = demo.w;
    emit w.modelPage().bar().variantCombo->activated(1); // the one-mesh LOD: still two variants in the file
    // The reason counts the variants in the file, not the meshes of the one shown, so switching
    // variants cannot enable the button.
    EXPECT_FALSE(w.modelPage().bar().weightsButton->isEnabled());
    EXPECT_EQ(w.modelPage().bar().weightsButton->toolTip(), "Needs a DFF with one model; this one has 2 variants");

    // A humanoid and a box in one file: each variant decides "Align…" for itself.
    QTemporaryDir dir;
    // Two clumps written back to back make one file with two variants, the humanoid as 0 and the
    // box as 1. The humanoid has no skin, but its full set of tags is enough for "Align…".
    w.open(putFile(dir, "pair.dff", humanoidDff() + dffClump(dffStaticClump())));
    EXPECT_TRUE(w.modelPage().bar().alignButton->isEnabled());
    emit w.modelPage().bar().variantCombo->activated(1);
    EXPECT_FALSE(w.modelPage().bar().alignButton->isEnabled());
    EXPECT_EQ(w.modelPage().bar().alignButton->toolTip(), "Needs a skinned humanoid model; this one has no bones");
    emit w.modelPage().bar().variantCombo->activated(0);
    EXPECT_TRUE(w.modelPage().bar().alignButton->isEnabled());

    w.open(demo.vc);
    selectEntry(w, "demo_vc_ped.dff");
    // Both answers are queued first because the dialogs run inside the button press. The chooser
    // lists DFF entries only, so dffRow counts those and not the archive rows.
    demo.dialogs->answer("open", demo.vc);
    demo.dialogs->answer("choose", dffRow(demo.vc, "demo_vc_ped.dff"));
    pressModelButton(w, "Align…");
    ASSERT_TRUE(w.modelPage().session().hasReference());
    // This ped allows weights on its own, as the first test shows, so only the loaded reference
    // can be what turns the button off.
    EXPECT_FALSE(w.modelPage().bar().weightsButton->isEnabled());
    EXPECT_EQ(w.modelPage().bar().weightsButton->toolTip(), "Clear the orange reference first");
    EXPECT_TRUE(w.modelPage().bar().alignButton->isEnabled()); // another reference may be chosen

    w.modelPage().alignmentPanel().clearButton->click();
    EXPECT_TRUE(w.modelPage().bar().weightsButton->isEnabled());
    EXPECT_EQ(w.modelPage().bar().weightsButton->toolTip(), WeightsTip);
    // Fails if either queued answer was left unused, that is, if "Align…" skipped one of its
    // dialogs.
    EXPECT_TRUE(demo.dialogs->allAnswered());
}

// "Transfer to VC…" once a reference is loaded: on for a San Andreas character with a Vice City
// reference, otherwise off with the reason.
TEST(ModelToolStates, TransferNeedsASanAndreasCharacterWithAViceCityReference)
{
    DemoCopy demo;
    struct Case {
        const char* label;
        QString archive;
        QString shown;
        QString referenceArchive;
        QString reference;
        bool transfer;
        QString tip;
    };
    // Each of the two same-game pairs breaks one half of the condition: the first has the right
    // character with the wrong reference, the second the right reference with the wrong character.
    const Case cases[] = {
        {"SA onto VC", demo.sa, "demo_sa_ped.dff", demo.vc, "demo_vc_ped.dff", true, TransferTip},
        {"SA onto SA", demo.sa, "demo_sa_ped.dff", demo.sa, "demo_sa_ped.dff", false, PairTip},
        {"VC onto VC", demo.vc, "demo_vc_ped.dff", demo.vc, "demo_vc_ped.dff", false, PairTip},
    };
    for (const Case& c : cases) {
        // A new window also means that no reference is left over from the case before.
        TestWindow t;
        MainWindow& w = t.window;
        w.open(c.archive);
        selectEntry(w, c.shown);
        t.dialogs->answer("open", c.referenceArchive);
        t.dialogs->answer("choose", dffRow(c.referenceArchive, c.reference));
        pressModelButton(w, "Align…");
        ASSERT_TRUE(t.dialogs->warnings().isEmpty()) << c.label;
        // The transfer button sits on this panel, which has to be showing once the reference is
        // loaded for the button's state to matter.
        ASSERT_FALSE(w.modelPage().alignmentPanel().alignPanel->isHidden()) << c.label;
        EXPECT_EQ(w.modelPage().alignmentPanel().transferButton->isEnabled(), c.transfer) << c.label;
        EXPECT_EQ(w.modelPage().alignmentPanel().transferButton->toolTip(), c.tip) << c.label;
        EXPECT_TRUE(t.dialogs->allAnswered()) << c.label;
    }
}

} // namespace
