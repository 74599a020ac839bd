/*
 * Drives the parts list of the model page through a MainWindow on a copy of the demo archives.
 * Check boxes set by the test flow through the session into the scene, and the result is read back
 * as mesh counts and grabbed images. The steps build on one another, so each count depends on the
 * state the step before it left.
 */
#include "ModelPageTesting.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Texts come out in row order, so comparing them with a QStringList checks the order of the parts
// too.
QStringList partRows(const QListWidget& list, Qt::CheckState state)
{
    QStringList rows;
    for (int r = 0; r < list.count(); ++r)
        if (list.item(r)->checkState() == state)
            rows.append(list.item(r)->text());
    return rows;
}

TEST(ModelParts, PartsListsEveryAtomicAndItsCheckBoxesShowAndHideThem)
{
    DemoWindow demo("demo.img", "demo_car.dff");
    MainWindow& w = demo.w;
    const ModelBar& bar = w.modelPage().bar();
    View& view = *w.previewArea().view;
    EXPECT_EQ(bar.modelLabel->text(), "demo_car.dff   •   7 meshes   •   0 skin bones   •   2 of 2 textures from demo_car.txd");
    ASSERT_TRUE(bar.partsButton->isEnabled());
    EXPECT_TRUE(bar.partsList->isHidden());
    pressModelButton(w, "Parts…");
    EXPECT_TRUE(bar.partsList->isVisible());
    EXPECT_EQ(partRows(*bar.partsList, Qt::Checked), QStringList({"chassis_hi", "wheel", "bonnet_hi_ok", "bump_front_hi_ok"}));
    EXPECT_EQ(partRows(*bar.partsList, Qt::Unchecked), QStringList({"chassis_vlo", "bonnet_hi_dam", "bump_front_hi_dam"}));
    // The body, the wheel at its four hubs and the two intact panels.
    EXPECT_EQ(view.scene().meshes.size(), 7);
    // Baseline for the image comparisons below. Getting this exact image back later also requires
    // that toggling a part leaves the camera alone.
    const QImage intact = view.grab().toImage();

    bar.partsList->item(4)->setCheckState(Qt::Checked); // bonnet_hi_dam
    EXPECT_EQ(w.modelPage().session().shownParts()[4], true);
    EXPECT_EQ(view.scene().meshes.size(), 8);
    EXPECT_NE(view.grab().toImage(), intact);
    bar.partsList->item(4)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(view.grab().toImage(), intact);
    bar.partsList->item(2)->setCheckState(Qt::Unchecked); // the wheel leaves every hub
    // The wheel is one row but four meshes, so 7 - 4 leaves the body and the two intact panels.
    EXPECT_EQ(view.scene().meshes.size(), 3);

    // The low-detail clump is one part: nothing to choose.
    emit bar.variantCombo->activated(1);
    EXPECT_FALSE(bar.partsButton->isEnabled());
    EXPECT_EQ(bar.partsButton->toolTip(), "This model has a single part");
    EXPECT_EQ(bar.partsList->count(), 1);
    // Back on the car, or on the car shown anew, the default selection again.
    emit bar.variantCombo->activated(0);
    EXPECT_TRUE(bar.partsButton->isEnabled());
    EXPECT_EQ(partRows(*bar.partsList, Qt::Unchecked), QStringList({"chassis_vlo", "bonnet_hi_dam", "bump_front_hi_dam"}));
    // Seven again although the wheel was unticked before the switch: choices are not carried
    // across variants.
    EXPECT_EQ(view.scene().meshes.size(), 7);

    selectEntry(w, "demo_vc_ped.dff");
    EXPECT_FALSE(bar.partsButton->isEnabled());
    EXPECT_TRUE(demo.dialogs->asked.isEmpty());
}

} // namespace
