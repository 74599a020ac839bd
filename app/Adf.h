#pragma once

#include <QByteArray>

// The byte the game's ADF radio files are XORed with; one build setting for decoding here
// and for the conversions of Save as.
inline constexpr char AdfKey = char(KLVN_ADF_KEY);

// ADF is MP3 with every byte XORed with AdfKey, so the same call encodes and decodes.
QByteArray decodeAdf(const QByteArray& bytes);
