#include "models/Model.h"

#include "renderware/ChunkFraming.h"
#include "renderware/Require.h"

#include <QHash>

#include <map>

namespace {

// HAnim PLG: version, node id, node count, then (with nodes) flags and key frame size.
constexpr std::int64_t HAnimTableHeaderBytes = 8;
constexpr std::int64_t HAnimVersionBytes = 4;
constexpr std::int64_t FrameFlagsBytes = 4;
constexpr std::int64_t NodeFlagsBytes = 4;

void readFrameExtension(const QByteArray& body, std::uint32_t frameCount, Frame& frame,
                        std::map<std::int32_t, std::int32_t>& nodeTable)
{
    ByteCursor plugins(body);
    while (!plugins.atEnd()) {
        const Chunk plugin = readChunk(plugins);
        if (plugin.header.type == chunkType(ChunkId::NodeName)) {
            const qsizetype nul = plugin.body.indexOf('\0');
            frame.name = QString::fromLatin1(nul < 0 ? plugin.body : plugin.body.left(nul));
        } else if (plugin.header.type == chunkType(ChunkId::HAnimPlg)) {
            ByteCursor hanim(plugin.body);
            hanim.skip(HAnimVersionBytes);
            frame.boneId = hanim.readI32();
            const std::uint32_t nodeCount = hanim.readU32();
            require(nodeCount <= frameCount, InvalidAssetMessage);
            if (nodeCount == 0)
                continue;
            hanim.skip(HAnimTableHeaderBytes);
            for (std::uint32_t k = 0; k < nodeCount; ++k) {
                const std::int32_t id = hanim.readI32();
                const std::int32_t index = hanim.readI32();
                hanim.skip(NodeFlagsBytes);
                nodeTable[index] = id;
            }
        }
    }
}

// Node indices must be exactly 0 to n - 1; each resolves to the first frame carrying its id.
QList<std::int32_t> resolveBones(const std::map<std::int32_t, std::int32_t>& nodeTable, const QList<Frame>& frames)
{
    QHash<std::int32_t, std::int32_t> firstFrameWithId;
    for (qsizetype i = frames.size() - 1; i >= 0; --i)
        firstFrameWithId.insert(frames[i].boneId, std::int32_t(i));
    QList<std::int32_t> boneFrames;
    const std::int32_t nodes = std::int32_t(nodeTable.size());
    for (std::int32_t j = 0; j < nodes; ++j) {
        const auto entry = nodeTable.find(j);
        require(entry != nodeTable.end(), InvalidAssetMessage);
        const auto frame = firstFrameWithId.constFind(entry->second);
        require(frame != firstFrameWithId.cend(), QStringLiteral("Missing HAnim bone"));
        boneFrames.append(*frame);
    }
    return boneFrames;
}

} // namespace

QMatrix4x4 readFrameMatrix(ByteCursor& cursor)
{
    QMatrix4x4 matrix;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 3; ++row)
            matrix(row, column) = cursor.readFiniteFloat();
        matrix(3, column) = column == 3 ? 1.0f : 0.0f;
    }
    return matrix;
}

Model readModel(const QByteArray& bytes)
{
    ByteCursor file(bytes);
    if (file.remaining() >= 4 && file.peekU32() == chunkType(ChunkId::UvAnimationDictionary))
        file.skip(enterChunk(file, ChunkId::UvAnimationDictionary));
    const std::int64_t clumpOffset = file.position;

    ByteCursor clump(expectChunk(file, ChunkId::Clump));
    const std::uint32_t atomicCount = ByteCursor(expectChunk(clump, ChunkId::Struct)).readU32();

    Model model;
    ByteCursor frameList(expectChunk(clump, ChunkId::FrameList));
    ByteCursor records(expectChunk(frameList, ChunkId::Struct));
    const std::uint32_t frameCount = records.readU32();
    require(frameCount >= 1 && frameCount <= MaxModelFrames, InvalidAssetMessage);
    std::map<std::int32_t, std::int32_t> nodeTable;
    for (std::uint32_t i = 0; i < frameCount; ++i) {
        Frame frame;
        frame.matrix = readFrameMatrix(records);
        frame.parent = records.readI32();
        require(frame.parent >= -1 && frame.parent < std::int64_t(i), InvalidAssetMessage);
        records.skip(FrameFlagsBytes);
        readFrameExtension(expectChunk(frameList, ChunkId::Extension), frameCount, frame, nodeTable);
        model.frames.append(frame);
    }
    model.boneFrames = resolveBones(nodeTable, model.frames);

    const std::int64_t geometryListAt = clump.position;
    ByteCursor geometryList(expectChunk(clump, ChunkId::GeometryList));
    const std::uint32_t geometryCount = ByteCursor(expectChunk(geometryList, ChunkId::Struct)).readU32();
    require(geometryCount <= MaxModelGeometries, InvalidAssetMessage);
    for (std::uint32_t g = 0; g < geometryCount; ++g) {
        // Clump, list and geometry headers lie between the clump's start and this body.
        const std::int64_t bodyOffset = clumpOffset + 3 * ChunkHeaderBytes + geometryListAt + geometryList.position;
        ByteCursor body(expectChunk(geometryList, ChunkId::Geometry));
        Geometry geometry = readGeometry(body, std::int32_t(bodyOffset));
        require(geometry.inverseBindMatrices.size() <= model.boneFrames.size(),
                QStringLiteral("Skin has no matching HAnim hierarchy"));
        model.geometries.append(std::move(geometry));
    }

    for (std::uint32_t a = 0; a < atomicCount; ++a) {
        ByteCursor atomic(expectChunk(clump, ChunkId::Atomic));
        ByteCursor fields(expectChunk(atomic, ChunkId::Struct));
        const std::uint32_t frameIndex = fields.readU32();
        const std::uint32_t geometryIndex = fields.readU32();
        require(frameIndex < frameCount && geometryIndex < geometryCount, InvalidAssetMessage);
        model.geometries[geometryIndex].frameIndex = std::int32_t(frameIndex);
    }
    return model;
}
