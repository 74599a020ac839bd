// Opening a large standalone dictionary in the window (default 60 DXT1 textures of 4096 × 4096,
// 480 MiB) up to its first texture on screen, before any icon is made: the peak and the resident
// memory added by the open. Three ways, each in a fresh child process:
//   read     the file's bytes read alone (the least any open can hold);
//   before   the old open re-created here: the file read, the dictionary's whole body copied
//            out for its cursor and every native and its struct copied again before its block,
//            then the first texture decoded;
//   open     MainWindow::open, which reads, splits and shows the first texture.
// Resident is expected near two file sizes (the document's bytes and the split blocks) plus
// one decoded texture; peak above resident is what a transient copy costs.
//
// Usage: bench_open_txd [TEXTURES [SIDE [ROUNDS]]]
#include "NoiseDictionary.h"
#include "ProcessMemory.h"
#include "Timing.h"
#include "app/MainWindow.h"
#include "archive/AssetFile.h"
#include "renderware/ChunkFraming.h"
#include "textures/TextureImage.h"
#include "textures/TextureNativeLayout.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

enum class Mode { Read, Before, Open };
const char* const ModeNames[] = {"read", "before", "open"};

struct Figures {
    double peakMiB = 0;     // above the process before the open
    double residentMiB = 0; // above the process before the open, once it is done
};

void writeDictionary(const QString& path, int textures, int side)
{
    QFile file(path);
    const QByteArray bytes = noiseDictionary(textures, side);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the dictionary");
}

// The dictionary split as the open used to do it: every chunk body taken out as a copy.
BlockList copyingSplit(const QByteArray& bytes)
{
    ByteCursor file(bytes);
    ByteCursor body(expectChunk(file, ChunkId::TextureDictionary));
    ByteCursor dictionaryStruct(expectChunk(body, ChunkId::Struct));
    dictionaryStruct.skip(std::int64_t(DictionaryField::TextureCount.offset));
    const std::uint16_t count = dictionaryStruct.readU16();
    BlockList list;
    list.leading = bytes.left(ChunkHeaderBytes + body.position);
    for (int i = 0; i < count; ++i) {
        const std::int64_t start = body.position;
        ByteCursor nativeBody(expectChunk(body, ChunkId::TextureNative));
        ByteCursor nativeStruct(expectChunk(nativeBody, ChunkId::Struct));
        nativeStruct.skip(std::int64_t(NativeField::Name.offset));
        AssetBlock block;
        block.name = nativeStruct.readFixedString(std::int64_t(NativeField::Name.width));
        block.data = body.data.mid(start, body.position - start);
        list.blocks.append(block);
    }
    list.trailing = body.take(body.remaining());
    return list;
}

Figures measure(Mode mode, const QString& path, int textures)
{
    int argc = 1;
    char name[] = "bench_open_txd";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    MainWindow window;
    window.show();
    QApplication::processEvents();

    malloc_trim(0);
    resetPeak();
    const long startKiB = statusKiB("VmRSS:");
    QByteArray bytes;
    BlockList package;
    QImage shown; // the old open's first texture
    switch (mode) {
    case Mode::Read:
        bytes = readAssetFile(path);
        break;
    case Mode::Before:
        bytes = readAssetFile(path);
        package = copyingSplit(bytes);
        shown = textureToImage(package.blocks.value(0).data);
        break;
    case Mode::Open:
        window.open(path);
        package = window.openDocument().package;
        break;
    }
    if (mode != Mode::Read && (package.blocks.size() != textures || (shown.isNull() && window.texturePage().image().isNull())))
        throw std::runtime_error("the dictionary did not open");
    Figures figures;
    figures.residentMiB = (statusKiB("VmRSS:") - startKiB) / 1024.0;
    figures.peakMiB = (statusKiB("VmHWM:") - startKiB) / 1024.0;
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<NoiseRun> run = noiseRun(argc, argv);
    if (!run)
        return 1;
    // Every large buffer is mapped on its own and unmapped when freed, so the resident size
    // follows the buffers alive, and the fixture freed below leaves nothing for the children.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);

    try {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("big.txd"));
        writeDictionary(path, run->textures, run->side);
        const double fileMiB = QFile(path).size() / 1048576.0;
        malloc_trim(0);

        const Mode modes[] = {Mode::Read, Mode::Before, Mode::Open};
        std::vector<double> peak[3], resident[3];
        for (int round = 0; round < run->rounds; ++round)
            for (Mode mode : modes) {
                const Figures f = inChild(ModeNames[int(mode)], [&] { return measure(mode, path, run->textures); });
                peak[int(mode)].push_back(f.peakMiB);
                resident[int(mode)].push_back(f.residentMiB);
            }

        std::printf("standalone dictionary of %d DXT1 textures of %d x %d (%.0f MiB), median of %d runs each:\n",
                    run->textures, run->side, run->side, fileMiB, run->rounds);
        const double basePeak = median(peak[int(Mode::Before)]), baseResident = median(resident[int(Mode::Before)]);
        for (Mode mode : modes) {
            const int m = int(mode);
            std::printf("  %-6s peak %7.1f MiB (%.2f x the file, %.2f of before)   resident %7.1f MiB (%.2f x, %.2f)"
                        "   peak above resident %6.1f MiB\n",
                        ModeNames[m], median(peak[m]), median(peak[m]) / fileMiB, median(peak[m]) / basePeak,
                        median(resident[m]), median(resident[m]) / fileMiB, median(resident[m]) / baseResident,
                        median(peak[m]) - median(resident[m]));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
