// Showing a large dictionary in the block pane (default 60 DXT1 textures of 4096 × 4096,
// 480 MiB): time until the selected texture is on screen, time until every icon is made, and
// the peak memory above the loaded dictionary. Three ways, each in a fresh child process, and
// against decoding every texture once with textureToImage (decode only), the rounds of all
// interleaved:
//   before   every icon first, each decoded to a pixel vector and copied into its image, then
//            the preview (the old eager refresh, kept here as the baseline);
//   eager    refreshBlockPanel, then every icon made at once with finishIcons;
//   lazy     refreshBlockPanel alone shows the preview; the icons follow from the event loop.
// Also the peak memory of one decode of the largest texture, copied into its image (before)
// against textureToImage (after), in multiples of the texture's level data.
//
// Usage: bench_block_panel [TEXTURES [SIDE [ROUNDS]]]
#include "NoiseDictionary.h"
#include "ProcessMemory.h"
#include "Timing.h"
#include "app/MainWindow.h"
#include "app/TextureBackdrop.h"
#include "archive/Package.h"
#include "textures/TextureImage.h"
#include "textures/raster.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

enum class Mode { Before, Eager, Lazy, DecodeOnly, DecodeCopied, DecodeInPlace };
const char* const ModeNames[] = {"before", "eager", "lazy", "decode only", "decode copied", "decode in place"};

struct Figures {
    double previewMs = 0; // until the selected texture is on screen
    double iconsMs = 0;   // until every icon is made
    double peakMiB = 0;   // above the loaded dictionary
};


// The image as the decoder used to hand it over: a pixel vector, then a copy into the image.
QImage copiedImage(const QByteArray& block)
{
    const int structStart = 24; // native header, struct header
    const DecodedRaster raster =
        decodeRaster(reinterpret_cast<const std::uint8_t*>(block.constData() + structStart), std::size_t(block.size() - structStart));
    return QImage(reinterpret_cast<const uchar*>(raster.pixels.data()), raster.width, raster.height, QImage::Format_ARGB32)
        .copy();
}

void eagerBefore(MainWindow& window)
{
    QListWidget* list = window.blockPane().blockList;
    list->clear();
    for (const AssetBlock& block : window.openDocument().package.blocks) {
        auto* item = new QListWidgetItem(block.name, list);
        item->setIcon(QIcon(squareIcon(copiedImage(block.data), TextureIconSide)));
    }
    list->setCurrentRow(0);
}

Figures measure(Mode mode, int textures, int side)
{
    int argc = 1;
    char name[] = "bench_block_panel";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    // The dictionary opened as a file, its icons and preview let go again: what is measured
    // starts from the listed package alone.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("noise.txd"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(noiseDictionary(textures, side)) < 0 || !file.flush())
        throw std::runtime_error("cannot write the dictionary");
    file.close();
    MainWindow window;
    window.show();
    window.open(path);
    cancelIcons(window.textureIcons());
    window.blockPane().blockList->setCurrentRow(-1);
    QApplication::processEvents();
    const QByteArray largest = window.openDocument().package.blocks.value(0).data;

    // What the loading freed goes back to the system, so the work cannot reuse it unseen.
    malloc_trim(0);
    resetPeak();
    const long startKiB = statusKiB("VmRSS:");
    Figures figures;
    QImage decoded; // the decode modes' picture, held as the window would hold it
    const auto start = BenchClock::now();
    switch (mode) {
    case Mode::Before:
        eagerBefore(window); // selection signals show the preview once the icons are made
        figures.previewMs = figures.iconsMs = secondsSince(start) * 1000;
        break;
    case Mode::Eager:
        window.refreshBlockPanel(0);
        finishIcons(window.textureIcons());
        figures.previewMs = figures.iconsMs = secondsSince(start) * 1000;
        break;
    case Mode::Lazy:
        window.refreshBlockPanel(0);
        figures.previewMs = secondsSince(start) * 1000;
        while (window.textureIcons().pending)
            QApplication::processEvents();
        figures.iconsMs = secondsSince(start) * 1000;
        break;
    case Mode::DecodeOnly:
        // The least any refresh that looks at every texture must do: decode each once.
        for (const AssetBlock& block : window.openDocument().package.blocks)
            decoded = textureToImage(block.data);
        figures.previewMs = figures.iconsMs = secondsSince(start) * 1000;
        break;
    case Mode::DecodeCopied:
        decoded = copiedImage(largest);
        break;
    case Mode::DecodeInPlace:
        decoded = textureToImage(largest);
        break;
    }
    if (decoded.isNull() && window.texturePage().image().isNull())
        throw std::runtime_error("nothing decoded");
    figures.peakMiB = (statusKiB("VmHWM:") - startKiB) / 1024.0;
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<NoiseRun> run = noiseRun(argc, argv);
    if (!run)
        return 1;
    const double levelMiB = double(run->side) * run->side / 2 / 1048576.0;

    try {
        const Mode modes[] = {Mode::Before,     Mode::Eager,        Mode::Lazy,
                              Mode::DecodeOnly, Mode::DecodeCopied, Mode::DecodeInPlace};
        std::vector<double> preview[6], icons[6], peak[6];
        for (int round = 0; round < run->rounds; ++round)
            for (Mode mode : modes) {
                const Figures f = inChild(ModeNames[int(mode)], [&] {
                    // A fixed threshold: every large buffer is mapped on its own and unmapped
                    // when freed, so the resident size follows the buffers alive.
                    mallopt(M_MMAP_THRESHOLD, 1 << 20);
                    return measure(mode, run->textures, run->side);
                });
                preview[int(mode)].push_back(f.previewMs);
                icons[int(mode)].push_back(f.iconsMs);
                peak[int(mode)].push_back(f.peakMiB);
            }

        std::printf("%d DXT1 textures of %d x %d (%.0f MiB of level data), median of %d runs each:\n", run->textures,
                    run->side, run->side, run->textures * levelMiB, run->rounds);
        const double basePreview = median(preview[0]), baseIcons = median(icons[0]), basePeak = median(peak[0]);
        for (Mode mode : {Mode::Before, Mode::Eager, Mode::Lazy}) {
            const int m = int(mode);
            std::printf("  %-7s first preview %8.1f ms (%.3f of before)   all icons %8.1f ms (%.2f)   "
                        "peak above loaded %7.1f MiB (%.2f)\n",
                        ModeNames[m], median(preview[m]), median(preview[m]) / basePreview, median(icons[m]),
                        median(icons[m]) / baseIcons, median(peak[m]), median(peak[m]) / basePeak);
        }
        const std::vector<double>& decoded = icons[int(Mode::DecodeOnly)];
        std::printf("  decode only, every texture once %8.1f ms; refresh + all icons against it: eager %.2f "
                    "(min %.2f), lazy %.2f (min %.2f)\n",
                    median(decoded), median(icons[int(Mode::Eager)]) / median(decoded),
                    *std::min_element(icons[int(Mode::Eager)].begin(), icons[int(Mode::Eager)].end())
                        / *std::min_element(decoded.begin(), decoded.end()),
                    median(icons[int(Mode::Lazy)]) / median(decoded),
                    *std::min_element(icons[int(Mode::Lazy)].begin(), icons[int(Mode::Lazy)].end())
                        / *std::min_element(decoded.begin(), decoded.end()));
        const double copied = median(peak[int(Mode::DecodeCopied)]), inPlace = median(peak[int(Mode::DecodeInPlace)]);
        std::printf("one %d x %d decode, peak above loaded: copied into the image %.1f MiB (%.1f x the level data), "
                    "textureToImage %.1f MiB (%.1f x), ratio %.2f\n",
                    run->side, run->side, copied, copied / levelMiB, inPlace, inPlace / levelMiB, inPlace / copied);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
