#pragma once

#include "models/Model.h"
#include "models/Pose.h"

#include <QMatrix4x4>

// Body frame of a humanoid in pose: columns lateral axis L, F = normalise(up x L), L x F (the
// up direction heights are measured along) and the pelvis position. When it cannot be built it
// throws "Cannot determine body orientation. Check pelvis, neck and hip tags." if required,
// and returns the identity otherwise.
QMatrix4x4 bodyFrame(const Model& model, const Pose& pose, bool required);

// Neck height above the average of the two feet along the body frame's up axis.
float neckToFootHeight(const Model& model, const Pose& pose, const QMatrix4x4& bodyFrame);

// The model's bind pose moved onto the reference's body frame (scaled to its neck-to-foot
// height when matchHeight is set), then each arm and leg swung about the reference's -F axis
// through its shoulder or hip: by the reference limb's direction when automatic, plus the
// manual angle in degrees (armsAngle for 32 and -armsAngle for 22, legsAngle for 41 and
// -legsAngle for 51). Changes neither model.
Pose alignToReference(const Model& model, const Model& reference, float armsAngle, float legsAngle, bool automatic,
                      bool matchHeight);
