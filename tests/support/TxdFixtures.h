#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>

// TXD files byte by byte: the Texture Dictionary chunk and the D3D8/D3D9 texture native.
struct NativeFields {
    std::uint32_t platform = 8;
    std::uint32_t filterAddressing = 0x1102;
    QByteArray name = "tex";
    QByteArray maskName;
    std::uint32_t rasterFormat = 0x0500;
    std::uint32_t alphaOrFormat = 0;
    std::uint16_t width = 1;
    std::uint16_t height = 1;
    std::uint8_t depth = 32;
    std::uint8_t rasterType = 4;
    std::uint8_t compressionOrFlags = 0;
    QByteArray palette;               // raw palette bytes, written as given
    QList<QByteArray> levels = {QByteArray(4, '\x7f')}; // pixel data per level; count = size
    int levelCountOverride = -1;      // write another level count than levels.size()
    QByteArray extension;             // body of the native's Extension chunk
    std::uint32_t stamp = 0x1003FFFF;
};

QByteArray nativeStructBody(const NativeFields& f);
QByteArray textureNativeChunk(const NativeFields& f);
QByteArray dictionaryChunk(const QList<QByteArray>& natives, std::uint16_t deviceId = 0,
                           std::uint32_t stamp = 0x1003FFFF, const QByteArray& extensionBody = {});
