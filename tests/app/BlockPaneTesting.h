#pragma once

#include "app/MainWindow.h"
#include "support/gui/TestWindow.h"
#include "support/ByteBuilder.h"
#include "support/IfpFixtures.h"
#include "support/ImgBuilder.h"
#include "support/U32At.h"
#include "support/RasterFixtures.h"
#include "support/TxdFixtures.h"

#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Natives and packages for the block pane's tests, with pixels worked out by hand.

// 2 × 1 A8R8G8B8 texture; stored B, G, R, A: 0xFF332211 then 0x80665544.
inline NativeFields argbFields(const QByteArray& name, std::uint32_t platform = 8)
{
    NativeFields f;
    f.platform = platform;
    f.name = name;
    f.width = 2;
    f.height = 1;
    f.depth = 32;
    f.rasterFormat = 0x0500;
    f.alphaOrFormat = platform == 8 ? 1 : 21;
    f.compressionOrFlags = platform == 8 ? 0 : 1;
    f.levels = {QByteArray("\x11\x22\x33\xff\x44\x55\x66\x80", 8)};
    return f;
}

inline QByteArray argbNative(const QByteArray& name, std::uint32_t platform = 8)
{
    return textureNativeChunk(argbFields(name, platform));
}

// One 4 × 4 DXT1 block, colour 0 red, colour 1 blue, four-colour mode. Row 0 holds indices
// 0, 1, 2, 3 (red, blue, 2/3 red + 1/3 blue, 1/3 red + 2/3 blue); the other rows index 0.
inline const quint32 Dxt1Row0[4] = {0xFFFF0000, 0xFF0000FF, 0xFFAA0055, 0xFF5500AA};

inline NativeFields dxt1Fields(const QByteArray& name, std::uint32_t platform)
{
    NativeFields f;
    f.platform = platform;
    f.name = name;
    f.width = 4;
    f.height = 4;
    f.depth = 16;
    f.rasterFormat = 0x0200;
    if (platform == 9) {
        f.alphaOrFormat = 0x31545844; // "DXT1"
        f.compressionOrFlags = 8;
    } else {
        f.alphaOrFormat = 0;
        f.compressionOrFlags = 1;
    }
    f.levels = {dxtColourBlock(rgb565(31, 0, 0), rgb565(0, 0, 31),
                               packColourIndices({0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))};
    return f;
}

inline QByteArray dxt1Native(const QByteArray& name, std::uint32_t platform)
{
    return textureNativeChunk(dxt1Fields(name, platform));
}

// A platform 9 cube map: listed, never decoded.
inline QByteArray cubeMapNative(const QByteArray& name)
{
    NativeFields f = argbFields(name, 9);
    f.compressionOrFlags = 0x03;
    return textureNativeChunk(f);
}

// An ANPK package with the given internal name and one clip of one key per name.
inline QByteArray anpkPackage(const QByteArray& internalName, const QList<QByteArray>& clips)
{
    QList<std::pair<QByteArray, QByteArray>> named;
    for (const QByteArray& clip : clips)
        named.append({clip, dganBody({AnpkObject{.keys = {AnpkKey{}}}})});
    return anpkFile(internalName, named);
}

// Byte of a block's native struct (offsets from the start of the struct body).
inline std::uint8_t structByte(const QByteArray& block, int offset)
{
    return std::uint8_t(block.at(24 + offset));
}

inline std::uint32_t structU32(const QByteArray& block, int offset)
{
    return u32At(block, 24 + offset);
}
