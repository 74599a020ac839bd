// Opening an ANP3 package of 300 clips with 32 tracks each (the scale of the game's main
// character animations): splitPackage, and readClip over every clip, against reading the
// file's bytes from disk.
#include "Timing.h"
#include "animations/AnimationClip.h"
#include "archive/AssetFile.h"
#include "renderware/Require.h"
#include "archive/Package.h"
#include "support/IfpFixtures.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Clips = 300;
constexpr int Tracks = 32;
constexpr int KeysPerTrack = 30;
constexpr int Rounds = 30;

QByteArray package()
{
    QList<Anp3Animation> animations;
    for (int c = 0; c < Clips; ++c) {
        Anp3Animation animation;
        animation.name = "clip" + QByteArray::number(c);
        animation.compressed = 1;
        for (int t = 0; t < Tracks; ++t) {
            Anp3Object object;
            object.name = "bone" + QByteArray::number(t);
            object.boneId = t;
            object.frameType = t == 0 ? 4 : 3;
            for (int k = 0; k < KeysPerTrack; ++k) {
                const double angle = 0.05 * (k + t + c);
                const auto x = std::int16_t(std::lround(4096 * std::sin(angle)));
                const auto w = std::int16_t(std::lround(4096 * std::cos(angle)));
                object.keys.append(t == 0 ? anp3Key4(x, 0, 0, w, std::uint16_t(2 * k), 0, std::int16_t(k), 1024)
                                          : anp3Key3(x, 0, 0, w, std::uint16_t(2 * k)));
            }
            animation.objects.append(object);
        }
        animations.append(animation);
    }
    return anp3File("ped", animations);
}

} // namespace

int main()
{
    QTemporaryDir dir(QStringLiteral("/tmp/klvn-bench-ifp-XXXXXX"));
    if (!dir.isValid())
        return 1;
    const QString path = dir.filePath(QStringLiteral("ped.ifp"));
    writeAssetFile(path, package());

    QByteArray bytes;
    const double readMs = medianMs([&] { bytes = readAssetFile(path); }, Rounds);
    BlockList list;
    const double splitMs = medianMs([&] { list = splitPackage(bytes); }, Rounds);
    qsizetype keys = 0;
    const double clipsMs = medianMs([&] {
        keys = 0;
        for (const AssetBlock& block : list.blocks)
            for (const AnimationTrack& track : readClip(block.data).tracks)
                keys += track.keys.size();
    }, Rounds);

    std::printf("ANP3 package: %lld bytes, %lld clips, %lld keys\n", static_cast<long long>(bytes.size()),
                static_cast<long long>(list.blocks.size()), static_cast<long long>(keys));
    // Per clip and per key as well: the page-cache read alone is no measure of the work.
    std::printf("read file bytes        %8.3f ms  (baseline)\n", readMs);
    std::printf("splitPackage           %8.3f ms  ratio %6.2fx  %7.1f us per clip  %6.1f ns per key\n", splitMs,
                splitMs / readMs, splitMs * 1e3 / double(list.blocks.size()), splitMs * 1e6 / double(keys));
    std::printf("readClip, every clip   %8.3f ms  ratio %6.2fx  %7.1f us per clip  %6.1f ns per key\n", clipsMs,
                clipsMs / readMs, clipsMs * 1e3 / double(list.blocks.size()), clipsMs * 1e6 / double(keys));
    std::printf("both                   %8.3f ms  ratio %6.2fx\n", splitMs + clipsMs, (splitMs + clipsMs) / readMs);
    return 0;
}
