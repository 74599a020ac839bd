/*
 * Carries a source mesh's skin over to a reference's bones, blending each vertex's own weights
 * with those of the reference surface beside it. Bone numbers are first translated through tags,
 * so every later weight row is a full array indexed by reference bone. Vertices are then gathered
 * into weld groups, and averaging and smoothing work on groups, not vertices, which keeps
 * duplicated vertices along a seam identical. Rows need not sum to one on the way; only the final
 * cut to four slots normalises them.
 */
#include "rig/SurfaceTransfer.h"

#include "renderware/Require.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <map>

namespace {

using BoneWeights = std::array<float, VcSkinBones>;
using WeldKey = std::array<qint64, 3>;

// Vertex-triangle pairs beyond this are refused: the search was sized for a brute-force scan.
constexpr qint64 MaxVertexTrianglePairs = 150000000;
// Bind positions weld when they round to the same multiple of 1e-5.
constexpr double WeldScale = 100000;
// Upper limit of the blend: even a vertex lying on the surface with matching weights keeps a fifth
// of its own.
constexpr float SurfacePull = 0.8f;
constexpr float SurfaceFalloff = 0.01f; // squared distance at which the pull halves
constexpr int SmoothingPasses = 4;
constexpr float NeighbourShare = 0.6f;
constexpr float OwnShare = 0.4f;
constexpr float DistanceBias = 0.01f;
constexpr float SmallestKeptWeight = 0.00001f;

struct WeldGroup {
    QVector3D position; // sum, then mean
    int count = 0;
    BoneWeights weights{}; // sum, then mean
};

// Rounding puts cell borders between multiples, so closeness alone does not weld: 0.000014 gives 1
// and 0.000016 gives 2, while 0.000016 and 0.000024 both give 2.
WeldKey weldKey(const QVector3D& p)
{
    return {std::llround(double(p.x()) * WeldScale), std::llround(double(p.y()) * WeldScale),
            std::llround(double(p.z()) * WeldScale)};
}

// Reference skin bone of each tag its first 24 skin bones carry.
std::map<int, int> referenceTagMap(const Model& reference)
{
    std::map<int, int> tags;
    for (int i = 0; i < VcSkinBones && i < reference.boneFrames.size(); ++i)
        tags[reference.frames[reference.boneFrames[i]].boneId] = i;
    // A repeated tag overwrites its earlier entry and leaves the map short, as does a reference
    // with fewer than 24 skin bones, so this one size test catches both.
    require(tags.size() == std::size_t(VcSkinBones), QStringLiteral("Duplicate reference bone tags"));
    return tags;
}

// Result is indexed by source skin bone. Each walk starts at the bone's own frame and climbs
// parents until a tag is known to the reference; -1 means none was, which matters only if a vertex
// really uses that bone.
QList<int> boneRemap(const Model& source, const std::map<int, int>& tags)
{
    QList<int> remap;
    for (int frame : source.boneFrames) {
        int mapped = -1;
        for (int at = frame; at >= 0; at = source.frames[at].parent) {
            const auto found = tags.find(source.frames[at].boneId);
            if (found != tags.end()) {
                mapped = found->second;
                break;
            }
        }
        remap.append(mapped);
    }
    return remap;
}

// Mixes the three corners' weights by the nearest point's barycentric shares: a corner with share
// 0.5 and weight 0.6 on a bone adds 0.3 to it. Without a triangle the row stays all zero.
BoneWeights surfaceWeights(const Geometry& surface, const NearestTriangle& nearest)
{
    BoneWeights weights{};
    if (nearest.triangle < 0)
        return weights;
    const auto& corners = surface.triangles[nearest.triangle].vertices;
    const float share[3] = {nearest.point.u, nearest.point.v, nearest.point.w};
    for (int k = 0; k < 3; ++k) {
        const SkinVertex& corner = surface.skinVertices[corners[k]];
        for (int slot = 0; slot < 4; ++slot) {
            // Skipped before the range check, so an unused slot may hold any bone number.
            if (corner.weights[slot] == 0)
                continue;
            require(corner.bones[slot] < VcSkinBones, QStringLiteral("Invalid skin weights"));
            weights[corner.bones[slot]] += share[k] * corner.weights[slot];
        }
    }
    return weights;
}

// Picks the largest weight four times, zeroing each pick in its own copy; equal weights go to the
// lower bone number. Weights 0.5, 0.2, 0.1, 0.1, 0.1 keep the first four, sum to 0.9 and become
// about 0.556, 0.222, 0.111, 0.111.
SkinVertex largestFour(BoneWeights weights)
{
    SkinVertex out;
    float sum = 0;
    int filled = 0;
    for (; filled < 4; ++filled) {
        int largest = 0;
        for (int k = 1; k < VcSkinBones; ++k)
            if (weights[k] > weights[largest])
                largest = k;
        if (weights[largest] < SmallestKeptWeight)
            break;
        out.bones[filled] = std::uint8_t(largest);
        out.weights[filled] = weights[largest];
        sum += weights[largest];
        weights[largest] = 0;
    }
    require(sum > 0 && std::isfinite(sum), QStringLiteral("Vertex has no usable skin weights"));
    for (int slot = 0; slot < filled; ++slot)
        out.weights[slot] /= sum;
    return out;
}

} // namespace

QList<SkinVertex> surfaceTransfer(const Model& source, const Model& reference, QList<QVector3D>& convertedPositions,
                                  const SurfaceSearch& search)
{
    require(!source.geometries.isEmpty() && !reference.geometries.isEmpty(),
            QStringLiteral("Transfer needs two single-mesh characters"));
    const Geometry& mesh = source.geometries[0];
    const Geometry& surface = reference.geometries[0];
    require(convertedPositions.size() == mesh.positions.size() && mesh.skinVertices.size() == mesh.positions.size()
                && surface.skinVertices.size() == surface.positions.size(),
            InvalidAssetMessage);
    require(qint64(convertedPositions.size()) * qint64(surface.triangles.size()) <= MaxVertexTrianglePairs,
            QStringLiteral("Too many triangles for surface transfer"));
    const std::map<int, int> tags = referenceTagMap(reference);
    const QList<int> remap = boneRemap(source, tags);
    // Runs on the positions as passed in, before they are replaced by group means, and must return
    // one entry per vertex in the same order.
    const QList<NearestTriangle> nearestOf = search(surface, convertedPositions);

    std::map<WeldKey, int> groupOfKey;
    QList<WeldGroup> groups;
    QList<int> groupOf;
    groupOf.reserve(mesh.positions.size());
    for (qsizetype f = 0; f < mesh.positions.size(); ++f) {
        // The value offered is the index the next group will get; it is stored only for a new key,
        // so the append must follow at once to keep map and list in step.
        const auto [entry, added] = groupOfKey.try_emplace(weldKey(mesh.positions[f]), int(groups.size()));
        if (added)
            groups.append(WeldGroup{});
        WeldGroup& group = groups[entry->second];
        groupOf.append(entry->second);
        group.position += convertedPositions[f];
        group.count += 1;

        BoneWeights carried{};
        const SkinVertex& own = mesh.skinVertices[f];
        for (int slot = 0; slot < 4; ++slot) {
            if (own.weights[slot] == 0)
                continue;
            const int r = own.bones[slot] < remap.size() ? remap[own.bones[slot]] : -1;
            require(r >= 0, QStringLiteral("Unmapped source bone"));
            // Added, not assigned, because several source bones can map to one reference bone.
            carried[r] += own.weights[slot];
        }

        const NearestTriangle& nearest = nearestOf[f];
        const BoneWeights near = surfaceWeights(surface, nearest);
        const float distanceSquared = nearest.triangle < 0 ? FLT_MAX : nearest.point.distanceSquared;
        float agreement = 0;
        for (int k = 0; k < VcSkinBones; ++k)
            agreement += std::min(near[k], carried[k]);
        // Agreement is the overlap of both rows: carried 0.7 and 0.3 against near 0.5 and 0.5
        // gives 0.5 + 0.3 = 0.8, so the blend is 0.64 on the surface and 0.32 at squared distance
        // 0.01. Rows with no bone in common give 0, so a surface that is close but belongs to
        // another limb has no effect.
        const float blend = SurfacePull * agreement / (distanceSquared / SurfaceFalloff + 1);
        for (int k = 0; k < VcSkinBones; ++k) {
            // The surface only rescales bones the vertex already carries and never brings in a new
            // one.
            if (carried[k] > 0)
                carried[k] = carried[k] + (near[k] - carried[k]) * blend;
            group.weights[k] += carried[k];
        }
    }
    for (WeldGroup& group : groups) {
        group.position = group.position / float(group.count);
        for (float& w : group.weights)
            w = w / float(group.count);
    }

    // Each group's neighbours in the order the mesh edges list them, all in one list.
    QList<int> neighbourStart(groups.size() + 1, 0);
    const auto forEachEdge = [&](const auto& use) {
        for (const Triangle& triangle : mesh.triangles) {
            for (int edge = 0; edge < 3; ++edge) {
                const int a = groupOf[triangle.vertices[edge]];
                const int b = groupOf[triangle.vertices[(edge + 1) % 3]];
                // Edges inside one weld group are dropped. An edge shared by two triangles is
                // listed once for each, so it counts twice in the smoothing.
                if (a != b) {
                    use(a, b);
                    use(b, a);
                }
            }
        }
    };
    // Counts go one place ahead so that the running sum turns them into starts: 2, 3, 1 becomes 0,
    // 2, 5, 6. The second walk then fills each group's range through a moving copy of the starts.
    forEachEdge([&](int from, int) { ++neighbourStart[from + 1]; });
    for (qsizetype g = 0; g < groups.size(); ++g)
        neighbourStart[g + 1] += neighbourStart[g];
    QList<int> neighbours(neighbourStart.back());
    QList<int> next(neighbourStart.begin(), neighbourStart.end() - 1);
    forEachEdge([&](int from, int to) { neighbours[next[from]++] = to; });
    // A neighbour's share depends only on the fixed group positions: worked out once for all passes.
    QList<float> shares(neighbours.size());
    for (qsizetype g = 0; g < groups.size(); ++g)
        for (int n = neighbourStart[g]; n < neighbourStart[g + 1]; ++n)
            shares[n] = 1 / (groups[g].position.distanceToPoint(groups[neighbours[n]].position) + DistanceBias);
    // Read-only views: a non-const QList checks for sharing on every element access.
    const QList<int>& start = neighbourStart;
    const QList<int>& around = neighbours;
    const QList<float>& share = shares;
    QList<BoneWeights> previous(groups.size());
    for (int pass = 0; pass < SmoothingPasses; ++pass) {
        // Every group reads the weights of the previous pass, so the result does not depend on
        // group order.
        for (qsizetype g = 0; g < groups.size(); ++g)
            previous[g] = groups[g].weights;
        const QList<BoneWeights>& before = previous;
        for (qsizetype g = 0; g < groups.size(); ++g) {
            BoneWeights sum{};
            float sigma = 0;
            for (int n = start[g]; n < start[g + 1]; ++n) {
                const float s = share[n];
                const BoneWeights& theirs = before[around[n]];
                for (int k = 0; k < VcSkinBones; ++k)
                    sum[k] += s * theirs[k];
                sigma += s;
            }
            // A group without neighbours keeps its weights.
            if (sigma == 0)
                continue;
            BoneWeights& weights = groups[g].weights;
            // With 1.0 of its own and a neighbour average of 0.5, a bone gets 0.3 + 0.4 = 0.7.
            // Unlike the surface pull, this can give a group bones it did not have.
            for (int k = 0; k < VcSkinBones; ++k)
                weights[k] = NeighbourShare * sum[k] / sigma + OwnShare * before[g][k];
        }
    }

    QList<SkinVertex> out;
    out.reserve(mesh.positions.size());
    for (qsizetype f = 0; f < mesh.positions.size(); ++f) {
        const WeldGroup& group = groups[groupOf[f]];
        convertedPositions[f] = group.position;
        out.append(largestFour(group.weights));
    }
    return out;
}
