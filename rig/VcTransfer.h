#pragma once

#include "models/Geometry.h"
#include "models/Model.h"
#include "models/Pose.h"

#include <QByteArray>
#include <QList>
#include <QMatrix4x4>
#include <QString>

#include <cstdint>

// A skin bone whose bind matrix times its inverse bind matrix is not the identity: the longest
// of the four column differences.
struct BindMismatch {
    QString bone; // its frame's name
    float off = 0;
};

// The bones of the reference's first geometry off by the limit (0.005) or more, worst first.
QList<BindMismatch> bindMismatches(const Model& reference);

// The checks a transfer reference must pass, made as soon as it is chosen: both rigs carry the
// standard humanoid tags, and the reference's bind matrices match its skeleton (the message
// names the worst bones and their deviations).
void checkReference(const Model& source, const Model& reference);

// Inverse bind matrices for the reference's skin bones computed from its bind pose.
QList<QMatrix4x4> inverseBindsFromSkeleton(const Model& reference);

// A single-mesh skinned San Andreas RW 3.6 character and a single-mesh 24-bone Vice City PC
// character (chosenStamp 0x0C02FFFF or 0x1003FFFF): the pair the rig transfer works on.
bool isTransferPair(const Model& open, const Model& chosen, std::uint32_t chosenStamp);

// One skin vertex per vertex, at least one triangle, and weights summing to 1.
void validateSkin(const Geometry& geometry);

// Bends each limb joint of the model's bind pose by 75 degrees in turn and throws when a
// triangle edge of the skinned mesh stretches by a fifth of the neck-to-foot distance.
void bendTest(const Model& model);

// The source character rebuilt on the Vice City reference's rig, as the aligned pose shows it:
// a new DFF, read back and proved (topology, bind pose, bends) before it is returned. With
// rebuildReferenceBind the reference's inverse bind matrices are first rebuilt from its skeleton.
QByteArray transferToVc(const Model& source, const QByteArray& referenceBytes, const Pose& alignedPose,
                        bool rebuildReferenceBind = false);

// The summary of a written transfer, naming the rebuilt bind matrices when they were.
QString transferSummary(bool rebuiltReferenceBind);
