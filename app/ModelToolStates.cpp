/*
 * Decides from the model alone whether each tool can run, and words the tooltip to match. Both
 * functions return at the first condition that fails, so the tip gives one reason at a time, and
 * the enabled result comes last.
 */
#include "app/ModelToolStates.h"

#include "models/Pose.h"

#include <QStringList>

ToolState alignState(const Model& shown)
{
    if (shown.boneFrames.isEmpty())
        return {false, QStringLiteral("Needs a skinned humanoid model; this one has no bones")};
    // Every tag is tried before answering, so the tooltip names all the absent ones at once; the
    // wording switches from "tag" to "tags" at two.
    QStringList missing;
    for (int tag : StandardHumanoidTags)
        if (findFrameByTag(shown, tag) < 0)
            missing.append(QString::number(tag));
    if (!missing.isEmpty())
        return {false, QStringLiteral("Needs a humanoid with tagged pelvis, neck, shoulders, hands, hips and feet; "
                                      "%1 %2 missing")
                           .arg(missing.size() == 1 ? QStringLiteral("tag") : QStringLiteral("tags"),
                                missing.join(QStringLiteral(", ")))};
    return {true, QStringLiteral("Choose another humanoid DFF to show beside this one in orange, and align this one to it")};
}

ToolState weightsState(const Model& shown, qsizetype variantCount, bool referenceShown)
{
    if (referenceShown)
        return {false, QStringLiteral("Clear the orange reference first")};
    // The weights are rewritten in the file's own bytes, which hold one model only then.
    if (variantCount >= 2)
        return {false, QStringLiteral("Needs a DFF with one model; this one has %1 variants").arg(variantCount)};
    // This must come before the skin check: it also turns away a model with no meshes, which makes
    // geometries[0] valid below.
    if (shown.geometries.size() != 1)
        return {false, QStringLiteral("Needs a single-mesh skinned model; this one has %1 meshes")
                           .arg(shown.geometries.size())};
    if (shown.geometries[0].skinVertices.isEmpty())
        return {false, QStringLiteral("Needs a skinned model; this one has no skin")};
    return {true, QStringLiteral("Choose a donor to copy compatible weights or preview a San Andreas to Vice City "
                                 "rig transfer.")};
}
