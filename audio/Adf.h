#pragma once

#include <QByteArray>

// The byte the game's ADF radio files are XORed with: one build setting (KLVN_ADF_KEY), given
// to everything that links the core.
inline constexpr char AdfKey = char(KLVN_ADF_KEY);

// ADF is MP3 with every byte XORed with AdfKey, so the same call encodes and decodes.
inline QByteArray decodeAdf(const QByteArray& bytes)
{
    QByteArray out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = char(bytes[i] ^ AdfKey);
    return out;
}
