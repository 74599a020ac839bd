/*
 * Turns the body of a skin plugin into bone indices, weights and inverse bind matrices, and back
 * into bytes. The body has a fixed order: four header bytes, the used-bone list, every vertex's
 * indices, every vertex's weights, the matrices, then the tail. What vertices and matrices cannot
 * hold goes into SkinLayout, which appendSkinPlg needs to write the same bytes again. The two size
 * functions count this layout without writing it, so a change to the order or sizes has to reach
 * all four.
 */
#include "models/SkinPlg.h"

#include "renderware/ByteWriter.h"
#include "renderware/Require.h"

#include <cstring>

namespace {

constexpr float StoredBottomRow[4] = {0, 0, 0, 1};

// An empty used-bone list is the sole sign of the layout that puts a 32-bit marker before each
// matrix.
bool olderLayout(const SkinLayout& layout) { return layout.usedBones.isEmpty(); }

} // namespace

void readSkinPlg(ByteCursor& body, qsizetype vertexCount, QList<SkinVertex>& vertices,
                 QList<QMatrix4x4>& inverseBindMatrices, SkinLayout& layout)
{
    const int boneCount = body.readU8();
    const int usedBones = body.readU8();
    body.need(usedBones + 2);
    layout = SkinLayout();
    layout.maxWeights = body.readU8();
    layout.padding = body.readU8();
    layout.usedBones = body.take(usedBones);

    vertices = QList<SkinVertex>(vertexCount);
    inverseBindMatrices.clear();
    body.need(vertexCount * SkinIndexBytesPerVertex);
    for (SkinVertex& vertex : vertices)
        for (std::uint8_t& bone : vertex.bones)
            bone = body.readU8();
    const QString invalidWeights = QStringLiteral("Invalid skin weights");
    for (SkinVertex& vertex : vertices) {
        for (int slot = 0; slot < 4; ++slot) {
            const float weight = body.readFiniteFloat();
            // A bone index out of range is accepted when its weight is 0, since posedPositions
            // skips such a slot before it looks up the matrix.
            if (!(weight >= 0.0f && weight <= MaxSkinWeight) || (weight != 0.0f && vertex.bones[slot] >= boneCount))
                fail(invalidWeights);
            vertex.weights[slot] = weight;
        }
    }

    inverseBindMatrices.reserve(boneCount);
    layout.matrixFourths.reserve(boneCount);
    for (int bone = 0; bone < boneCount; ++bone) {
        if (olderLayout(layout))
            layout.markers.append(body.readU32());
        QMatrix4x4 matrix;
        std::array<float, 4> fourths{};
        for (int column = 0; column < 4; ++column) {
            for (int row = 0; row < 3; ++row)
                matrix(row, column) = body.readFiniteFloat();
            matrix(3, column) = StoredBottomRow[column];
            // The stored fourth float is kept aside, not finite-checked, while the matrix gets 0,
            // 0, 0, 1 and so stays affine for skinning.
            fourths[column] = body.readFloat();
        }
        inverseBindMatrices.append(matrix);
        layout.matrixFourths.append(fourths);
    }
    layout.tail = body.take(body.remaining());
}

void appendSkinPlg(QByteArray& out, const QList<SkinVertex>& vertices, const QList<QMatrix4x4>& inverseBindMatrices,
                   const SkinLayout& layout)
{
    // The count is a single byte, so at most 255 matrices can be written.
    out.append(char(inverseBindMatrices.size()));
    out.append(char(layout.usedBones.size()));
    out.append(char(layout.maxWeights));
    out.append(char(layout.padding));
    out.append(layout.usedBones);
    const qsizetype at = out.size();
    out.resize(at + vertices.size() * (SkinIndexBytesPerVertex + SkinWeightBytesPerVertex));
    // Taken after the resize, which may move the buffer; nothing may be appended to out while
    // these two pointers are in use.
    auto* indices = reinterpret_cast<unsigned char*>(out.data() + at);
    unsigned char* weights = indices + vertices.size() * SkinIndexBytesPerVertex;
    for (const SkinVertex& vertex : vertices) {
        std::memcpy(indices, vertex.bones.data(), SkinIndexBytesPerVertex);
        indices += SkinIndexBytesPerVertex;
        for (float weight : vertex.weights) {
            putFloat(weights, weight);
            weights += 4;
        }
    }
    for (qsizetype bone = 0; bone < inverseBindMatrices.size(); ++bone) {
        // A bone without a stored marker gets 0, so the size still agrees with skinPlgBytes.
        if (olderLayout(layout))
            appendU32(out, bone < layout.markers.size() ? layout.markers[bone] : 0);
        const QMatrix4x4& matrix = inverseBindMatrices[bone];
        for (int column = 0; column < 4; ++column) {
            for (int row = 0; row < 3; ++row)
                appendFloat(out, matrix(row, column));
            appendFloat(out, bone < layout.matrixFourths.size() ? layout.matrixFourths[bone][column]
                                                                : StoredBottomRow[column]);
        }
    }
    out.append(layout.tail);
}

std::int64_t skinMatricesOffset(qsizetype vertexCount, const SkinLayout& layout)
{
    // In the older layout this is where the first marker lies, ahead of the first matrix.
    return SkinHeaderBytes + layout.usedBones.size()
        + std::int64_t(vertexCount) * (SkinIndexBytesPerVertex + SkinWeightBytesPerVertex);
}

std::int64_t skinPlgBytes(qsizetype vertexCount, qsizetype boneCount, const SkinLayout& layout)
{
    const std::int64_t perMatrix = SkinMatrixBytes + (olderLayout(layout) ? SkinMarkerBytes : 0);
    return skinMatricesOffset(vertexCount, layout) + boneCount * perMatrix + layout.tail.size();
}
