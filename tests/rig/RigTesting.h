#pragma once

#include "archive/AssetFile.h"
#include "models/Model.h"
#include "support/DffFixtures.h"
#include "support/HumanoidFixtures.h"

#include "support/U32At.h"

#include <QFile>

inline Model modelOf(const DffClump& clump) { return readModel(dffClump(clump)); }

// A real file from the shared samples, or empty bytes when the folder is absent.
inline QByteArray sampleBytes(const char* name)
{
    const QString path = QStringLiteral(KLVN_SAMPLES_DIR "/") + QString::fromLatin1(name);
    return QFile::exists(path) ? readAssetFile(path) : QByteArray();
}

// Offset of the Skin PLG body of the one geometry of a clump at the start of a DFF, walked by
// the chunk layout: clump, its struct, the frame list, the geometry list and its struct, the
// geometry, its struct and material list, then the extension's plugins; -1 without one.
inline qsizetype skinBodyOffset(const QByteArray& dff)
{
    const auto after = [&](qsizetype header) { return header + 12 + qsizetype(u32At(dff, std::size_t(header) + 4)); };
    qsizetype at = after(12);    // past the clump struct: the frame list
    at = after(at);              // the geometry list
    at = after(at + 12);         // past the list's struct: the geometry
    at = after(after(at + 12));  // past the geometry's struct and material list: the extension
    const qsizetype end = after(at);
    for (at += 12; at < end; at = after(at))
        if (u32At(dff, std::size_t(at)) == 0x116)
            return at + 12;
    return -1;
}

// Offset of the skin's bone indices: after the header and the used-bone list.
inline qsizetype skinIndexOffset(const QByteArray& dff)
{
    const qsizetype body = skinBodyOffset(dff);
    return body + 4 + std::uint8_t(dff[body + 1]);
}
