// Building a dictionary of DXT1 textures with full mip chains through `kelvane txd build`,
// on one thread and on several, against libsquish's CompressImage called alone on one thread
// on the very same level images (so the baseline is the compression the build cannot avoid).
//
//   bench_txd_build [TEXTURES [SIZE [JOBS]]]   defaults: 64 textures of 1024 x 1024, one job per core
#include "textures/MipChain.h"

#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <omp.h>
#include <squish.h>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// Smooth waves and some texture, different for each index, so every texture compresses alike.
QImage picture(int size, int index)
{
    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size; ++x)
            row[x] = qRgb(int(128 + 127 * std::sin(x * 0.02 + index)), int(128 + 127 * std::cos(y * 0.03 - index)),
                          ((x ^ y) + index * 37) & 255);
    }
    return image;
}

double seconds(const std::function<void()>& action)
{
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// CPU seconds of this thread, and of the children waited for so far: on a busy machine they
// compare the serial work fairly where wall time cannot.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

double childCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void build(const QString& folder, const QStringList& images, int jobs)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(KLVN_CLI_PROGRAM),
                  QStringList{"txd", "build", "-o", "out.txd", "--force", "--game", "vc", "--format", "dxt1",
                              "--mipmaps", "--jobs", QString::number(jobs)}
                      + images);
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "kelvane failed: %s\n", process.readAllStandardError().constData());
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 64;
    const int size = argc > 2 ? std::atoi(argv[2]) : 1024;
    const int jobs = argc > 3 ? std::atoi(argv[3]) : int(std::thread::hardware_concurrency());

    QTemporaryDir folder;
    QStringList images;
    std::vector<std::vector<QImage>> levels;
    for (int i = 0; i < count; ++i) {
        const QImage image = picture(size, i);
        images.append(QStringLiteral("t%1.png").arg(i));
        image.save(folder.filePath(images.last()));
        std::vector<QImage> chain;
        for (const QImage& level : mipChain(image))
            chain.push_back(level.convertToFormat(QImage::Format_RGBA8888));
        levels.push_back(chain);
    }

    omp_set_num_threads(1); // libsquish spreads CompressImage over OpenMP threads otherwise
    float perceptual[3] = {0.2126f, 0.7152f, 0.0722f};
    const double baselineCpuStart = threadCpuSeconds();
    const double baseline = seconds([&] {
        for (const auto& chain : levels) {
            for (const QImage& level : chain) {
                std::vector<unsigned char> blocks(std::size_t(squish::GetStorageRequirements(level.width(), level.height(), squish::kDxt1)));
                squish::CompressImage(level.constBits(), level.width(), level.height(), int(level.bytesPerLine()),
                                      blocks.data(), squish::kDxt1 | squish::kColourIterativeClusterFit, perceptual);
            }
        }
    });
    const double baselineCpu = threadCpuSeconds() - baselineCpuStart;
    const double serialCpuStart = childCpuSeconds();
    const double serial = seconds([&] { build(folder.path(), images, 1); });
    const double serialCpu = childCpuSeconds() - serialCpuStart;
    const double parallel = seconds([&] { build(folder.path(), images, jobs); });

    std::printf("%d textures of %d x %d, DXT1 with full mip chains\n", count, size, size);
    std::printf("libsquish CompressImage alone, 1 thread: %.1f s (baseline)\n", baseline);
    std::printf("kelvane txd build --jobs 1:            %.2fx the baseline in wall time, %.2fx in CPU time (goal <= 1.2x)\n",
                serial / baseline, serialCpu / baselineCpu);
    std::printf("kelvane txd build --jobs %-2d:           %.2fx faster than --jobs 1 (goal >= %.1fx, half of %u cores)\n",
                jobs, serial / parallel, std::thread::hardware_concurrency() / 2.0, std::thread::hardware_concurrency());
    return 0;
}
