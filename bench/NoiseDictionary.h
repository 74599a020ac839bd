#pragma once

#include "support/TxdFixtures.h"

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>

#include <cstdlib>
#include <optional>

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

// What a large-dictionary bench measures, from its arguments [TEXTURES [SIDE [ROUNDS]]].
struct NoiseRun {
    int textures = 60;
    int side = 4096;
    int rounds = 3;
};

// The run the arguments ask for; none when a value is out of range (a DXT1 side is a multiple
// of 4, and at most 4096 here).
inline std::optional<NoiseRun> noiseRun(int argc, char** argv)
{
    NoiseRun run;
    if (argc > 1)
        run.textures = std::atoi(argv[1]);
    if (argc > 2)
        run.side = std::atoi(argv[2]);
    if (argc > 3)
        run.rounds = std::atoi(argv[3]);
    if (run.textures < 1 || run.side < 4 || run.side > 4096 || run.side % 4 || run.rounds < 1)
        return std::nullopt;
    return run;
}
