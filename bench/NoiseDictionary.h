#pragma once

#include "support/TxdFixtures.h"

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>

// A dictionary of textures DXT1 textures of side² with one level of noise each, the same
// bytes on every call: the large dictionary the memory benchmarks open.
inline QByteArray noiseDictionary(int textures, int side)
{
    QRandomGenerator random(5);
    QList<QByteArray> natives;
    for (int i = 0; i < textures; ++i) {
        NativeFields f;
        f.name = "tex" + QByteArray::number(i);
        f.rasterFormat = 0x0200;
        f.depth = 16;
        f.compressionOrFlags = 1; // DXT1
        f.width = f.height = std::uint16_t(side);
        QByteArray level(qsizetype(side) * side / 2, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32*>(level.data()), level.size() / 4);
        f.levels = {level};
        natives.append(textureNativeChunk(f));
    }
    return dictionaryChunk(natives);
}
