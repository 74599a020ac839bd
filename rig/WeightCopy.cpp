#include "rig/WeightCopy.h"

#include "renderware/ByteWriter.h"
#include "renderware/Require.h"

#include <algorithm>
#include <set>

namespace {

// Vertex pairs beyond this are refused: the search was sized for a brute-force scan.
constexpr qint64 MaxVertexPairs = 150000000;
constexpr std::uint8_t FullWeightsPerVertex = 4;
// Skin PLG layout around the bone-index array: per-vertex bytes and where the header's
// maximum-weights byte lies before the used-bone table.
constexpr qint64 IndexBytesPerVertex = 4;
constexpr qint64 WeightBytesPerVertex = 16;
constexpr qint64 MaxWeightsBeforeTable = 2;

} // namespace

QByteArray copyWeights(const Model& destination, const QByteArray& destinationBytes, const Model& donor,
                       const VertexSearch& search)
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
    for (qsizetype bone = 0; bone < boneCount; ++bone)
        require(destination.frames[destination.boneFrames[bone]].boneId == donor.frames[donor.boneFrames[bone]].boneId,
                QStringLiteral("Bone order differs"));
    const qint64 vertexCount = target.positions.size();
    require(vertexCount * qint64(source.positions.size()) < MaxVertexPairs,
            QStringLiteral("Meshes too dense for nearest-vertex transfer"));

    // The offsets come from the reader; a byte array that is not the one it read must not be
    // written outside its bounds.
    const qint64 indexOffset = target.skinIndexOffset;
    const qint64 tableOffset = indexOffset - target.usedBoneCount;
    require(indexOffset > 0
                && indexOffset + vertexCount * (IndexBytesPerVertex + WeightBytesPerVertex) <= destinationBytes.size()
                && (target.usedBoneCount == 0 || tableOffset >= MaxWeightsBeforeTable),
            InvalidAssetMessage);

    QByteArray out = destinationBytes;
    const QList<int> nearestOf = search(source.positions, target.positions);
    std::set<int> usedBones;
    for (qint64 i = 0; i < vertexCount; ++i) {
        const SkinVertex& nearest = source.skinVertices[nearestOf[i]];
        for (int slot = 0; slot < 4; ++slot) {
            out[indexOffset + IndexBytesPerVertex * i + slot] = char(nearest.bones[slot]);
            storeFloat(out, indexOffset + IndexBytesPerVertex * vertexCount + WeightBytesPerVertex * i + 4 * slot,
                       nearest.weights[slot]);
            if (nearest.weights[slot] != 0)
                usedBones.insert(nearest.bones[slot]);
        }
    }
    if (target.usedBoneCount != 0) {
        const std::size_t tableSize = std::size_t(target.usedBoneCount);
        require(tableSize >= usedBones.size(), QStringLiteral("Destination bone table too small"));
        for (int bone = 0; bone < boneCount && usedBones.size() < tableSize; ++bone)
            usedBones.insert(bone);
        require(usedBones.size() == tableSize, InvalidAssetMessage);
        qint64 at = tableOffset;
        for (int bone : usedBones)
            out[at++] = char(bone);
        out[tableOffset - MaxWeightsBeforeTable] = char(FullWeightsPerVertex);
    }
    return out;
}
