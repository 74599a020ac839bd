/*
 * Checks which model parts start out hidden and how a part is labelled. The suffix rule is tested
 * on bare frame names first, then the selection for a whole model is tested on models built by
 * modelWithParts, because that selection has an exception a single name cannot show.
 */
#include "models/ModelParts.h"

#include <gtest/gtest.h>

namespace {

TEST(ModelParts, DamageAndLowDetailPartsAreHiddenByDefault)
{
    const struct {
        const char* frame;
        bool hidden;
    } cases[] = {
        {"chassis_hi", false},
        {"chassis", false},
        {"chassis_vlo", true},
        {"bonnet_hi_ok", false},
        {"bonnet_hi_dam", true},
        {"BUMP_FRONT_DAM", true}, // names compare ignoring case
        {"door_lf_Dam", true},
        {"windscreen_ok", false},
        {"tree_l1", true},
        {"tree_L2", true},
        {"tree_l3", false},
        {"chassis_lo", true},
        {"wheel", false},
        {"wheel_lf_dummy", false},
        // Only the whole suffix after an underscore counts.
        {"bodydam", false},
        {"chassis_lod", false},
        {"bonnet_dam_ok", false},
        {"_dam", true},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hiddenByDefault(QString::fromLatin1(c.frame)), c.hidden) << c.frame;
}

// Gives each name its own frame and one atomic pointing at it, so a part's index, its frame's
// index and its place in the expected list are the same number.
Model modelWithParts(const QStringList& frames)
{
    Model model;
    for (const QString& name : frames) {
        Frame frame;
        frame.name = name;
        model.frames.append(frame);
        Atomic atomic;
        atomic.frameIndex = std::int32_t(model.frames.size() - 1);
        model.atomics.append(atomic);
    }
    return model;
}

TEST(ModelParts, TheDefaultSelectionHidesTheRuleSPartsUnlessItWouldHideThemAll)
{
    const struct {
        QStringList frames;
        QList<bool> shown;
    } cases[] = {
        {{"chassis_hi", "chassis_vlo", "door_lf_hi_ok", "door_lf_hi_dam", "wheel"}, {true, false, true, false, true}},
        // A lone low-detail model, or one made of damaged parts only, is still drawn.
        {{"tree_l1"}, {true}},
        {{"a_dam", "b_vlo"}, {true, true}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(defaultShownParts(modelWithParts(c.frames)), c.shown) << c.frames.join(' ').toStdString();
}

TEST(ModelParts, APartIsNamedByItsFrame)
{
    Model model = modelWithParts({"door_rf_hi_ok", ""});
    EXPECT_EQ(partName(model, 0), "door_rf_hi_ok");
    // An empty frame name falls back to a label with the index counted from zero, so the second
    // part reads "frame 1".
    EXPECT_EQ(partName(model, 1), "frame 1");
}

} // namespace
