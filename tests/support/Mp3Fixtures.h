#pragma once

#include <QByteArray>

// MPEG-1 Layer III frames of silence: header FF FB 90 00 (128 kbit/s, 44.1 kHz, stereo, no
// CRC, no padding), then zero side information and main data, 417 bytes per frame.
// Each frame holds 1152 samples, about 26 ms.
QByteArray silentMp3(int frames);
