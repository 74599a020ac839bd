/*
 * Registers a provider under the name "plain" as a side effect of initialising a namespace-scope
 * constant, so nothing here is called by name. The provider builds its three entries in memory,
 * and only the readme text and the .ide name depend on the game.
 */
#include "samples/DemoAssets.h"

#include "archive/EntryImport.h"

// A few plain files, so every demo archive has entries that are not previewed specially.
namespace {
const bool registered = registerDemoAssets(QStringLiteral("plain"), [](DemoGame game) {
    const bool vc = game == DemoGame::ViceCity;
    const QByteArray readme = QByteArrayLiteral("Kelvane demo archive (")
        + (vc ? QByteArrayLiteral("Vice City layout: demo.img with demo.dir") : QByteArrayLiteral("San Andreas VER2 layout"))
        + QByteArrayLiteral(").\nEvery entry was written by Kelvane's own writers.\n");
    QByteArray table;
    // The numbers take 10890 digits and 3000 separators, 13890 bytes in all.
    for (int i = 0; i < 3000; ++i)
        table += QByteArray::number(i) + (i % 16 == 15 ? '\n' : ' ');
    return QList<ImgEntry>{
        inMemoryEntry(QStringLiteral("readme.txt"), readme),
        inMemoryEntry(QStringLiteral("numbers.dat"), table), // spans several sectors
        inMemoryEntry(vc ? QStringLiteral("vice.ide") : QStringLiteral("andreas.ide"),
                  QByteArrayLiteral("objs\n1000, demo_object, demo_txd, 100, 0\nend\n")),
    };
});
} // namespace
