/*
 * Builds little-endian output: the append functions grow the array, while the store functions
 * overwrite bytes already in it.
 */
#include "renderware/ByteWriter.h"

#include "renderware/LittleEndian.h"

#include <cstring>

QByteArray fixedName(const QString& name, int width)
{
    // Width 8 turns "abc" into three letters and five NULs; a name of 8 or more characters fills
    // the field with no terminating NUL.
    QByteArray bytes = name.toLatin1().left(width);
    bytes.append(QByteArray(width - bytes.size(), '\0'));
    return bytes;
}

void storeU16(QByteArray& bytes, std::int64_t offset, std::uint16_t value)
{
    bytes[qsizetype(offset)] = char(value & 0xFF);
    bytes[qsizetype(offset + 1)] = char(value >> 8);
}

void storeU32(QByteArray& bytes, std::int64_t offset, std::uint32_t value)
{
    // data() detaches a shared array first, so other copies keep their bytes.
    putU32(reinterpret_cast<unsigned char*>(bytes.data() + offset), value);
}

void storeFloat(QByteArray& bytes, std::int64_t offset, float value)
{
    putFloat(reinterpret_cast<unsigned char*>(bytes.data() + offset), value);
}

void appendU16(QByteArray& bytes, std::uint16_t value)
{
    bytes.append(char(value & 0xFF));
    bytes.append(char(value >> 8));
}

void appendU32(QByteArray& bytes, std::uint32_t value)
{
    // One append of four bytes: writers call this in their tightest loops.
    const char little[4] = {char(value & 0xFF), char((value >> 8) & 0xFF), char((value >> 16) & 0xFF),
                            char((value >> 24) & 0xFF)};
    bytes.append(little, 4);
}

void appendFloat(QByteArray& bytes, float value)
{
    std::uint32_t bits;
    // Copies the bit pattern; a cast would convert the number instead.
    std::memcpy(&bits, &value, sizeof bits);
    appendU32(bytes, bits);
}
