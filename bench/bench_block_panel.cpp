// Time to refresh the block pane on a dictionary of 500 DXT1 textures of 256 × 256, against
// the time to decode the same textures alone (the icons' share of the work is decoding).
#include "Timing.h"
#include "app/MainWindow.h"
#include "renderware/BlockList.h"
#include "renderware/ChunkFraming.h"
#include "renderware/ByteWriter.h"
#include "textures/TextureImage.h"

#include <QApplication>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int Textures = 500;
constexpr int Side = 256;
constexpr int Rounds = 5;

QByteArray dxt1Native(int index, QRandomGenerator& random)
{
    QByteArray level(Side * Side / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < level.size(); i += 4) {
        const quint32 word = random.generate();
        std::copy_n(reinterpret_cast<const char*>(&word), 4, level.data() + i);
    }
    QByteArray body;
    appendU32(body, 8);
    appendU32(body, 0x1102);
    body.append(fixedName(QStringLiteral("tex%1").arg(index), 32));
    body.append(QByteArray(32, '\0'));
    appendU32(body, 0x0200);
    appendU32(body, 0);
    appendU16(body, Side);
    appendU16(body, Side);
    body.append(char(16)).append(char(1)).append(char(4)).append(char(1));
    appendU32(body, std::uint32_t(level.size()));
    body.append(level);
    return makeChunk(ChunkId::TextureNative, vcVersionStamp,
                     makeChunk(ChunkId::Struct, vcVersionStamp, body) + makeChunk(ChunkId::Extension, vcVersionStamp, QByteArray()));
}

BlockList dictionary()
{
    QRandomGenerator random(5);
    QByteArray dictionaryStruct;
    appendU16(dictionaryStruct, Textures);
    appendU16(dictionaryStruct, 0);
    QByteArray body = makeChunk(ChunkId::Struct, vcVersionStamp, dictionaryStruct);
    for (int i = 0; i < Textures; ++i)
        body.append(dxt1Native(i, random));
    body.append(makeChunk(ChunkId::Extension, vcVersionStamp, QByteArray()));
    return splitPackage(makeChunk(ChunkId::TextureDictionary, vcVersionStamp, body));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const BlockList list = dictionary();

    qint64 decodedPixels = 0;
    const double decodeMs = medianMs([&] {
        for (const AssetBlock& block : list.blocks)
            decodedPixels += textureToImage(block.data).width();
    }, Rounds);

    MainWindow window;
    window.document.package = list;
    const double refreshMs = medianMs([&] { window.refreshBlockPanel(0); }, Rounds);

    std::printf("refreshBlockPanel, %d DXT1 textures of %d x %d: %.1f ms\n", Textures, Side, Side, refreshMs);
    std::printf("decoding the same textures alone:            %.1f ms\n", decodeMs);
    std::printf("ratio refresh / decode: %.2f\n", refreshMs / decodeMs);
    return decodedPixels > 0 ? 0 : 1;
}
