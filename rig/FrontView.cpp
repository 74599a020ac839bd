#include "rig/FrontView.h"

#include "models/Pose.h"
#include "models/Scene.h"
#include "rig/Alignment.h"

#include <algorithm>
#include <stdexcept>

float frontYaw(const Model& upright)
{
    const Pose bind = bindPose(upright);
    try {
        bodyFrame(upright, bind, true);
        return FrontViewYaw;
    } catch (const std::runtime_error&) {
    }
    QVector3D low(1e9f, 1e9f, 1e9f);
    QVector3D high(-1e9f, -1e9f, -1e9f);
    for (const Geometry& geometry : upright.geometries)
        for (const QVector3D& p : posedPositions(upright, geometry, bind)) {
            low = QVector3D(std::min(low.x(), p.x()), std::min(low.y(), p.y()), std::min(low.z(), p.z()));
            high = QVector3D(std::max(high.x(), p.x()), std::max(high.y(), p.y()), std::max(high.z(), p.z()));
        }
    const QVector3D extent = high - low;
    // The camera looks along +Y: a half turn shows the +Y end, a quarter turn back the +X end.
    return FrontViewYaw + (extent.x() > extent.y() ? -90.0f : 180.0f);
}
