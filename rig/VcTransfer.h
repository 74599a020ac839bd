#pragma once

#include "models/Geometry.h"
#include "models/Model.h"
#include "models/Pose.h"

#include <QByteArray>

#include <cstdint>

// A single-mesh skinned San Andreas RW 3.6 character and a single-mesh 24-bone Vice City PC
// character (chosenStamp 0x0C02FFFF or 0x1003FFFF): the pair the rig transfer works on.
bool isTransferPair(const Model& open, const Model& chosen, std::uint32_t chosenStamp);

// One skin vertex per vertex, at least one triangle, and weights summing to 1.
void validateSkin(const Geometry& geometry);

// Bends each limb joint of the model's bind pose by 75 degrees in turn and throws when a
// triangle edge of the skinned mesh stretches by a fifth of the neck-to-foot distance.
void bendTest(const Model& model);

// The source character rebuilt on the Vice City reference's rig, as the aligned pose shows it:
// a new DFF, read back and proved (topology, bind pose, bends) before it is returned.
QByteArray transferToVc(const Model& source, const QByteArray& referenceBytes, const Pose& alignedPose);
