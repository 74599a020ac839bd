/*
 * XORs a byte array with one key into a new array.
 */
#include "app/Adf.h"

QByteArray decodeAdf(const QByteArray& bytes)
{
    QByteArray out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = char(bytes[i] ^ AdfKey);
    return out;
}
