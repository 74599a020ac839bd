#pragma once

#include "support/DffFixtures.h"

#include <QVector3D>

// Humanoid characters written from the DFF tables: a T-posed skeleton (z up, the 3x arm and
// 4x leg on +x) with one rigid triangular prism per bone, weighted wholly to that bone, and
// inverse bind matrices that invert the bind pose exactly.
struct HumanoidOptions {
    float scale = 1;              // of the whole skeleton
    QVector3D offset;             // added to every joint
    float prismRadius = 0.04f;
    int segmentsPerBone = 1;      // prisms along each bone
    bool seams = false;           // a second vertex at each prism's first corner (a UV seam)
};

// The 24-bone Vice City ped: a clump root frame, then bones 0 root, 1 pelvis, 2, 3 spine, 4 neck,
// 5 head, 21-25 and 31-35 arms, 41-44 and 51-54 legs; the old skin layout (no used-bone table)
// unless usedBoneTable, which writes the later layout with zero split data.
DffClump vcHumanoid(std::uint32_t stamp = DffStampVc33, bool usedBoneTable = false,
                    const HumanoidOptions& options = {});
// The 32-bone San Andreas ped: the same 24 joints plus bones the Vice City rig lacks (jaw and
// brows under the head, extra finger joints, three more on the spine), a used-bone table,
// normals and one UV set.
DffClump saHumanoid(const HumanoidOptions& options = {});

// Position of the first frame carrying tag in the clump's bind pose.
QVector3D humanoidJoint(const DffClump& clump, int tag);
