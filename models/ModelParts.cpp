/*
 * Names a model's atomics through the frames they hang from and picks the ones shown at first by
 * the ending of that name. Frame indices are used unchecked, so they must be valid for the model.
 */
#include "models/ModelParts.h"

#include <algorithm>

namespace {

const char* const HiddenSuffixes[] = {"_dam", "_vlo", "_l1", "_l2", "_lo"};

} // namespace

QString partName(const Model& model, qsizetype atomic)
{
    const std::int32_t frame = model.atomics[atomic].frameIndex;
    const QString& name = model.frames[frame].name;
    return name.isEmpty() ? QStringLiteral("frame %1").arg(frame) : name;
}

bool hiddenByDefault(const QString& frameName)
{
    return std::any_of(std::begin(HiddenSuffixes), std::end(HiddenSuffixes), [&](const char* suffix) {
        // Only the end counts: "door_DAM" is hidden, "door_dam2" is not.
        return frameName.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
    });
}

QList<bool> defaultShownParts(const Model& model)
{
    QList<bool> shown;
    shown.reserve(model.atomics.size());
    for (const Atomic& atomic : model.atomics)
        shown.append(!hiddenByDefault(model.frames[atomic.frameIndex].name));
    // Also true for a model without atomics, where fill leaves the list empty.
    if (!shown.contains(true))
        shown.fill(true);
    return shown;
}
