// klvn-thumbnailer -s SIZE INPUT OUTPUT: the desktop's thumbnailer for TXD and DFF files. For a
// dictionary it drives the thumbnail module exactly as Explorer drives the DLL; a model it draws
// with the scene renderer. Either way the picture is written as PNG.

#include "archive/AssetFile.h"
#include "renderware/Require.h"
#include "thumbnails/ClassIds.h"
#include "thumbnails/ComTypes.h"
#include "thumbnails/FileStream.h"
#include "textures/PngWriting.h"
#include "thumbnails/ModelThumbnail.h"
#include "thumbnails/ModuleLocation.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QString>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace {

using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);

// Copied field by field because ClassId and GUID are separate types; the eight trailing bytes keep
// their order.
constexpr GUID toGuid(const ClassId& id)
{
    return {id.data1, id.data2, id.data3, {id.data4[0], id.data4[1], id.data4[2], id.data4[3], id.data4[4],
                                           id.data4[5], id.data4[6], id.data4[7]}};
}

// Returns the exit status, so a caller can report and leave in one statement. The message has to
// be a single line already, as nothing here strips line breaks.
int failWith(const QString& message)
{
    std::fprintf(stderr, "klvn-thumbnailer: %s\n", qPrintable(message));
    return 1;
}

// The cast to an unsigned 32-bit value keeps failure codes, which are negative as HRESULT, at
// eight digits: E_FAIL gives 0x80004005, and S_OK is padded to 0x00000000.
QString hresultText(HRESULT hr)
{
    return QStringLiteral("0x%1").arg(std::uint32_t(hr), 8, 16, QLatin1Char('0'));
}

// Returns the process's exit status. A null image, an empty encoding and an exception from
// encoding or writing all end in the same message, so nothing derived from std::exception leaves
// this function.
int writePng(const QImage& image, const QString& output)
{
    try {
        const QByteArray png = image.isNull() ? QByteArray() : pngBytes(image);
        if (!png.isEmpty()) {
            // In place: a thumbnail service may hand us a file it created and holds.
            writeAssetFileInPlace(output, png);
            return 0;
        }
    } catch (const std::exception&) {
    }
    return failWith(QStringLiteral("Cannot write %1").arg(output));
}

// Releases a COM reference when it goes out of scope.
template <class T> struct Held {
    // Public so that &p can be passed as a COM out-parameter. It stays null if the call never
    // happens, and the destructor then does nothing.
    T* p = nullptr;
    ~Held()
    {
        if (p)
            p->Release();
    }
};

const char* const HelpText =
    "Usage: klvn-thumbnailer -s SIZE INPUT OUTPUT\n"
    "\n"
    "Make the thumbnail of a TXD texture dictionary or a DFF model as a PNG whose longer side is\n"
    "SIZE pixels (at most 1024). A dictionary shows its first texture, drawn by the thumbnail\n"
    "module exactly as Windows Explorer draws it; a model shows its first clump from the front\n"
    "three-quarter view on a transparent background, textured from NAME.txd beside NAME.dff.\n"
    "\n"
    "File managers run it through the thumbnailer entry klvn-txd.thumbnailer. OUTPUT is written in\n"
    "place, never replaced by another file. Exit status: 0 written, 1 no thumbnail (one line on\n"
    "stderr says why; nothing is left in OUTPUT), 2 a wrong call.\n";

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (QByteArray(argv[1]) == "--help" || QByteArray(argv[1]) == "-h")) {
        std::fputs(HelpText, stdout);
        return 0;
    }
    QCoreApplication app(argc, argv);
    bool sizeOk = false;
    // argv[2] is read only when all four arguments are present. Text such as "abc" or "-5" leaves
    // sizeOk false, so it ends in the usage message below, as does an explicit 0.
    const unsigned size = argc == 5 ? QString::fromLocal8Bit(argv[2]).toUInt(&sizeOk) : 0;
    if (argc != 5 || QByteArray(argv[1]) != "-s" || !sizeOk || size == 0) {
        std::fprintf(stderr, "usage: klvn-thumbnailer -s SIZE INPUT OUTPUT\n");
        return 2;
    }
    const QString input = QString::fromLocal8Bit(argv[3]);
    const QString output = QString::fromLocal8Bit(argv[4]);

    // Models are drawn here; dictionaries go to the module, as Explorer would send them.
    if (startsWithClump(input)) {
        try {
            // The limit is applied while the size is still unsigned: 4000000000 would not fit an
            // int. writePng handles its own exceptions, so the catch below reports failures of the
            // drawing.
            return writePng(modelThumbnail(input, int(std::min(size, unsigned(MaxModelThumbnail)))), output);
        } catch (const std::exception& error) {
            // Line breaks in the error become spaces to keep the promise of one line on stderr.
            return failWith(QStringLiteral("No thumbnail for %1: %2")
                                .arg(input, errorMessage(error).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        }
    }

    const QString modulePath = thumbnailModulePath(QCoreApplication::applicationDirPath());
    // RTLD_NOW makes unresolved functions fail here, where dlerror can explain them, instead of at
    // a later call.
    void* module = dlopen(QFile::encodeName(modulePath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return failWith(QStringLiteral("Cannot load %1: %2").arg(modulePath, QString::fromLocal8Bit(dlerror())));
    const auto getClassObject = reinterpret_cast<GetClassObject>(dlsym(module, "DllGetClassObject"));
    if (!getClassObject)
        return failWith(QStringLiteral("%1 has no DllGetClassObject").arg(modulePath));

    // Declared outside the block because it must outlive the COM references. The block itself
    // makes them release before dlclose, since Release runs code inside the module.
    QImage image;
    {
        Held<IClassFactory> factory;
        Held<IThumbnailProvider> provider;
        Held<IInitializeWithStream> initializer;
        Held<FileStream> stream;
        // Each later step runs only if the one before succeeded, so hr still holds the first
        // failure when it is reported.
        HRESULT hr = getClassObject(toGuid(ProviderClsid), toGuid(ClassFactoryIid), reinterpret_cast<void**>(&factory.p));
        if (SUCCEEDED(hr))
            hr = factory.p->CreateInstance(nullptr, toGuid(ThumbnailProviderIid), reinterpret_cast<void**>(&provider.p));
        if (SUCCEEDED(hr))
            hr = provider.p->QueryInterface(toGuid(InitializeWithStreamIid), reinterpret_cast<void**>(&initializer.p));
        if (FAILED(hr))
            return failWith(QStringLiteral("The thumbnail module refused its provider (%1)").arg(hresultText(hr)));
        stream.p = FileStream::open(input);
        if (!stream.p)
            return failWith(QStringLiteral("Cannot read %1").arg(input));
        // The provider needs its stream before GetThumbnail can be asked for a picture.
        hr = initializer.p->Initialize(stream.p, 0);
        HBITMAP bitmap = nullptr;
        WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
        if (SUCCEEDED(hr))
            hr = provider.p->GetThumbnail(size, &bitmap, &alpha);
        // A success code without a bitmap counts as failure too.
        if (FAILED(hr) || !bitmap)
            return failWith(QStringLiteral("No thumbnail for %1 (%2)").arg(input, hresultText(hr)));
        // The section's rows are top-down premultiplied 0xAARRGGBB, which is this image format.
        const BITMAPINFOHEADER& header = bitmap->header;
        // Top-down rows mean a negative biHeight, so -128 becomes 128 rows; a width of 256 gives a
        // stride of 1024 bytes. QImage only wraps the section's memory here, so copy() must take
        // the pixels before DeleteObject frees them.
        image = QImage(bitmap->bits, header.biWidth, -header.biHeight, header.biWidth * 4,
                       QImage::Format_ARGB32_Premultiplied)
                    .copy();
        DeleteObject(bitmap);
    }
    dlclose(module);

    return writePng(image, output);
}
