/*
 * Gives a mesh the skin weights of another mesh that shares its bones, vertex by vertex from the
 * nearest donor vertex. copyWeights checks that the skins are compatible, runs the search it was
 * given, copies the weights and then refits the used-bone table to them. copyWeightsInFile wraps
 * this for a whole file, changing its first clump and writing the file again.
 */
#include "rig/WeightCopy.h"

#include "models/ModelFile.h"
#include "renderware/Require.h"

#include <algorithm>
#include <set>

namespace {

// Vertex pairs beyond this are refused: the search was sized for a brute-force scan.
constexpr qint64 MaxVertexPairs = 150000000;
constexpr std::uint8_t FullWeightsPerVertex = 4;

} // namespace

Model copyWeights(const Model& destination, const Model& donor, const VertexSearch& search)
{
    require(destination.geometries.size() == 1 && donor.geometries.size() == 1,
            QStringLiteral("Transfer needs two single-mesh peds"));
    const Geometry& target = destination.geometries[0];
    const Geometry& source = donor.geometries[0];
    const qsizetype boneCount = target.inverseBindMatrices.size();
    require(!target.skinVertices.isEmpty() && !source.skinVertices.isEmpty()
                && boneCount == source.inverseBindMatrices.size(),
            QStringLiteral("Cannot copy weights between these skins (%1 and %2 bones). For SA to VC, open the SA "
                           "model first and choose a 24-bone VC PC donor.")
                .arg(boneCount)
                .arg(source.inverseBindMatrices.size()));
    // Bone indices are copied unchanged, so index n must mean the same bone in both skins.
    for (qsizetype bone = 0; bone < boneCount; ++bone)
        require(destination.frames[destination.boneFrames[bone]].boneId == donor.frames[donor.boneFrames[bone]].boneId,
                QStringLiteral("Bone order differs"));
    const qint64 vertexCount = target.positions.size();
    // The product is taken in 64 bits so it cannot wrap. Two meshes of 12000 vertices make 144
    // million pairs and pass; two of 12500 make 156.25 million and do not.
    require(vertexCount * qint64(source.positions.size()) < MaxVertexPairs,
            QStringLiteral("Meshes too dense for nearest-vertex transfer"));

    Model out = destination;
    Geometry& weighted = out.geometries[0];
    const QList<int> nearestOf = search(source.positions, target.positions);
    std::set<int> usedBones;
    for (qint64 i = 0; i < vertexCount; ++i) {
        // nearestOf holds one donor index per destination vertex, in the same order.
        const SkinVertex& nearest = source.skinVertices[nearestOf[i]];
        weighted.skinVertices[i] = nearest;
        for (int slot = 0; slot < 4; ++slot)
            if (nearest.weights[slot] != 0)
                usedBones.insert(nearest.bones[slot]);
    }
    // The table keeps its length, so the skin's size does not change. Spare places are filled with
    // the lowest unused bones: a table of 5 with bones 2 and 7 in use becomes 0, 1, 2, 3, 7.
    QByteArray& table = weighted.skin.usedBones;
    if (!table.isEmpty()) {
        const std::size_t tableSize = std::size_t(table.size());
        require(tableSize >= usedBones.size(), QStringLiteral("Destination bone table too small"));
        for (int bone = 0; bone < boneCount && usedBones.size() < tableSize; ++bone)
            usedBones.insert(bone);
        // Fails when the table has more places than there are bones to fill them.
        require(usedBones.size() == tableSize, InvalidAssetMessage);
        qsizetype at = 0;
        for (int bone : usedBones)
            table[at++] = char(bone);
        weighted.skin.maxWeights = FullWeightsPerVertex;
    }
    return out;
}

QByteArray copyWeightsInFile(const QByteArray& destinationBytes, const Model& donor, const VertexSearch& search)
{
    ModelFile file = readModelFile(destinationBytes);
    // Only the first clump is replaced, so the file must hold at least one.
    file.clumps[0] = copyWeights(file.clumps[0], donor, search);
    return writeModelFile(file);
}
