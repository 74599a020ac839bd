/*
 * Finds the wheel atomic of a model by its frame's name and builds one placement for each frame
 * whose name yields a hub.
 */
#include "models/Wheels.h"

namespace {

const QLatin1String WheelName("wheel");
const QLatin1String DummyPrefix("wheel_");
const QLatin1String DummySuffix("_dummy");

// The part between "wheel_" and "_dummy" names the hub ("lf", "rb", ...); empty when name is
// no wheel dummy.
QString hubOf(const QString& name)
{
    // The name must be longer than prefix and suffix together (6 + 6), so "wheel_dummy", where the
    // two would share the underscore, is refused.
    if (name.size() <= DummyPrefix.size() + DummySuffix.size() || !name.startsWith(DummyPrefix, Qt::CaseInsensitive)
        || !name.endsWith(DummySuffix, Qt::CaseInsensitive))
        return {};
    return name.mid(DummyPrefix.size(), name.size() - DummyPrefix.size() - DummySuffix.size());
}

} // namespace

qsizetype wheelAtomic(const Model& model)
{
    for (qsizetype a = 0; a < model.atomics.size(); ++a)
        if (model.frames[model.atomics[a].frameIndex].name.compare(WheelName, Qt::CaseInsensitive) == 0)
            return a;
    return -1;
}

QList<QMatrix4x4> wheelPlacements(const Model& model, const Pose& pose)
{
    QList<QMatrix4x4> placements;
    for (qsizetype f = 0; f < model.frames.size(); ++f) {
        const QString hub = hubOf(model.frames[f].name);
        if (hub.isEmpty())
            continue;
        // pose is indexed by frame, so it must run parallel to model.frames.
        QMatrix4x4 placement = pose[f];
        // rotate() multiplies on the right, so the turn happens about the dummy's own axis, before
        // its world transform.
        if (hub.startsWith(QLatin1Char('l'), Qt::CaseInsensitive))
            placement.rotate(180.0f, 0.0f, 0.0f, 1.0f);
        placements.append(placement);
    }
    return placements;
}
