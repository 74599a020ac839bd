/*
 * One zero-filled frame gets its four header bytes and is then repeated; a count below one gives
 * empty bytes.
 */
#include "support/Mp3Fixtures.h"

QByteArray silentMp3(int frames)
{
    // 144 * 128000 / 44100 = 417 bytes per unpadded frame.
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0x00);
    return frame.repeated(frames);
}
