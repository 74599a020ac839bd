#pragma once

#include "support/TxdFixtures.h"

#include <QList>
#include <QString>

// Textures whose facts (format, size, mip levels, alpha, platform) are known from how they are
// built, for the window's texture page and kelvane's txd list to be held to the same words.
struct TextureFactCase {
    QByteArray name;
    QByteArray native;
    int width = 0, height = 0;
    QString format, levels, alpha, platform;
};

inline QList<TextureFactCase> textureFactCases()
{
    // 4 × 4 DXT1 with its 2 × 2 and 1 × 1 levels, one 8-byte block each, no alpha flag.
    NativeFields dxt;
    dxt.platform = 9;
    dxt.name = "opaque_dxt1";
    dxt.width = 4;
    dxt.height = 4;
    dxt.depth = 16;
    dxt.rasterFormat = 0x8200;     // 565 with mip levels
    dxt.alphaOrFormat = 0x31545844; // "DXT1"
    dxt.compressionOrFlags = 8;     // compressed
    dxt.levels = {QByteArray(8, '\x11'), QByteArray(8, '\x22'), QByteArray(8, '\x33')};

    // 2 × 1 A8R8G8B8 with the alpha flag.
    NativeFields argb;
    argb.name = "argb";
    argb.width = 2;
    argb.height = 1;
    argb.rasterFormat = 0x0500;
    argb.alphaOrFormat = 1;
    argb.levels = {QByteArray("\x11\x22\x33\xff\x44\x55\x66\x80", 8)};

    // 2 × 2 with a 256-colour palette of R8G8B8 entries, no alpha flag.
    NativeFields palette;
    palette.name = "pal8";
    palette.width = 2;
    palette.height = 2;
    palette.depth = 8;
    palette.rasterFormat = 0x2600;
    palette.palette = QByteArray(256 * 4, '\x40');
    palette.levels = {QByteArray("\x00\x01\x02\x03", 4)};

    return {{dxt.name, textureNativeChunk(dxt), 4, 4, "DXT1", "3 levels", "opaque", "D3D9"},
            {argb.name, textureNativeChunk(argb), 2, 1, "8888", "1 level", "alpha", "D3D8"},
            {palette.name, textureNativeChunk(palette), 2, 2, "PAL8", "1 level", "opaque", "D3D8"}};
}

inline QByteArray textureFactDictionary()
{
    QList<QByteArray> natives;
    for (const TextureFactCase& c : textureFactCases())
        natives.append(c.native);
    return dictionaryChunk(natives);
}
