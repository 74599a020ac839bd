#include "Seeds.h"

#include "support/DffFixtures.h"
#include "support/HumanoidFixtures.h"

namespace {

// A selector byte, then a reference DFF (even) or a source geometry body (odd).
QList<QByteArray> transferSeeds()
{
    QList<QByteArray> seeds;
    for (const auto& [stamp, usedTable] : {std::pair{DffStampVc33, false}, {DffStampVc34, true}})
        seeds.append(QByteArray(1, '\0') + dffClump(vcHumanoid(stamp, usedTable)));
    seeds.append(QByteArray(1, '\x01') + dffGeometryChunk(saHumanoid().geometries[0]).mid(12));
    return seeds;
}

const bool registered = registerSeeds({QStringLiteral("fuzz_transfer"), transferSeeds});

} // namespace
