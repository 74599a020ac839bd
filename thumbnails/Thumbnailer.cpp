// klvn-thumbnailer -s SIZE INPUT OUTPUT: the desktop's thumbnailer for TXD files. It drives the
// thumbnail module beside it exactly as Explorer drives the DLL, and writes the bitmap as PNG.

#include "thumbnails/ClassIds.h"
#include "thumbnails/ComTypes.h"
#include "thumbnails/FileStream.h"
#include "textures/PngWriting.h"

#include <QCoreApplication>
#include <QImage>
#include <QSaveFile>
#include <QString>

#include <dlfcn.h>

#include <cstdio>
#include <exception>

namespace {

using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);

constexpr GUID toGuid(const ClassId& id)
{
    return {id.data1, id.data2, id.data3, {id.data4[0], id.data4[1], id.data4[2], id.data4[3], id.data4[4],
                                           id.data4[5], id.data4[6], id.data4[7]}};
}

int failWith(const QString& message)
{
    std::fprintf(stderr, "klvn-thumbnailer: %s\n", qPrintable(message));
    return 1;
}

QString hresultText(HRESULT hr)
{
    return QStringLiteral("0x%1").arg(std::uint32_t(hr), 8, 16, QLatin1Char('0'));
}

// Releases a COM reference when it goes out of scope.
template <class T> struct Held {
    T* p = nullptr;
    ~Held()
    {
        if (p)
            p->Release();
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool sizeOk = false;
    const unsigned size = argc == 5 ? QString::fromLocal8Bit(argv[2]).toUInt(&sizeOk) : 0;
    if (argc != 5 || QByteArray(argv[1]) != "-s" || !sizeOk || size == 0) {
        std::fprintf(stderr, "usage: klvn-thumbnailer -s SIZE INPUT OUTPUT\n");
        return 2;
    }
    const QString input = QString::fromLocal8Bit(argv[3]);
    const QString output = QString::fromLocal8Bit(argv[4]);

    const QString modulePath = QCoreApplication::applicationDirPath() + QStringLiteral("/KLVNThumbnails.so");
    void* module = dlopen(QFile::encodeName(modulePath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return failWith(QStringLiteral("Cannot load %1: %2").arg(modulePath, QString::fromLocal8Bit(dlerror())));
    const auto getClassObject = reinterpret_cast<GetClassObject>(dlsym(module, "DllGetClassObject"));
    if (!getClassObject)
        return failWith(QStringLiteral("%1 has no DllGetClassObject").arg(modulePath));

    QImage image;
    {
        Held<IClassFactory> factory;
        Held<IThumbnailProvider> provider;
        Held<IInitializeWithStream> initializer;
        Held<FileStream> stream;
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
        hr = initializer.p->Initialize(stream.p, 0);
        HBITMAP bitmap = nullptr;
        WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
        if (SUCCEEDED(hr))
            hr = provider.p->GetThumbnail(size, &bitmap, &alpha);
        if (FAILED(hr) || !bitmap)
            return failWith(QStringLiteral("No thumbnail for %1 (%2)").arg(input, hresultText(hr)));
        // The section's rows are top-down premultiplied 0xAARRGGBB, which is this image format.
        const BITMAPINFOHEADER& header = bitmap->header;
        image = QImage(bitmap->bits, header.biWidth, -header.biHeight, header.biWidth * 4,
                       QImage::Format_ARGB32_Premultiplied)
                    .copy();
        DeleteObject(bitmap);
    }
    dlclose(module);

    QByteArray png;
    try {
        if (!image.isNull())
            png = pngBytes(image);
    } catch (const std::exception&) {
    }
    QSaveFile file(output);
    if (png.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit())
        return failWith(QStringLiteral("Cannot write %1").arg(output));
    return 0;
}
