/*
 * Builds a glTF document piece by piece and serialises it as one binary container or as JSON text
 * for a separate buffer file. The accessor functions put their data at the end of the shared
 * binary buffer, tie them to a buffer view and return the index by which other JSON refers to
 * them. Those indices are positions in arrays that only grow here, so they stay valid. Both output
 * functions merge the arrays into the top-level JSON and leave the asset unchanged.
 */
#include "models/GltfAsset.h"

#include "renderware/ByteWriter.h"

#include <QJsonDocument>
#include <QUrl>

#include <algorithm>

namespace {

// The binary container's framing.
constexpr std::uint32_t GlbMagic = 0x46546C67;     // "glTF"
constexpr std::uint32_t GlbVersion = 2;
constexpr std::uint32_t GlbJsonChunk = 0x4E4F534A; // "JSON"
constexpr std::uint32_t GlbBinChunk = 0x004E4942;  // "BIN\0"
constexpr int GlbHeaderBytes = 12;
constexpr int GlbChunkHeaderBytes = 8;

void padTo4(QByteArray& bytes, char fill)
{
    while (bytes.size() % 4 != 0)
        bytes.append(fill);
}

// glTF refuses empty arrays and zero-length buffers: arrays exist once something is appended, and
// an asset without binary data has no buffer.
QJsonObject document(const GltfAsset& asset, const QJsonObject& buffer)
{
    QJsonObject json = asset.json;
    for (auto array = asset.arrays.cbegin(); array != asset.arrays.cend(); ++array)
        json.insert(array.key(), array.value());
    if (!asset.binary.isEmpty())
        json.insert(QStringLiteral("buffers"), QJsonArray{buffer});
    return json;
}

} // namespace

int addBufferView(GltfAsset& asset, const QByteArray& bytes, int target)
{
    // Padding goes in front of the new view, so byteLength covers the data alone: with 5 bytes in
    // the buffer, the view starts at 8.
    padTo4(asset.binary, '\0');
    QJsonObject view{{"buffer", 0}, {"byteOffset", int(asset.binary.size())}, {"byteLength", int(bytes.size())}};
    if (target != 0)
        view.insert(QStringLiteral("target"), target);
    asset.binary.append(bytes);
    return appendTo(asset, QStringLiteral("bufferViews"), view);
}

int openSharedView(GltfAsset& asset)
{
    return addBufferView(asset, QByteArray());
}

void closeSharedView(GltfAsset& asset, int view)
{
    QJsonArray& views = asset.arrays[QStringLiteral("bufferViews")];
    QJsonObject json = views[view].toObject();
    // The length is all that was appended since the view was opened, so a separate view added in
    // between would fall inside it. The object is a copy and has to be put back into the array.
    json.insert(QStringLiteral("byteLength"), int(asset.binary.size()) - json.value(QStringLiteral("byteOffset")).toInt());
    views[view] = json;
}

int addFloatAccessor(GltfAsset& asset, const QList<float>& values, int components, const QString& type,
                     int target, bool bounds, int sharedView)
{
    const int count = int(values.size() / components);
    const QByteArray bytes(reinterpret_cast<const char*>(values.constData()), values.size() * qsizetype(sizeof(float)));
    QJsonObject accessor{{"componentType", GltfCode::Float}, {"count", count}, {"type", type}};
    if (sharedView < 0) {
        accessor.insert(QStringLiteral("bufferView"), addBufferView(asset, bytes, target));
    } else {
        // Floats are 4 bytes and every buffer view starts on a 4-byte boundary: no padding.
        accessor.insert(QStringLiteral("bufferView"), sharedView);
        // Relative to the view's start, and taken before the data are appended: a view opened at
        // 100 with the buffer now at 148 gives 48.
        accessor.insert(QStringLiteral("byteOffset"),
                        int(asset.binary.size())
                            - asset.arrays[QStringLiteral("bufferViews")][sharedView].toObject().value(QStringLiteral("byteOffset")).toInt());
        asset.binary.append(bytes);
    }
    // The first element seeds both limits, so an empty list has to skip this.
    if (bounds && count > 0) {
        QJsonArray low, high;
        for (int c = 0; c < components; ++c) {
            float lo = values[c], hi = values[c];
            for (int i = 1; i < count; ++i) {
                lo = std::min(lo, values[i * components + c]);
                hi = std::max(hi, values[i * components + c]);
            }
            low.append(double(lo));
            high.append(double(hi));
        }
        accessor.insert(QStringLiteral("min"), low);
        accessor.insert(QStringLiteral("max"), high);
    }
    return appendTo(asset, QStringLiteral("accessors"), accessor);
}

int addIntegerAccessor(GltfAsset& asset, const QList<std::uint32_t>& values, int componentType, int components,
                       const QString& type, int target)
{
    QByteArray bytes;
    for (const std::uint32_t value : values) {
        // The casts keep the low bits only: 300 as UnsignedByte would be stored as 44, so the
        // caller has to pick a type wide enough.
        if (componentType == GltfCode::UnsignedByte)
            bytes.append(char(std::uint8_t(value)));
        else if (componentType == GltfCode::UnsignedShort)
            appendU16(bytes, std::uint16_t(value));
        else
            appendU32(bytes, value);
    }
    const QJsonObject accessor{{"bufferView", addBufferView(asset, bytes, target)},
                               {"componentType", componentType},
                               {"count", int(values.size() / components)},
                               {"type", type}};
    return appendTo(asset, QStringLiteral("accessors"), accessor);
}

int appendTo(GltfAsset& asset, const QString& key, const QJsonValue& item)
{
    // Looking up a new key creates its array, and the append fills it at once, so no empty array
    // is left behind.
    QJsonArray& array = asset.arrays[key];
    array.append(item);
    return int(array.size() - 1);
}

QByteArray glbBytes(const GltfAsset& asset)
{
    // The declared byteLength leaves out the final padding: 10 bytes of data are declared as 10
    // while the BIN chunk holds 12.
    QByteArray json =
        QJsonDocument(document(asset, QJsonObject{{"byteLength", int(asset.binary.size())}})).toJson(QJsonDocument::Compact);
    // Spaces are legal JSON whitespace, so the padded text still parses.
    padTo4(json, ' ');
    QByteArray bin = asset.binary;
    padTo4(bin, '\0');

    QByteArray out;
    appendU32(out, GlbMagic);
    appendU32(out, GlbVersion);
    // The length of the whole container: 100 bytes of JSON and 12 of data give 12 + 8 + 100 + 8 +
    // 12 = 140.
    appendU32(out, std::uint32_t(GlbHeaderBytes + GlbChunkHeaderBytes + json.size()
                                   + (bin.isEmpty() ? 0 : GlbChunkHeaderBytes + bin.size())));
    appendU32(out, std::uint32_t(json.size()));
    appendU32(out, GlbJsonChunk);
    out.append(json);
    if (!bin.isEmpty()) {
        appendU32(out, std::uint32_t(bin.size()));
        appendU32(out, GlbBinChunk);
        out.append(bin);
    }
    return out;
}

QByteArray gltfText(const GltfAsset& asset, const QString& binName)
{
    QJsonObject buffer{{"byteLength", int(asset.binary.size())}};
    // The uri member needs percent encoding: a space in the name becomes %20.
    if (!asset.binary.isEmpty())
        buffer.insert(QStringLiteral("uri"), QString::fromLatin1(QUrl::toPercentEncoding(binName)));
    return QJsonDocument(document(asset, buffer)).toJson(QJsonDocument::Indented);
}
