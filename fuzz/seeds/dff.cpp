/*
 * Builds the DFF corpus that fuzz_dff and fuzz_dff_write share: fixture clumps, some altered in
 * memory before dffClump serialises them, followed by the sample files on disk. Both registrations
 * pass the same function, which runs only when main asks each set for its seeds.
 */
#include "Seeds.h"

#include "support/DffFixtures.h"

#include <QDir>
#include <QFile>

namespace {

DffClump detailedClump()
{
    DffClump clump = dffBoneChainClump(false, DffStampVc33);
    DffGeometry& g = clump.geometries[0];
    g.flags = 0x0000009E; // prelit, two UV sets, normals
    g.morphTargets = 2;
    g.materials = {DffMaterial{"skin", "mask", 0xFF804020, {}}, DffMaterial{}};
    // Index 1 is the last valid slot, since the line above lists two materials.
    g.triangles[1].material = 1;
    clump.frames[2].extraPlugins = dffUvAnimationDictionary(); // an unknown plugin
    return clump;
}

QList<QByteArray> sampleDffs()
{
    // A sample that cannot be opened is skipped, and a missing folder gives an empty list, so the
    // built seeds are still written.
    QList<QByteArray> files;
    const QDir samples(QStringLiteral(KLVN_SAMPLES_DIR));
    for (const QString& name : samples.entryList({"*.dff"}, QDir::Files)) {
        QFile file(samples.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            files.append(file.readAll());
    }
    return files;
}

QList<QByteArray> dffSeeds()
{
    DffClump twoGeometries = dffBoneChainClump(true);
    twoGeometries.geometries.append(dffStaticClump().geometries[0]);
    twoGeometries.atomics.append({2, 1});
    QList<QByteArray> seeds{
        dffClump(dffStaticClump()),
        dffClump(dffBoneChainClump(false, DffStampVc34)),
        dffClump(dffBoneChainClump(true)),
        dffClump(detailedClump()),
        dffClump(twoGeometries),
        dffUvAnimationDictionary() + dffClump(dffBoneChainClump(true)),
        dffClump(dffStaticClump()) + dffClump(dffBoneChainClump(false)) + QByteArray(16, '\0'),
    };
    return seeds + sampleDffs();
}

const bool registered = registerSeeds({"fuzz_dff", dffSeeds});
const bool registeredWrite = registerSeeds({"fuzz_dff_write", dffSeeds});

} // namespace
