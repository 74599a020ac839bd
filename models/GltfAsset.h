#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>

// The glTF numbers this exporter writes: accessor component types and buffer view targets.
namespace GltfCode {
inline constexpr int UnsignedByte = 5121;
inline constexpr int UnsignedShort = 5123;
inline constexpr int UnsignedInt = 5125;
inline constexpr int Float = 5126;
inline constexpr int ArrayBuffer = 34962;
inline constexpr int ElementArrayBuffer = 34963;
// Sampler filters and wrap modes.
inline constexpr int Nearest = 9728;
inline constexpr int Linear = 9729;
inline constexpr int NearestMipmapNearest = 9984;
inline constexpr int LinearMipmapNearest = 9985;
inline constexpr int NearestMipmapLinear = 9986;
inline constexpr int LinearMipmapLinear = 9987;
inline constexpr int Repeat = 10497;
inline constexpr int MirroredRepeat = 33648;
inline constexpr int ClampToEdge = 33071;
} // namespace GltfCode

// A glTF document being built: its JSON and the one binary buffer its accessors and embedded
// images read. The top-level arrays are kept apart until the end, so appending to one never
// copies it. Every buffer view starts on a 4-byte boundary, as vertex attributes and matrices
// need.
struct GltfAsset {
    QJsonObject json;                // the top-level members other than the arrays
    QMap<QString, QJsonArray> arrays; // "accessors", "bufferViews", "meshes", ... ("buffers" is added at the end)
    QByteArray binary;
};

// Appends bytes as a buffer view (target 0: none) and returns its index.
int addBufferView(GltfAsset& asset, const QByteArray& bytes, int target = 0);

// Float accessor over count elements of components floats each; type is "SCALAR", "VEC2",
// "VEC3", "VEC4" or "MAT4". With bounds, min and max are written as the data hold them. The
// data get a buffer view of their own with target, or go at the end of the open shared view.
int addFloatAccessor(GltfAsset& asset, const QList<float>& values, int components, const QString& type,
                     int target, bool bounds, int sharedView = -1);

// One buffer view for many small accessors (animation keys): opened at the end of the buffer,
// filled by the accessors given its index, closed once the last one is in.
int openSharedView(GltfAsset& asset);
void closeSharedView(GltfAsset& asset, int view);

// Unsigned integer accessor of the given component type (UnsignedByte, UnsignedShort,
// UnsignedInt) over values that fit it.
int addIntegerAccessor(GltfAsset& asset, const QList<std::uint32_t>& values, int componentType, int components,
                       const QString& type, int target);

// Appends item to the top-level array key and returns its index there.
int appendTo(GltfAsset& asset, const QString& key, const QJsonValue& item);

// The binary container: a JSON chunk and a BIN chunk holding the buffer.
QByteArray glbBytes(const GltfAsset& asset);

// The JSON text of a .gltf whose buffer is the file binName beside it.
QByteArray gltfText(const GltfAsset& asset, const QString& binName);
