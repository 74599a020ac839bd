#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// Latin-1 name cut to or NUL-padded up to width bytes, for fixed name fields.
QByteArray fixedName(const QString& name, int width);

// Little-endian stores into a byte array at an offset that must already exist.
void storeU16(QByteArray& bytes, std::int64_t offset, std::uint16_t value);
void storeU32(QByteArray& bytes, std::int64_t offset, std::uint32_t value);
void storeFloat(QByteArray& bytes, std::int64_t offset, float value);
void appendU16(QByteArray& bytes, std::uint16_t value);
void appendU32(QByteArray& bytes, std::uint32_t value);
void appendFloat(QByteArray& bytes, float value);
