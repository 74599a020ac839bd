/*
 * Builds the label part by part, each bringing its own separator, so a missing part leaves no gap.
 * The first atomic's frame and geometry indices must be valid, as they are used unchecked.
 */
#include "app/VariantLabel.h"

#include "renderware/ChunkFraming.h"
#include "renderware/CountText.h"

QString variantLabel(int number, const Model& variant)
{
    const QString separator = QStringLiteral(" • ");
    QString label = QStringLiteral("Variant %1").arg(number);
    if (!variant.atomics.isEmpty()) {
        const Atomic& atomic = variant.atomics.first();
        const QString& frameName = variant.frames[atomic.frameIndex].name;
        if (!frameName.isEmpty())
            label += separator + frameName;
        label += separator + countText(variant.geometries[atomic.geometryIndex].positions.size(), "vertex", "vertices");
    }
    return label + separator + libraryVersionText(variant.stamp);
}
