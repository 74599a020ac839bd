// The thumbnail of a 200-texture dictionary against that of a one-texture dictionary with the
// same first texture (only the first texture is ever read, so the ratio should stay near 1),
// and the desktop thumbnailer's whole process against copying the same file with cp.
#include "Timing.h"
#include "support/TxdFixtures.h"
#include "thumbnails/ClassIds.h"
#include "thumbnails/FileStream.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int Rounds = 31;
constexpr UINT ThumbnailSide = 256;

using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);

// The id's fields go in one by one because GUID ends in an array, which cannot be initialised from
// another. The empty braces zero Data4 and the copy then fills it, so id.data4 must hold no more
// than eight elements.
GUID guidOf(const ClassId& id)
{
    GUID g{id.data1, id.data2, id.data3, {}};
    std::copy(std::begin(id.data4), std::end(id.data4), g.Data4);
    return g;
}

// Every byte of the single level has the same value. A side of 512 gives 512 * 512 * 4 = 1,048,576
// bytes. The side must fit the 16-bit width and height, and the product must fit an int.
NativeFields texture(int side, char fill)
{
    NativeFields f;
    f.platform = 9;
    f.alphaOrFormat = 21; // A8R8G8B8
    f.compressionOrFlags = 1;
    f.width = f.height = std::uint16_t(side);
    f.levels = {QByteArray(side * side * 4, fill)};
    return f;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // A short write aborts too, since a truncated dictionary would make the timings meaningless.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
}

// One thumbnail through the module's exports, as Explorer asks for it.
void thumbnailThroughModule(GetClassObject getClassObject, const QString& path)
{
    IClassFactory* factory = nullptr;
    IThumbnailProvider* provider = nullptr;
    IInitializeWithStream* initializer = nullptr;
    FileStream* stream = FileStream::open(path);
    // The order matters: each step uses the pointer filled by the one before, and || stops at the
    // first failure, so no null pointer is called through. The provider must have its stream
    // before GetThumbnail.
    if (!stream || getClassObject(guidOf(ProviderClsid), guidOf(ClassFactoryIid), reinterpret_cast<void**>(&factory)) != S_OK ||
        factory->CreateInstance(nullptr, guidOf(ThumbnailProviderIid), reinterpret_cast<void**>(&provider)) != S_OK ||
        provider->QueryInterface(guidOf(InitializeWithStreamIid), reinterpret_cast<void**>(&initializer)) != S_OK ||
        initializer->Initialize(stream, 0) != S_OK)
        std::abort();
    HBITMAP bitmap = nullptr;
    WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
    if (provider->GetThumbnail(ThumbnailSide, &bitmap, &alpha) != S_OK)
        std::abort();
    // The caller owns the returned bitmap, so skipping this would leak one each round.
    DeleteObject(bitmap);
    // QueryInterface added its own reference, so initializer and provider each need a Release even
    // if they are the same object.
    initializer->Release();
    provider->Release();
    factory->Release();
    stream->Release();
}

void runProcess(const QString& program, const QStringList& arguments)
{
    // execute waits for the process to end and returns a negative value if it cannot start or
    // crashes, so the timing covers start to exit.
    if (QProcess::execute(program, arguments) != 0)
        std::abort();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // RTLD_NOW resolves the module's functions here, which keeps that cost out of the first timed
    // call.
    void* module = dlopen(KLVN_THUMBNAILS_MODULE, RTLD_NOW | RTLD_LOCAL);
    const auto getClassObject = module ? reinterpret_cast<GetClassObject>(dlsym(module, "DllGetClassObject")) : nullptr;
    if (!getClassObject) {
        std::fprintf(stderr, "cannot load %s\n", KLVN_THUMBNAILS_MODULE);
        return 1;
    }

    QTemporaryDir folder;
    const QByteArray first = textureNativeChunk(texture(512, '\x40'));
    // With the first chunk, the loop's 1 to 199 makes 200 textures, about 50.75 MiB of pixels.
    QList<QByteArray> many = {first};
    for (int i = 1; i < 200; ++i)
        many.append(textureNativeChunk(texture(256, char(i))));
    const QString one = folder.filePath("one.txd");
    const QString big = folder.filePath("many.txd");
    writeFile(one, dictionaryChunk({first}));
    writeFile(big, dictionaryChunk(many));

    const auto [oneMs, manyMs] = interleavedMedianMs([&] { thumbnailThroughModule(getClassObject, one); },
                                             [&] { thumbnailThroughModule(getClassObject, big); }, Rounds);
    std::printf("thumbnail at %u of the first 512x512 texture: 1 texture %.3f ms, 200 textures (%.1f MiB) %.3f ms, "
                "ratio %.2f (goal <= 1.1)\n",
                ThumbnailSide, oneMs, double(QFile(big).size()) / (1 << 20), manyMs, manyMs / oneMs);

    const QString png = folder.filePath("out.png");
    const QString copy = folder.filePath("copy.txd");
    // The "256" is separate text, so a change to ThumbnailSide must be repeated here.
    const auto [thumbnailerMs, cpMs] =
        interleavedMedianMs([&] { runProcess(QStringLiteral(KLVN_THUMBNAILER), {"-s", "256", big, png}); },
                    [&] { runProcess(QStringLiteral("cp"), {big, copy}); }, Rounds);
    std::printf("klvn-thumbnailer process on the 200-texture file %.2f ms, cp of the same file %.2f ms, ratio %.2f\n",
                thumbnailerMs, cpMs, thumbnailerMs / cpMs);
    // A missed goal shows only in the printed ratio; the exit status stays 0.
    return 0;
}
