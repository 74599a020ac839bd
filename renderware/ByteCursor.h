#pragma once

#include "renderware/LittleEndian.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstdint>

// A float of this magnitude or more, an infinity or a NaN marks a corrupt asset.
inline constexpr float UsableFloatLimit = 1e10f;

inline bool isUsableFloat(float value) { return std::fabs(value) < UsableFloatLimit; }

// Bounds-checked little-endian reader. Every read checks the remaining bytes first and
// throws "Invalid or truncated asset" when they are too few.
struct ByteCursor {
    QByteArray data;
    std::int64_t position = 0;

    explicit ByteCursor(QByteArray bytes) : data(std::move(bytes)) {}

    std::int64_t remaining() const { return data.size() - position; }
    bool atEnd() const { return position == data.size(); }

    void need(std::int64_t n) const;
    std::uint8_t readU8();
    std::uint16_t readU16();
    std::uint32_t readU32();
    std::int32_t readI32() { return static_cast<std::int32_t>(readU32()); }
    std::int16_t readI16() { return static_cast<std::int16_t>(readU16()); }
    float readFloat();
    float readFiniteFloat();
    // The next little-endian u32 without moving the cursor.
    std::uint32_t peekU32() const;
    // The next n bytes as an owned copy, even when data is a view of another buffer.
    QByteArray take(std::int64_t n);
    // The next n bytes as a cursor of their own, read in place rather than copied: nested
    // chunks of a large body would otherwise copy most of it once per level. It reads data's
    // buffer, so it must not outlive it.
    ByteCursor inPlace(std::int64_t n);
    // The next n bytes in place, for readers of many fixed-size records: checked once, then
    // loaded directly. The pointer lives as long as data.
    const unsigned char* consume(std::int64_t n);
    void skip(std::int64_t n);
    QString readFixedString(std::int64_t n);
};
