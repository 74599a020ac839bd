// PNG writing of exported textures: pngBytes (what export and thumbnails write) against Qt's
// PNG writer at its default settings (what they wrote before), on the decoded textures of the
// real sample dictionaries, one thread each, rounds interleaved, thread CPU time (fair on a
// busy machine). Sizes are compared, and every PNG is checked to decode to its image's pixels.
// Then `kelvane txd export` of eight 4096 x 4096 textures: wall time and peak resident memory
// of the whole run against one decoded texture (64 MiB).
#include "NoiseDictionary.h"
#include "Timing.h"
#include "archive/AssetFile.h"
#include "archive/Package.h"
#include "textures/PngWriting.h"
#include "textures/TextureImage.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int Rounds = 5;

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

QByteArray qtDefaultPng(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        std::abort();
    return png;
}

bool compareDictionary(const char* name)
{
    const QString path = QStringLiteral(KLVN_SOURCE_DIR "/../shared/samples/") + QLatin1String(name);
    if (!QFile::exists(path)) {
        std::printf("%-22s absent (the real samples live in ../shared/samples)\n", name);
        return true;
    }
    std::vector<QImage> images;
    for (const AssetBlock& block : splitPackage(readAssetFile(path)).blocks)
        images.push_back(textureToImage(block.data));
    std::vector<double> before, after;
    qint64 beforeBytes = 0, afterBytes = 0;
    bool samePixels = true;
    for (int round = 0; round < Rounds; ++round) {
        beforeBytes = afterBytes = 0;
        double start = threadCpuSeconds();
        for (const QImage& image : images)
            beforeBytes += qtDefaultPng(image).size();
        before.push_back(threadCpuSeconds() - start);
        start = threadCpuSeconds();
        for (const QImage& image : images) {
            const QByteArray png = pngBytes(image);
            afterBytes += png.size();
            if (round == 0)
                samePixels = samePixels && QImage::fromData(png).convertToFormat(QImage::Format_ARGB32) == image;
        }
        after.push_back(threadCpuSeconds() - start);
    }
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    std::printf("%-22s %3zu textures  Qt default %7.1f ms  pngBytes %7.1f ms: %.2fx faster (min %.2fx)   "
                "%8lld bytes against %8lld: %.3f of the size   pixels %s\n",
                name, images.size(), median(before) * 1e3, median(after) * 1e3, median(before) / median(after),
                before.front() / after.front(), static_cast<long long>(afterBytes),
                static_cast<long long>(beforeBytes), double(afterBytes) / double(beforeBytes),
                samePixels ? "the same" : "DIFFERENT");
    return samePixels;
}

// Wall seconds and peak resident KiB of one run of the command-line tool.
std::pair<double, long> run(const QStringList& arguments)
{
    QList<QByteArray> bytes;
    std::vector<char*> argv;
    bytes.append(QByteArray(KLVN_CLI_PROGRAM));
    for (const QString& argument : arguments)
        bytes.append(argument.toLocal8Bit());
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    const auto start = BenchClock::now();
    const pid_t child = fork();
    if (child == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
    return {secondsSince(start), usage.ru_maxrss};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool same = true;
    for (const char* name : {"revcgf_generic.txd", "ucl_particle.txd", "ics_player3.txd"})
        same = compareDictionary(name) && same;

    QTemporaryDir dir(QStringLiteral("/tmp/klvn-bench-png-XXXXXX"));
    const QString txd = dir.filePath(QStringLiteral("large.txd"));
    writeAssetFile(txd, noiseDictionary(8, 4096));
    const double imageMiB = 4096.0 * 4096 * 4 / 1048576;
    for (const char* jobs : {"1", "4", "8"}) {
        std::vector<double> seconds;
        std::vector<double> peaks;
        for (int round = 0; round < 3; ++round) {
            const auto [s, kib] = run({QStringLiteral("txd"), QStringLiteral("export"), txd, QStringLiteral("-o"),
                                       dir.filePath(QStringLiteral("png")), QStringLiteral("--force"),
                                       QStringLiteral("--jobs"), QLatin1String(jobs)});
            seconds.push_back(s);
            peaks.push_back(double(kib) / 1024);
        }
        std::printf("txd export of 8 DXT1 textures of 4096 x 4096, --jobs %s: %.2f s, peak resident %.0f MiB "
                    "= %.1f decoded textures (median of 3)\n",
                    jobs, median(seconds), median(peaks), median(peaks) / imageMiB);
    }
    return same ? 0 : 1;
}
