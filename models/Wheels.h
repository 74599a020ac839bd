#pragma once

#include "models/Model.h"
#include "models/Pose.h"

#include <QList>
#include <QMatrix4x4>

// A car's DFF holds one wheel, an atomic on a frame named "wheel" (usually under
// wheel_rf_dummy), and a frame wheel_XX_dummy at every hub. The games take the wheel off its own
// frame and draw a copy at each dummy, turned half round about the vertical on the left side
// (XX starting with "l": lf, lm, lb) so that its outer face looks outwards there too.

// The atomic drawn at the wheel dummies: the first whose frame is named "wheel" (ignoring
// case); -1 when there is none.
qsizetype wheelAtomic(const Model& model);

// Where the wheel is drawn, one matrix per wheel dummy in frame order: the dummy's world
// matrix from pose, turned half round about its Z axis for the left side. Empty without dummies.
QList<QMatrix4x4> wheelPlacements(const Model& model, const Pose& pose);
