#pragma once

#include "models/Extension.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// A colour as RenderWare stores it: red, green, blue, alpha bytes.
struct Rgba {
    std::uint8_t red = 255, green = 255, blue = 255, alpha = 255;
};

// Ambient, specular and diffuse factors: of a material, or of a geometry in older versions.
struct SurfaceProperties {
    float ambient = 1, specular = 1, diffuse = 1;
};

// Texture filter and addressing word: filter mode in the low byte, U and V addressing in the
// next two nibbles, the mip-level flag above.
inline constexpr std::uint32_t TextureFilterMask = 0xFF;
inline constexpr int TextureAddressUShift = 8;
inline constexpr int TextureAddressVShift = 12;
inline constexpr std::uint32_t TextureAddressMask = 0xF;

struct Texture {
    std::uint32_t stamp = 0, structStamp = 0;
    std::uint32_t filterAddressing = 0;
    QByteArray structTail; // Struct bytes after the filter word
    QString name, mask;    // Latin-1, cut at the first NUL
    // The String bodies as read: written again while they still spell name and mask, so odd
    // padding survives; a renamed texture gets a plain NUL-padded body.
    std::uint32_t nameStamp = 0, maskStamp = 0;
    QByteArray nameSpelling, maskSpelling;
    std::optional<Extension> extension;
    QByteArray tail; // body bytes after the extension

    std::uint32_t filter() const { return filterAddressing & TextureFilterMask; }
    std::uint32_t addressU() const { return (filterAddressing >> TextureAddressUShift) & TextureAddressMask; }
    std::uint32_t addressV() const { return (filterAddressing >> TextureAddressVShift) & TextureAddressMask; }
};

struct Material {
    std::uint32_t stamp = 0, structStamp = 0;
    std::uint32_t flags = 0;
    Rgba colour;
    std::uint32_t unused = 0;
    std::uint32_t textured = 0; // as stored: non-zero when a Texture follows
    std::optional<SurfaceProperties> surface; // absent in the shortest Struct
    QByteArray structTail;
    std::optional<Texture> texture;
    std::optional<Extension> extension;
    QByteArray tail;
};

// A Material List: one entry per slot; a slot whose stored index is not negative reuses that
// earlier material, so its Material is a copy of it and has no chunk of its own.
struct MaterialList {
    std::uint32_t stamp = 0, structStamp = 0;
    QList<std::int32_t> instanceOf; // per slot as stored: -1 for a material of its own
    QList<Material> materials;
    QByteArray structTail, tail;
};

// Reads the Material List chunk at the cursor; throws when it does not follow the layout.
MaterialList readMaterialList(ByteCursor& body);
void appendMaterialList(QByteArray& out, const MaterialList& list);

// A String chunk's body as text: Latin-1 up to the first NUL.
QString stringChunkText(const QByteArray& body);
