#pragma once

#include "archive/AssetFile.h"
#include "models/Model.h"
#include "support/DffFixtures.h"
#include "support/HumanoidFixtures.h"

#include <QFile>

inline Model modelOf(const DffClump& clump) { return readModel(dffClump(clump)); }

// A real file from the shared samples, or empty bytes when the folder is absent.
inline QByteArray sampleBytes(const char* name)
{
    const QString path = QStringLiteral(KLVN_SAMPLES_DIR "/") + QString::fromLatin1(name);
    return QFile::exists(path) ? readAssetFile(path) : QByteArray();
}
