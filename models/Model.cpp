/*
 * Reads a RenderWare clump into a Model and writes it back. readModel steps over a leading UV
 * animation dictionary and hands the cursor to readClump, which fills one Model in stored order:
 * frames, geometries, atomics, lights, cameras, extension. The checks depend on that order, since
 * geometries are tested against the bones found in the frames, and atomics against both frames and
 * geometries. The append functions follow the same order and write the kept stamps and tails
 * again, so a change to one side needs its counterpart on the other.
 */
#include "models/Model.h"

#include "renderware/ByteWriter.h"
#include "renderware/ChunkFraming.h"
#include "renderware/Require.h"

#include <QHash>

#include <map>

namespace {

// HAnim PLG: version, node id, node count, then (with nodes) flags and key frame size.
constexpr std::int64_t HAnimTableHeaderBytes = 8;
constexpr std::int64_t HAnimVersionBytes = 4;
constexpr std::int64_t NodeFlagsBytes = 4;
// Clump Struct of later versions: atomic, light and camera counts.
constexpr std::int64_t LightCountOffset = 0;
// Both offsets count from the start of Model::structTail, which begins after the atomic count, so
// the camera count lies at byte 8 of the Struct itself.
constexpr std::int64_t CameraCountOffset = 4;
constexpr std::int64_t FrameIndexBytes = 4;

// Sets the frame's name and boneId from its plugins and adds a node table, if there is one, to
// nodeTable as index to id. The map is shared by all frames of the clump, and a repeated index
// keeps the id read last.
void readFramePlugins(std::uint32_t frameCount, Frame& frame, std::map<std::int32_t, std::int32_t>& nodeTable)
{
    for (const Chunk& plugin : frame.extension.plugins) {
        if (plugin.header.type == chunkType(ChunkId::NodeName)) {
            frame.name = stringChunkText(plugin.body);
        } else if (plugin.header.type == chunkType(ChunkId::HAnimPlg)) {
            ByteCursor hanim(plugin.body);
            hanim.skip(HAnimVersionBytes);
            frame.boneId = hanim.readI32();
            const std::uint32_t nodeCount = hanim.readU32();
            require(nodeCount <= frameCount, InvalidAssetMessage);
            // Without nodes the plugin gives just the frame's own id, and the table header skipped
            // below is not expected.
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
    // Runs backwards because insert replaces an existing value: if frames 3 and 7 share an id, 7
    // goes in first and 3 then takes its place.
    for (qsizetype i = frames.size() - 1; i >= 0; --i)
        firstFrameWithId.insert(frames[i].boneId, std::int32_t(i));
    QList<std::int32_t> boneFrames;
    const std::int32_t nodes = std::int32_t(nodeTable.size());
    // Gaps need no separate test: indices 0 and 2 make a table of two, j = 1 is not found and the
    // read fails. With no nodes the result is empty.
    for (std::int32_t j = 0; j < nodes; ++j) {
        const auto entry = nodeTable.find(j);
        require(entry != nodeTable.end(), InvalidAssetMessage);
        const auto frame = firstFrameWithId.constFind(entry->second);
        require(frame != firstFrameWithId.cend(), QStringLiteral("Missing HAnim bone"));
        boneFrames.append(*frame);
    }
    return boneFrames;
}

void readFrames(ByteCursor& clump, Model& model)
{
    ByteCursor frameList = chunkInPlace(clump, ChunkId::FrameList, model.frameListStamp);
    ByteCursor records = chunkInPlace(frameList, ChunkId::Struct, model.frameListStructStamp);
    const std::uint32_t frameCount = records.readU32();
    require(frameCount >= 1 && frameCount <= MaxModelFrames, InvalidAssetMessage);
    std::map<std::int32_t, std::int32_t> nodeTable;
    for (std::uint32_t i = 0; i < frameCount; ++i) {
        Frame frame;
        frame.matrix = readFrameMatrix(records);
        frame.parent = records.readI32();
        // Parents precede their children, so frame 0 must have -1. The cast to a signed 64-bit
        // value matters: against the unsigned i, a parent of -1 would compare as 4294967295 and be
        // refused.
        require(frame.parent >= -1 && frame.parent < std::int64_t(i), InvalidAssetMessage);
        frame.matrixFlags = records.readU32();
        frame.extension = readExtension(frameList);
        readFramePlugins(frameCount, frame, nodeTable);
        model.frames.append(frame);
    }
    model.frameListStructTail = records.take(records.remaining());
    model.frameListTail = frameList.take(frameList.remaining());
    // Has to wait until the loop is done, because a node table can name ids of frames that come
    // after the one holding it.
    model.boneFrames = resolveBones(nodeTable, model.frames);
}

void readGeometries(ByteCursor& clump, Model& model)
{
    ByteCursor geometryList = chunkInPlace(clump, ChunkId::GeometryList, model.geometryListStamp);
    ByteCursor counts = chunkInPlace(geometryList, ChunkId::Struct, model.geometryListStructStamp);
    const std::uint32_t geometryCount = counts.readU32();
    require(geometryCount <= MaxModelGeometries, InvalidAssetMessage);
    model.geometryListStructTail = counts.take(counts.remaining());
    for (std::uint32_t g = 0; g < geometryCount; ++g) {
        std::uint32_t stamp = 0;
        ByteCursor body = chunkInPlace(geometryList, ChunkId::Geometry, stamp);
        Geometry geometry = readGeometry(body);
        geometry.stamp = stamp;
        // A skin may have fewer matrices than the hierarchy has bones, but not more: 30 matrices
        // with 29 bones are refused. This relies on boneFrames, which readFrames has filled.
        require(geometry.inverseBindMatrices.size() <= model.boneFrames.size(),
                QStringLiteral("Skin has no matching HAnim hierarchy"));
        model.geometries.append(std::move(geometry));
    }
    model.geometryListTail = geometryList.take(geometryList.remaining());
}

void readAtomics(ByteCursor& clump, std::uint32_t atomicCount, Model& model)
{
    for (std::uint32_t a = 0; a < atomicCount; ++a) {
        Atomic atomic;
        ByteCursor body = chunkInPlace(clump, ChunkId::Atomic, atomic.stamp);
        ByteCursor fields = chunkInPlace(body, ChunkId::Struct, atomic.structStamp);
        const std::uint32_t frameIndex = fields.readU32();
        atomic.geometryIndex = fields.readU32();
        // The frame index is compared unsigned, so a stored -1 counts as 4294967295 and is refused
        // before the cast to a signed index.
        require(frameIndex < std::uint32_t(model.frames.size()) && atomic.geometryIndex < model.geometries.size(),
                InvalidAssetMessage);
        atomic.frameIndex = std::int32_t(frameIndex);
        if (fields.remaining() >= 4)
            atomic.flags = fields.readU32();
        atomic.structTail = fields.take(fields.remaining());
        atomic.extension = readOptionalExtension(body);
        atomic.tail = body.take(body.remaining());
        // Where several atomics use one geometry, it keeps the frame of the last one.
        model.geometries[atomic.geometryIndex].frameIndex = atomic.frameIndex;
        model.atomics.append(std::move(atomic));
    }
}

// Lights and cameras come as pairs of a Struct holding the frame index and the object's chunk,
// as many as the clump Struct counts. Reading stops at the first that is not such a pair.
void readFramedObjects(ByteCursor& clump, ChunkId type, std::int64_t countOffset, Model& model,
                       QList<FramedObject>& objects)
{
    // A short clump Struct may lack the count: with a structTail of 4 bytes lights are read but
    // cameras are not, since 4 + 4 exceeds 4.
    if (model.structTail.size() < countOffset + 4)
        return;
    const std::uint32_t count =
        loadU32(reinterpret_cast<const unsigned char*>(model.structTail.constData() + countOffset));
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::int64_t start = clump.position;
        try {
            FramedObject object;
            ByteCursor index = chunkInPlace(clump, ChunkId::Struct, object.indexStamp);
            require(index.remaining() == FrameIndexBytes, InvalidAssetMessage);
            object.frameIndex = index.readI32();
            require(clump.remaining() >= 4 && clump.peekU32() == chunkType(type), InvalidAssetMessage);
            object.object = readChunk(clump);
            // Added only once both halves are read, so a failure leaves no half pair in the list.
            objects.append(std::move(object));
        } catch (const std::runtime_error&) {
            // Going back to the start of the pair leaves its bytes to the next steps of readClump:
            // after a failed second light, the search for cameras begins at that light's Struct,
            // and bytes still unread at the end go to model.tail.
            clump.position = start;
            return;
        }
    }
}

void appendFramedObjects(QByteArray& out, const QList<FramedObject>& objects)
{
    // The Struct holds the index alone, as readFramedObjects accepts exactly four bytes there.
    for (const FramedObject& object : objects) {
        const qsizetype index = beginChunk(out, chunkType(ChunkId::Struct), object.indexStamp);
        appendU32(out, std::uint32_t(object.frameIndex));
        endChunk(out, index);
        appendChunk(out, object.object);
    }
}

void appendFrames(QByteArray& out, const Model& model)
{
    const qsizetype list = beginChunk(out, chunkType(ChunkId::FrameList), model.frameListStamp);
    const qsizetype records = beginChunk(out, chunkType(ChunkId::Struct), model.frameListStructStamp);
    appendU32(out, std::uint32_t(model.frames.size()));
    for (const Frame& frame : model.frames) {
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 3; ++row)
                appendFloat(out, frame.matrix(row, column));
        appendU32(out, std::uint32_t(frame.parent));
        appendU32(out, frame.matrixFlags);
    }
    out.append(model.frameListStructTail);
    endChunk(out, records);
    for (const Frame& frame : model.frames)
        appendExtension(out, frame.extension);
    out.append(model.frameListTail);
    endChunk(out, list);
}

void appendGeometries(QByteArray& out, const Model& model)
{
    const qsizetype list = beginChunk(out, chunkType(ChunkId::GeometryList), model.geometryListStamp);
    const qsizetype counts = beginChunk(out, chunkType(ChunkId::Struct), model.geometryListStructStamp);
    appendU32(out, std::uint32_t(model.geometries.size()));
    out.append(model.geometryListStructTail);
    endChunk(out, counts);
    for (const Geometry& geometry : model.geometries)
        appendGeometry(out, geometry);
    out.append(model.geometryListTail);
    endChunk(out, list);
}

void appendAtomic(QByteArray& out, const Atomic& atomic)
{
    const qsizetype header = beginChunk(out, chunkType(ChunkId::Atomic), atomic.stamp);
    const qsizetype fields = beginChunk(out, chunkType(ChunkId::Struct), atomic.structStamp);
    appendU32(out, std::uint32_t(atomic.frameIndex));
    appendU32(out, atomic.geometryIndex);
    // Written only when present: a 0 in place of missing flags would lengthen the Struct and shift
    // structTail by four bytes.
    if (atomic.flags)
        appendU32(out, *atomic.flags);
    out.append(atomic.structTail);
    endChunk(out, fields);
    appendExtension(out, atomic.extension);
    out.append(atomic.tail);
    endChunk(out, header);
}

} // namespace

QMatrix4x4 readFrameMatrix(ByteCursor& cursor)
{
    QMatrix4x4 matrix;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 3; ++row)
            matrix(row, column) = cursor.readFiniteFloat();
        // Three rows are stored per column, and the constant bottom row 0, 0, 0, 1 is filled in
        // here. The translation is the last column, so its x is the tenth float read.
        matrix(3, column) = column == 3 ? 1.0f : 0.0f;
    }
    return matrix;
}

Model readClump(ByteCursor& cursor)
{
    Model model;
    ByteCursor clump = chunkInPlace(cursor, ChunkId::Clump, model.stamp);
    ByteCursor counts = chunkInPlace(clump, ChunkId::Struct, model.structStamp);
    const std::uint32_t atomicCount = counts.readU32();
    // Must be kept before the lights and cameras are read, because readFramedObjects takes their
    // counts from it.
    model.structTail = counts.take(counts.remaining());

    readFrames(clump, model);
    readGeometries(clump, model);
    readAtomics(clump, atomicCount, model);
    readFramedObjects(clump, ChunkId::Light, LightCountOffset, model, model.lights);
    readFramedObjects(clump, ChunkId::Camera, CameraCountOffset, model, model.cameras);
    model.extension = readOptionalExtension(clump);
    model.tail = clump.take(clump.remaining());
    return model;
}

Model readModel(const QByteArray& bytes)
{
    ByteCursor file(bytes);
    if (file.remaining() >= 4 && file.peekU32() == chunkType(ChunkId::UvAnimationDictionary))
        file.skip(enterChunk(file, ChunkId::UvAnimationDictionary));
    return readClump(file);
}

void appendClump(QByteArray& out, const Model& model)
{
    const qsizetype clump = beginChunk(out, chunkType(ChunkId::Clump), model.stamp);
    const qsizetype counts = beginChunk(out, chunkType(ChunkId::Struct), model.structStamp);
    // The atomic count follows the list, while the light and camera counts go out as structTail
    // holds them, so code that changes those lists must update these bytes as well.
    appendU32(out, std::uint32_t(model.atomics.size()));
    out.append(model.structTail);
    endChunk(out, counts);
    appendFrames(out, model);
    appendGeometries(out, model);
    for (const Atomic& atomic : model.atomics)
        appendAtomic(out, atomic);
    appendFramedObjects(out, model.lights);
    appendFramedObjects(out, model.cameras);
    appendExtension(out, model.extension);
    out.append(model.tail);
    endChunk(out, clump);
}

// The output starts with the Clump chunk: a UV animation dictionary skipped by readModel is not
// part of the Model.
QByteArray writeModel(const Model& model)
{
    QByteArray out;
    appendClump(out, model);
    return out;
}
