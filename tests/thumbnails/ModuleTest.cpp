/*
 * Runs the shared module cases on the Linux build of the thumbnail module. The file supplies the
 * stream and bitmap view that the cases ask for, loads the module once with dlopen and turns each
 * case into its own gtest test. Two further tests cover what the cases leave to this build: the
 * list of exported symbols, and streams that fail to seek or return short reads.
 */
#include "tests/thumbnails/MemoryStream.h"
#include "tests/thumbnails/ModuleCases.h"

#include "support/PlainTxd.h"
#include "thumbnails/ClassIds.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <dlfcn.h>

IStream* streamOver(const std::vector<std::uint8_t>& bytes)
{
    return new MemoryStream(bytes);
}

BitmapView viewBitmap(HBITMAP bitmap)
{
    const BITMAPINFOHEADER& header = bitmap->header;
    BitmapView view;
    view.width = header.biWidth;
    // A negative biHeight marks a top-down bitmap, so the sign goes into topDown and only the
    // magnitude into height.
    view.height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    view.bitsPerPixel = header.biBitCount;
    view.topDown = header.biHeight < 0;
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(bitmap->bits);
    for (long y = 0; y < view.height; ++y) {
        // Bottom-up memory starts with the lowest row: at height 4, shown row 0 is stored row 3.
        // Rows are width values apart without padding, because 32-bit pixels already end on a
        // four-byte boundary.
        const long stored = view.topDown ? y : view.height - 1 - y;
        view.pixels.insert(view.pixels.end(), pixels + stored * view.width, pixels + (stored + 1) * view.width);
    }
    return view;
}

namespace {

// The module as the shell sees it: loaded from its file, reached through its exports.
const ModuleExports& loadedModule()
{
    // The static is initialised once, and the handle is never closed, so the function pointers
    // stay valid for every test. If loading fails both stay null, which callers must check before
    // use.
    static const ModuleExports exports = [] {
        ModuleExports e;
        void* module = dlopen(KLVN_THUMBNAILS_MODULE, RTLD_NOW | RTLD_LOCAL);
        if (!module)
            return e;
        e.getClassObject = reinterpret_cast<decltype(e.getClassObject)>(dlsym(module, "DllGetClassObject"));
        e.canUnloadNow = reinterpret_cast<decltype(e.canUnloadNow)>(dlsym(module, "DllCanUnloadNow"));
        return e;
    }();
    return exports;
}

class ModuleCaseTest : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(ModuleCaseTest, Holds)
{
    const ModuleExports& module = loadedModule();
    ASSERT_TRUE(module.getClassObject && module.canUnloadNow) << "cannot load " << KLVN_THUMBNAILS_MODULE;
    // All failures of a case are joined into one message, so a single run shows every broken
    // expectation.
    std::string report;
    for (const std::string& failure : runModuleCase(GetParam(), module))
        report += "\n  " + failure;
    EXPECT_TRUE(report.empty()) << GetParam().name << ":" << report;
}

std::string caseName(const ::testing::TestParamInfo<ModuleCase>& info)
{
    std::string name;
    // gtest accepts only letters, digits and underscores in parameter names, and they must be
    // unique: "a b" and "a-b" would collide as "a_b".
    for (char c : info.param.name)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Thumbnails, ModuleCaseTest, ::testing::ValuesIn(moduleCases()), caseName);

TEST(ThumbnailModule, ExportsExactlyTheTwoComEntryPoints)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), QStringLiteral("--format=just-symbols"),
                                    QStringLiteral(KLVN_THUMBNAILS_MODULE)});
    ASSERT_TRUE(nm.waitForFinished(30000));
    QStringList symbols = QString::fromLatin1(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Sorted so that the comparison does not depend on the order in which nm prints.
    symbols.sort();
    EXPECT_EQ(symbols, QStringList({"DllCanUnloadNow", "DllGetClassObject"}));
}

// Streams that fail in ways the shell's memory stream never does.
TEST(ThumbnailModule, FaultyStreamsGiveEFail)
{
    const ModuleExports& module = loadedModule();
    ASSERT_TRUE(module.getClassObject);
    PlainTexture texture;
    texture.width = 4;
    texture.height = 4;
    texture.pixels.assign(16, 0xFF102030);
    const PlainBytes dictionary = plainDictionary(1, {plainNativeChunk(plainNativeStruct(texture))});

    for (const auto& [seekFails, perRead] : {std::pair{true, 0xFFFFFFFFu}, std::pair{false, 51u}, std::pair{false, 100u}}) {
        SCOPED_TRACE(testing::Message() << "seek fails " << seekFails << ", per read " << perRead);
        IClassFactory* factory = nullptr;
        ASSERT_EQ(module.getClassObject(guidOf(ProviderClsid),
                                        guidOf(ClassFactoryIid),
                                        reinterpret_cast<void**>(&factory)),
                  S_OK);
        IInitializeWithStream* initializer = nullptr;
        ASSERT_EQ(factory->CreateInstance(nullptr, guidOf(InitializeWithStreamIid),
                                          reinterpret_cast<void**>(&initializer)),
                  S_OK);
        factory->Release();
        auto* stream = new MemoryStream(dictionary);
        stream->failSeek = seekFails;
        stream->maxPerRead = perRead;
        ASSERT_EQ(initializer->Initialize(stream, 0), S_OK);
        // From here only the reference the provider took in Initialize keeps the stream alive for
        // GetThumbnail.
        stream->Release();
        IThumbnailProvider* provider = nullptr;
        ASSERT_EQ(initializer->QueryInterface(guidOf(ThumbnailProviderIid),
                                              reinterpret_cast<void**>(&provider)),
                  S_OK);
        HBITMAP bitmap = nullptr;
        // Starts at a value other than the expected WTSAT_UNKNOWN, so the check below proves that
        // GetThumbnail wrote it even while failing.
        WTS_ALPHATYPE alpha = WTSAT_ARGB;
        EXPECT_EQ(provider->GetThumbnail(16, &bitmap, &alpha), E_FAIL);
        EXPECT_EQ(bitmap, nullptr);
        EXPECT_EQ(alpha, WTSAT_UNKNOWN);
        provider->Release();
        initializer->Release();
        // S_OK here means the failed call left no object of the module alive.
        EXPECT_EQ(module.canUnloadNow(), S_OK);
    }
}

} // namespace
