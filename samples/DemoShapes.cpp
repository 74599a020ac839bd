/*
 * Sweeps rings along a chain of joints into vertices and triangles, and packs per-vertex bone
 * influences into skin slots. addTube first samples the chain into a list of rings, then writes
 * their vertices in order, so the triangles can be indexed by arithmetic alone. Influences are
 * appended in step with positions only for tubes with bones, so a shape has to be skinned or rigid
 * throughout. shareWeight may adjust influences after addTube and must do so before skinOf, which
 * trims and normalises copies of them.
 */
#include "samples/DemoShapes.h"

#include <algorithm>
#include <cmath>

namespace demo {
namespace {

// Merges into an existing entry so that a bone appears once per vertex; neighbouring segments on
// the same bone then add back up to one full weight.
void addInfluence(QList<Influence>& influences, int bone, float weight)
{
    for (Influence& i : influences)
        if (i.bone == bone) {
            i.weight += weight;
            return;
        }
    influences.append({bone, weight});
}

// Weights of a ring at fraction f of segment k.
QList<Influence> ringInfluences(const Tube& tube, int k, float f, float length)
{
    QList<Influence> out;
    if (tube.bones.isEmpty())
        return out;
    // Capping the reach at 45% of the segment keeps the blends at its two ends apart: at length
    // 0.08 a blend of 0.05 becomes 0.036, leaving 0.008 in the middle to one bone.
    const float reach = std::min(tube.blend, 0.45f * length);
    const float fromStart = f * length;
    const float toEnd = (1.0f - f) * length;
    const int previous = k > 0 ? tube.bones[k - 1] : tube.startBone;
    // The neighbour's share rises to one half at the joint, where the next segment's blend also
    // starts at one half, so weights run on without a jump. With reach 0.05, a ring 0.02 from the
    // end gives the next bone 0.3.
    float neighbourShare = 0.0f;
    int neighbour = -1;
    if (k + 1 < tube.bones.size() && toEnd < reach) {
        neighbour = tube.bones[k + 1];
        neighbourShare = 0.5f * (1.0f - toEnd / reach);
    } else if (previous >= 0 && fromStart < reach) {
        neighbour = previous;
        neighbourShare = 0.5f * (1.0f - fromStart / reach);
    }
    addInfluence(out, tube.bones[k], 1.0f - neighbourShare);
    if (neighbour >= 0 && neighbourShare > 0.0f)
        addInfluence(out, neighbour, neighbourShare);
    return out;
}

// Axes across the chain: "side" and "depth", perpendicular to the direction d.
void crossAxes(const QVector3D& d, QVector3D& side, QVector3D& depth)
{
    // A direction close to y would make the cross product with y nearly vanish, so z takes over as
    // the reference there.
    const QVector3D reference = std::fabs(d.y()) > 0.9f ? QVector3D(0, 0, 1) : QVector3D(0, 1, 0);
    side = QVector3D::crossProduct(d, reference).normalized();
    depth = QVector3D::crossProduct(side, d);
}

int addVertex(ShapeMesh& shape, const QVector3D& p, const QVector3D& n, const QVector2D& uv,
              const QList<Influence>& influences)
{
    shape.mesh.positions.append(p);
    shape.mesh.normals.append(n);
    shape.mesh.uvs.append(uv);
    if (!influences.isEmpty())
        shape.influences.append(influences);
    return int(shape.mesh.positions.size() - 1);
}

} // namespace

int addTube(ShapeMesh& shape, const Tube& tube)
{
    const int first = int(shape.mesh.positions.size());
    // At least two joints are needed; with fewer there would be no first or last ring to cap.
    const int segments = int(tube.joints.size() - 1);

    struct Ring {
        QVector3D centre, direction;
        TubeJoint cross;
        QList<Influence> influences;
        float v;
    };
    QList<Ring> rings;
    float travelled = 0.0f;
    float total = 0.0f;
    for (int k = 0; k < segments; ++k)
        total += (tube.joints[k + 1].at - tube.joints[k].at).length();
    for (int k = 0; k < segments; ++k) {
        const TubeJoint& a = tube.joints[k];
        const TubeJoint& b = tube.joints[k + 1];
        const float length = (b.at - a.at).length();
        const QVector3D d = (b.at - a.at).normalized();
        // Rounds to whole steps, so the real spacing can differ: length 0.1 at spacing 0.03 gives
        // 3 steps. The minimum of 1 keeps a very short segment from dividing by zero.
        const int steps = std::max(1, int(std::lround(length / tube.spacing)));
        const bool last = k + 1 == segments;
        // Only the last segment writes its end ring, because each other end is the next segment's
        // first ring. Two segments of 3 steps give 3 + 4 = 7 rings.
        for (int i = 0; i <= (last ? steps : steps - 1); ++i) {
            const float f = float(i) / float(steps);
            QVector3D direction = d;
            if (i == 0 && k > 0) // a joint ring leans halfway between its two segments
                direction = (d + (a.at - tube.joints[k - 1].at).normalized()).normalized();
            const TubeJoint cross{a.at + f * (b.at - a.at), a.radius + f * (b.radius - a.radius),
                                  a.side + f * (b.side - a.side), a.depth + f * (b.depth - a.depth)};
            rings.append({cross.at, direction, cross, ringInfluences(tube, k, f, length),
                          (travelled + f * length) / total});
        }
        travelled += length;
    }

    const int perRing = tube.sides + 1; // the seam is doubled for its texture coordinates
    for (const Ring& ring : rings) {
        QVector3D side, depth;
        crossAxes(ring.direction, side, depth);
        for (int j = 0; j <= tube.sides; ++j) {
            const float angle = tube.phase + 2.0f * float(M_PI) * float(j) / float(tube.sides);
            const float c = std::cos(angle), s = std::sin(angle);
            const QVector3D p = ring.centre + side * (ring.cross.radius * ring.cross.side * c)
                + depth * (ring.cross.radius * ring.cross.depth * s);
            // An ellipse's normal divides by the axis scales where its position multiplies by
            // them, so neither scale may be zero.
            const QVector3D n = (side * (c / ring.cross.side) + depth * (s / ring.cross.depth)).normalized();
            addVertex(shape, p, n, QVector2D(float(j) / float(tube.sides), ring.v), ring.influences);
        }
    }
    // Quads between rings, wound so their front faces look outwards.
    for (int r = 0; r + 1 < rings.size(); ++r)
        for (int j = 0; j < tube.sides; ++j) {
            // With 12 sides a ring takes 13 vertices, so side 3 of ring 2 starts at first + 29.
            const int a = first + r * perRing + j;
            const int b = a + perRing;
            shape.mesh.triangles.append({a, b, b + 1});
            shape.mesh.triangles.append({a, b + 1, a + 1});
        }
    // End caps: a centre vertex fanned to the first and the last ring.
    const Ring& start = rings.first();
    const Ring& end = rings.last();
    const int startCentre = addVertex(shape, start.centre, -start.direction, QVector2D(0.5f, 0.0f), start.influences);
    const int endCentre = addVertex(shape, end.centre, end.direction, QVector2D(0.5f, 1.0f), end.influences);
    const int lastRing = first + int(rings.size() - 1) * perRing;
    // The two fans run in opposite order so that each cap faces away from the tube.
    for (int j = 0; j < tube.sides; ++j) {
        shape.mesh.triangles.append({startCentre, first + j, first + j + 1});
        shape.mesh.triangles.append({endCentre, lastRing + j + 1, lastRing + j});
    }
    return first;
}

void shareWeight(QList<Influence>& influences, int bone, float share)
{
    // Scaling first makes room for the share: 0.7 and 0.3 with a share of 0.2 become 0.56, 0.24
    // and 0.2. The total stays 1 only if it was 1 before.
    for (Influence& i : influences)
        i.weight *= 1.0f - share;
    addInfluence(influences, bone, share);
}

DffSkin skinOf(const ShapeMesh& shape, const QList<QMatrix4x4>& inverseBindMatrices, bool usedBoneTable)
{
    DffSkin skin;
    skin.boneCount = int(inverseBindMatrices.size());
    skin.usedBoneTable = usedBoneTable;
    skin.inverseBindMatrices = inverseBindMatrices;
    for (QList<Influence> influences : shape.influences) {
        std::sort(influences.begin(), influences.end(),
                  [](const Influence& a, const Influence& b) { return a.weight > b.weight; });
        // Dropping the lightest bones can leave a sum below 1, hence the division by the remaining
        // sum below.
        influences.resize(std::min<qsizetype>(influences.size(), 4));
        float sum = 0.0f;
        for (const Influence& i : influences)
            sum += i.weight;
        // Zero-filled, so slots a vertex doesn't use hold bone 0 with weight 0.
        std::array<std::uint8_t, 4> bones{};
        std::array<float, 4> weights{};
        for (qsizetype k = 0; k < influences.size(); ++k) {
            bones[k] = std::uint8_t(influences[k].bone);
            weights[k] = influences[k].weight / sum;
        }
        skin.bones.append(bones);
        skin.weights.append(weights);
    }
    return skin;
}

} // namespace demo
