#pragma once

#include "samples/DemoAssets.h"

#include <QList>
#include <QQuaternion>
#include <QString>

namespace demo {

// The demo characters' skeletons as the demo clips need them. Like the games' own peds, the
// characters are stored lying in the file's space (head along +y, facing +z, their left side
// towards +x) with every bone's x axis running along the bone; clips stand them up through the
// root's rotation.
struct SkeletonBone {
    QString name;
    int tag = -1;
    int parent = -1; // index in the same list; -1 below the clump's frame
    QQuaternion local; // bind rotation relative to the parent
    QQuaternion world; // bind rotation in the file's space
};

// In HAnim node order: parents before children.
QList<SkeletonBone> demoSkeleton(DemoGame game);

// From the file's lying space to standing: z up, facing -y, the left side towards +x.
inline QQuaternion standingUp()
{
    return QQuaternion::fromAxisAndAngle(1.0f, 0.0f, 0.0f, 90.0f);
}

} // namespace demo
