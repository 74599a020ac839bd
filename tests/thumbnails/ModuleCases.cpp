/*
 * Checks a thumbnail module through its DLL exports, covering COM rules as well as pixels.
 * moduleCases builds a list of named functions; runModuleCase runs one and then asks whether the
 * module can unload, so a reference or lock left behind fails the case that left it. Image cases
 * build a dictionary in memory, wrap it in a stream, go through factory, provider, Initialize and
 * GetThumbnail in that order, and compare the bitmap with means computed here. Checks append text
 * to a Failures list and carry on, so one run can report several faults.
 */
#include "tests/thumbnails/ModuleCases.h"

#include "support/PlainTxd.h"
#include "support/U32At.h"
#include "thumbnails/ClassIds.h"
#include "thumbnails/ComObject.h"

#include <algorithm>
#include <cstdio>
#include <functional>

// Copies field by field, so nothing depends on ClassId and GUID having the same memory layout.
GUID guidOf(const ClassId& id)
{
    GUID g;
    g.Data1 = id.data1;
    g.Data2 = id.data2;
    g.Data3 = id.data3;
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = id.data4[i];
    return g;
}

namespace {

const GUID Clsid = guidOf(ProviderClsid);
const GUID Unknown = guidOf(UnknownIid);
const GUID ClassFactory = guidOf(ClassFactoryIid);
const GUID ThumbnailProvider = guidOf(ThumbnailProviderIid);
const GUID InitializeWithStream = guidOf(InitializeWithStreamIid);
// IID_IStream: an interface neither of the module's classes has.
const GUID Foreign = guidOf(StreamIid);

// Win32 error 1247 (0x4DF) in HRESULT form, the code a second Initialize must return.
constexpr HRESULT AlreadyInitialized = HRESULT(0x800704DF);

// Stands for an output pointer the module must clear.
void* const Garbage = reinterpret_cast<void*>(std::uintptr_t(0x5A5A5A5A));

std::string hex(std::uint64_t value)
{
    // The longest text is "0x", 16 digits and the terminator, 19 characters, so 24 is enough for
    // any 64-bit value.
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

void expectHr(Failures& failures, const std::string& what, HRESULT actual, HRESULT expected)
{
    // HRESULT is signed, so a failure code widened directly to 64 bits would print as
    // 0xFFFFFFFF80004005; going through uint32_t keeps it at 0x80004005.
    if (actual != expected)
        failures.push_back(what + ": " + hex(std::uint32_t(actual)) + ", expected " + hex(std::uint32_t(expected)));
}

void expectNumber(Failures& failures, const std::string& what, long long actual, long long expected)
{
    if (actual != expected)
        failures.push_back(what + ": " + std::to_string(actual) + ", expected " + std::to_string(expected));
}

void expectTrue(Failures& failures, const std::string& what, bool holds)
{
    if (!holds)
        failures.push_back(what);
}

// Takes the pointer by reference so that the module writes into the caller's own variable, in the
// void** form that COM output parameters use.
template <class T> void** out(T*& pointer)
{
    return reinterpret_cast<void**>(&pointer);
}

// The caller owns the returned reference and must release it. The pointer starts out null, so a
// call that fails without writing it yields null, which callers test before going on.
IClassFactory* factoryOf(const ModuleExports& module, Failures& failures)
{
    IClassFactory* factory = nullptr;
    expectHr(failures, "DllGetClassObject", module.getClassObject(Clsid, ClassFactory, out(factory)), S_OK);
    return factory;
}

// A fresh provider's thumbnail interface; the factory is already released.
IThumbnailProvider* newProvider(const ModuleExports& module, Failures& failures)
{
    IClassFactory* factory = factoryOf(module, failures);
    if (!factory)
        return nullptr;
    IThumbnailProvider* provider = nullptr;
    expectHr(failures, "CreateInstance", factory->CreateInstance(nullptr, ThumbnailProvider, out(provider)), S_OK);
    // Released before the provider is used, so the cases built on this also show that a provider
    // does not need its factory to stay alive.
    factory->Release();
    return provider;
}

// QueryInterface adds a reference to the provider's object, so a non-null result needs its own
// Release besides the provider's.
IInitializeWithStream* initializerOf(IThumbnailProvider* provider, Failures& failures)
{
    IInitializeWithStream* initializer = nullptr;
    expectHr(failures, "QueryInterface(IInitializeWithStream)",
             provider->QueryInterface(InitializeWithStream, out(initializer)), S_OK);
    return initializer;
}

// Pixels from a small linear congruential generator: every channel and alpha vary.
PlainTexture patterned(int width, int height, std::uint32_t platform = 9)
{
    PlainTexture t;
    t.width = width;
    t.height = height;
    t.platform = platform;
    t.pixels.resize(std::size_t(width) * std::size_t(height));
    // The seed comes from the size alone, so equal sizes give equal pixels on every run: 4x4
    // starts from 12345 + 124 + 4 = 12473. The unsigned arithmetic below wraps modulo 2^32 by
    // design of the generator.
    std::uint32_t state = 12345u + std::uint32_t(width) * 31u + std::uint32_t(height);
    for (std::uint32_t& p : t.pixels) {
        state = state * 1664525u + 1013904223u;
        p = state;
    }
    return t;
}

PlainTexture uniform(int width, int height, std::uint32_t pixel)
{
    PlainTexture t;
    t.width = width;
    t.height = height;
    t.pixels.assign(std::size_t(width) * std::size_t(height), pixel);
    return t;
}

PlainBytes nativeOf(const PlainTexture& texture)
{
    return plainNativeChunk(plainNativeStruct(texture));
}

// Declares one texture and holds one, so the count and the content agree; cases that need a
// mismatch call plainDictionary themselves.
PlainBytes dictionaryOf(const PlainTexture& texture)
{
    return plainDictionary(1, {nativeOf(texture)});
}

// Offsets in a dictionary whose first child is a native.
constexpr std::size_t DictionarySizeAt = 4;
// Each chunk header takes 12 bytes, with the type at its start and the size 4 bytes in. The
// dictionary's Struct header therefore starts at 12 and has its size at 16; its 4-byte body at 24
// puts the native at 28, the native's Struct at 40 and that Struct's body at 52. The width lies 80
// bytes into the body, at 132.
constexpr std::size_t DictionaryStructSizeAt = 16;
constexpr std::size_t NativeTypeAt = 28;
constexpr std::size_t NativeSizeAt = 32;
constexpr std::size_t NativeStructTypeAt = 40;
constexpr std::size_t NativeStructSizeAt = 44;
constexpr std::size_t StructBodyAt = 52;
constexpr std::size_t WidthAt = StructBodyAt + 80;

// The box rule worked by hand: alpha is the mean alpha, each colour the mean of colour times
// alpha over 255, all truncated.
std::uint32_t premultipliedMean(const PlainTexture& t, int x0, int x1, int y0, int y1)
{
    // Sums stay undivided until the end, because truncating per pixel would lose fractions that
    // together make a whole step. Two pixels of alpha 128 with red 3 and 1 sum to 512, and 512 /
    // (255 * 2) gives 1; dividing each first would give (1 + 0) / 2 = 0. The ranges exclude x1 and
    // y1, and the box must hold at least one pixel, or n is zero.
    std::uint64_t a = 0, r = 0, g = 0, b = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t p = t.pixels[std::size_t(y) * std::size_t(t.width) + std::size_t(x)];
            const std::uint64_t pa = p >> 24;
            a += pa;
            r += pa * ((p >> 16) & 255);
            g += pa * ((p >> 8) & 255);
            b += pa * (p & 255);
        }
    const std::uint64_t n = std::uint64_t(x1 - x0) * std::uint64_t(y1 - y0);
    return std::uint32_t(a / n) << 24 | std::uint32_t(r / (255 * n)) << 16 | std::uint32_t(g / (255 * n)) << 8 |
           std::uint32_t(b / (255 * n));
}

// Half-open ranges: x0 and y0 belong to the box, x1 and y1 do not.
struct Box {
    int x0, x1, y0, y1;
};

// What one GetThumbnail call left behind. The alpha type is kept as an int so that values outside
// the enumeration, such as the initial -1, can be compared and printed. The bitmap view means
// something only when bitmapReturned is true.
struct Thumbnail {
    HRESULT result = S_OK;
    int alpha = -1;
    bool bitmapReturned = false;
    BitmapView bitmap;
};

// One provider, initialised with a stream over bytes, asked for `calls` thumbnails of cx.
std::vector<Thumbnail> thumbnailsOf(const ModuleExports& module, const PlainBytes& bytes, UINT cx, Failures& failures,
                                    int calls = 1)
{
    std::vector<Thumbnail> results;
    IThumbnailProvider* provider = newProvider(module, failures);
    // An empty result means no provider could be made; callers have to handle it.
    if (!provider)
        return results;
    IInitializeWithStream* initializer = initializerOf(provider, failures);
    IStream* stream = streamOver(bytes);
    if (initializer)
        expectHr(failures, "Initialize", initializer->Initialize(stream, 0), S_OK);
    for (int i = 0; i < calls; ++i) {
        Thumbnail t;
        // Both outputs get values a correct call has to replace, afresh in each round so that an
        // earlier result cannot pass for a new one. The 7 is none of the WTS_ALPHATYPE values, so
        // an alpha output left alone shows up as 7.
        HBITMAP bitmap = reinterpret_cast<HBITMAP>(Garbage);
        WTS_ALPHATYPE alpha = WTS_ALPHATYPE(7);
        t.result = provider->GetThumbnail(cx, &bitmap, &alpha);
        t.alpha = int(alpha);
        // The marker is not a real handle, so it must reach neither viewBitmap nor DeleteObject.
        if (bitmap == reinterpret_cast<HBITMAP>(Garbage)) {
            failures.push_back("GetThumbnail left the bitmap pointer unset");
        } else if (bitmap) {
            t.bitmapReturned = true;
            t.bitmap = viewBitmap(bitmap);
            // The caller of GetThumbnail owns the bitmap. It is viewed first and deleted here,
            // while the comparison of t.bitmap happens after this function has returned.
            DeleteObject(bitmap);
        }
        results.push_back(t);
    }
    // Gives up this function's own reference; one taken by Initialize goes when the provider is
    // destroyed.
    stream->Release();
    if (initializer)
        initializer->Release();
    provider->Release();
    return results;
}

Thumbnail thumbnailOf(const ModuleExports& module, const PlainBytes& bytes, UINT cx, Failures& failures)
{
    std::vector<Thumbnail> results = thumbnailsOf(module, bytes, cx, failures);
    // E_FAIL alone would satisfy a case that expects a failure, but alpha stays at -1 here, which
    // differs from WTSAT_UNKNOWN, so expectFailedThumbnail still reports the missing provider.
    if (results.empty()) {
        Thumbnail none;
        none.result = E_FAIL;
        return none;
    }
    return results.front();
}

// Failure has three parts: the exact code, no bitmap, and an alpha type reset to WTSAT_UNKNOWN
// rather than left at the value set before the call.
void expectFailedThumbnail(Failures& failures, const Thumbnail& t, HRESULT expected)
{
    expectHr(failures, "GetThumbnail", t.result, expected);
    expectTrue(failures, "a failed call returns no bitmap", !t.bitmapReturned);
    expectNumber(failures, "alpha type of a failed call", t.alpha, WTSAT_UNKNOWN);
}

// A thumbnail of the given size: top-down 32-bit rows, pixels as pixelAt says.
void expectBitmap(Failures& failures, const Thumbnail& t, long width, long height,
                  const std::function<std::uint32_t(int x, int y)>& pixelAt)
{
    expectHr(failures, "GetThumbnail", t.result, S_OK);
    expectNumber(failures, "alpha type", t.alpha, WTSAT_ARGB);
    if (!t.bitmapReturned) {
        failures.push_back("no bitmap returned");
        return;
    }
    expectNumber(failures, "bitmap width", t.bitmap.width, width);
    expectNumber(failures, "bitmap height", t.bitmap.height, height);
    expectNumber(failures, "bits per pixel", t.bitmap.bitsPerPixel, 32);
    expectTrue(failures, "rows stored top-down", t.bitmap.topDown);
    // The loop below indexes by the expected width and height, so a different pixel count must end
    // the check here to stay within the vector.
    if (t.bitmap.pixels.size() != std::size_t(width * height)) {
        failures.push_back("pixel count " + std::to_string(t.bitmap.pixels.size()));
        return;
    }
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t expected = pixelAt(x, y);
            const std::uint32_t actual = t.bitmap.pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            // wrong goes up only for pixels that differ, since && skips it for a match. The first
            // three are described and the rest merely counted: ten bad pixels give three messages
            // and then a total of 10.
            if (actual != expected && wrong++ < 3)
                failures.push_back("pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): " + hex(actual) +
                                   ", expected " + hex(expected));
        }
    if (wrong > 3)
        failures.push_back(std::to_string(wrong) + " pixels differ in all");
}

// cx is the size requested; width and height are the size the thumbnail must have. box says which
// source pixels premultipliedMean has to average for a thumbnail pixel, so each case carries its
// own scaling rule.
struct ScaleCase {
    std::string name;
    PlainTexture texture;
    UINT cx;
    long width, height;
    std::function<Box(int x, int y)> box; // source pixels of thumbnail pixel (x, y)
};

std::vector<ScaleCase> scaleCases()
{
    // For shrinking by a whole factor. With side 2, thumbnail pixel (1, 0) covers source columns 2
    // and 3 and rows 0 and 1.
    const auto square = [](int side) {
        return [side](int x, int y) { return Box{x * side, x * side + side, y * side, y * side + side}; };
    };
    // For enlarging by a whole factor. With times 6, thumbnail columns 6 to 11 all divide down to
    // source column 1, and each box is a single pixel.
    const auto repeated = [](int times) {
        return [times](int x, int y) { return Box{x / times, x / times + 1, y / times, y / times + 1}; };
    };
    // The longer side is scaled to cx, or to 1024 if cx is larger, and the other side follows in
    // proportion: 2048x512 at 2000 becomes 1024x256, which is again a factor of 2. For 1x300 at
    // 256 the width would truncate to 0, so 1 is expected.
    return {
        {"512x256 at 256 averages 2x2 boxes", patterned(512, 256), 256, 256, 128, square(2)},
        {"16x16 D3D8 at 96 repeats each pixel over 6x6", patterned(16, 16, 8), 96, 96, 96, repeated(6)},
        {"cx 2000 is clamped to 1024", patterned(2048, 512), 2000, 1024, 256, square(2)},
        {"1x300 at 256 keeps a width of 1", patterned(1, 300), 256, 1, 256,
         [](int, int y) {
             // Both edges truncate, so rows are shared out unevenly: y = 4 covers source row 4
             // alone (1200 / 256 and 1500 / 256 give 4 and 5), while y = 5 covers rows 5 and 6 (5
             // and 7). The max states that a box has at least one row.
             const int y0 = y * 300 / 256;
             return Box{0, 1, y0, std::max(y0 + 1, (y + 1) * 300 / 256)};
         }},
        {"cx 1 gives one pixel averaging everything", patterned(6, 4), 1, 1, 1,
         [](int, int) { return Box{0, 6, 0, 4}; }},
    };
}

// Dictionaries whose first texture cannot be thumbnailed, each with what is wrong.
std::vector<std::pair<std::string, PlainBytes>> unreadableDictionaries()
{
    const PlainBytes valid = dictionaryOf(patterned(4, 4));
    const std::uint32_t structSize = u32At(valid, NativeStructSizeAt);
    // Starts from a new copy of the valid dictionary each time, so an entry differs from it just
    // in the fields listed. Fields are pairs of byte offset and 32-bit value.
    const auto patched = [&](std::initializer_list<std::pair<std::size_t, std::uint32_t>> fields) {
        PlainBytes b = valid;
        for (const auto& [at, value] : fields)
            storeU32(b, at, value);
        return b;
    };
    PlainTexture cube = patterned(4, 4);
    cube.d3d9Flags = 0x03;
    PlainTexture console = patterned(4, 4);
    console.platform = 5;
    PlainBytes cut = valid;
    // One byte less than StructBodyAt, so the last of the four leading headers is incomplete.
    cut.resize(51);
    PlainBytes noDimensions = valid;
    // Changes the width alone and leaves all sizes consistent, so the headers pass and the texture
    // itself has to be refused.
    storeU32(noDimensions, WidthAt, 0);

    // A good second texture shows that the module does not skip ahead to one it can read. Size
    // entries sit just past a limit: the dictionary body must exceed the native's by 28 (16 for
    // its Struct, 12 for the native header), so 27 is one short, as 11 is for the native's 12.
    // Above 96 MiB the outer sizes grow too, leaving the cap as the reason. In the wrapping entry,
    // 0xFFFFFFF0 + 28 is 12 in 32 bits, which would seem to fit into 0x10.
    return {
        {"a cube map first, a good texture second", plainDictionary(2, {nativeOf(cube), nativeOf(patterned(4, 4))})},
        {"platform 5 first, a good texture second", plainDictionary(2, {nativeOf(console), nativeOf(patterned(4, 4))})},
        {"texture count 0 with a native following", plainDictionary(0, {nativeOf(patterned(4, 4))})},
        {"51 bytes", cut},
        {"an empty stream", {}},
        {"not a dictionary", patched({{0, 0x15}})},
        {"dictionary Struct of 8 bytes", patched({{DictionaryStructSizeAt, 8}})},
        {"first child not a texture native", patched({{NativeTypeAt, 0x14}})},
        {"native without its Struct", patched({{NativeStructTypeAt, 0x02}})},
        {"native struct of 91 bytes", patched({{NativeStructSizeAt, 91}})},
        {"native struct above 96 MiB",
         patched({{NativeStructSizeAt, 0x6000001}, {NativeSizeAt, 0x6000001 + 12}, {DictionarySizeAt, 0x6000001 + 40}})},
        {"dictionary body 27 bytes beyond the native",
         patched({{DictionarySizeAt, u32At(valid, NativeSizeAt) + 27}})},
        {"native body 11 bytes beyond its struct", patched({{NativeSizeAt, structSize + 11}})},
        {"sizes that would wrap in 32 bits", patched({{NativeSizeAt, 0xFFFFFFF0u}, {DictionarySizeAt, 0x10}})},
        {"native struct longer than the stream",
         patched({{NativeStructSizeAt, structSize + 100},
                  {NativeSizeAt, u32At(valid, NativeSizeAt) + 100},
                  {DictionarySizeAt, u32At(valid, DictionarySizeAt) + 100}})},
        {"first texture undecodable (no dimensions)", noDimensions},
    };
}

// --- COM rules ---

void classObjectRules(const ModuleExports& module, Failures& failures)
{
    expectHr(failures, "DllGetClassObject with a null output", module.getClassObject(Clsid, ClassFactory, nullptr),
             E_POINTER);

    // A non-null marker, because a pointer that started as null could not show whether the module
    // cleared it.
    void* object = Garbage;
    expectHr(failures, "DllGetClassObject for another class", module.getClassObject(ThumbnailProvider, ClassFactory, &object),
             CLASS_E_CLASSNOTAVAILABLE);
    expectTrue(failures, "another class clears the output", object == nullptr);

    object = Garbage;
    expectHr(failures, "DllGetClassObject for a foreign interface", module.getClassObject(Clsid, Foreign, &object),
             E_NOINTERFACE);
    expectTrue(failures, "a foreign interface clears the output", object == nullptr);
    // The class was right and only the interface was refused, so a factory may have been made on
    // the way; S_OK shows that none is still counted.
    expectHr(failures, "the refused factory is destroyed again", module.canUnloadNow(), S_OK);

    IUnknown* unknown = nullptr;
    expectHr(failures, "DllGetClassObject for IUnknown", module.getClassObject(Clsid, Unknown, out(unknown)), S_OK);
    if (unknown) {
        expectHr(failures, "a live factory keeps the module", module.canUnloadNow(), S_FALSE);
        // Release returns the references left, so 0 proves that DllGetClassObject handed out
        // exactly one.
        expectNumber(failures, "the factory's only reference", long(unknown->Release()), 0);
    }
}

void factoryRules(const ModuleExports& module, Failures& failures)
{
    IClassFactory* factory = factoryOf(module, failures);
    if (!factory)
        return;
    expectHr(failures, "factory QueryInterface with a null output", factory->QueryInterface(ClassFactory, nullptr), E_POINTER);
    void* object = Garbage;
    expectHr(failures, "factory QueryInterface for a foreign interface", factory->QueryInterface(Foreign, &object),
             E_NOINTERFACE);
    expectTrue(failures, "the factory clears a refused output", object == nullptr);
    IUnknown* unknown = nullptr;
    expectHr(failures, "factory QueryInterface for IUnknown", factory->QueryInterface(Unknown, out(unknown)), S_OK);
    expectTrue(failures, "IUnknown is the factory itself", static_cast<void*>(unknown) == static_cast<void*>(factory));
    // The count is 1 from factoryOf and 2 with the IUnknown; the two refused queries must have
    // added nothing. AddRef therefore gives 3, and the releases give 2 and then 1, which leaves
    // the original reference for the calls below.
    expectNumber(failures, "AddRef", long(factory->AddRef()), 3);
    expectNumber(failures, "Release", long(factory->Release()), 2);
    if (unknown)
        expectNumber(failures, "Release of the IUnknown", long(unknown->Release()), 1);

    expectHr(failures, "CreateInstance with a null output", factory->CreateInstance(nullptr, ThumbnailProvider, nullptr),
             E_POINTER);
    object = Garbage;
    // The factory serves merely as a non-null outer pointer. Aggregation has to be refused for any
    // such pointer.
    expectHr(failures, "CreateInstance with an outer object",
             factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), ThumbnailProvider, &object),
             CLASS_E_NOAGGREGATION);
    expectTrue(failures, "aggregation clears the output", object == nullptr);
    object = Garbage;
    expectHr(failures, "CreateInstance for a foreign interface", factory->CreateInstance(nullptr, ClassFactory, &object),
             E_NOINTERFACE);
    expectTrue(failures, "a refused instance clears the output", object == nullptr);
    // Each interface the provider has must work as the first one asked for. A final count of 0
    // rules out an extra reference left from creating the object before querying it.
    for (const GUID* iid : {&Unknown, &ThumbnailProvider, &InitializeWithStream}) {
        IUnknown* provider = nullptr;
        expectHr(failures, "CreateInstance for a provider interface", factory->CreateInstance(nullptr, *iid, out(provider)),
                 S_OK);
        if (provider)
            expectNumber(failures, "a new provider's only reference", long(provider->Release()), 0);
    }

    // The lock is taken through this factory and undone through a second one, which shows that it
    // belongs to the module and not to the object. In between no object is alive, so the lock
    // alone must keep canUnloadNow at S_FALSE. It has to be undone, or the unload check in
    // runModuleCase fails.
    expectHr(failures, "LockServer(TRUE)", factory->LockServer(1), S_OK);
    expectNumber(failures, "last factory release", long(factory->Release()), 0);
    expectHr(failures, "a server lock keeps the module", module.canUnloadNow(), S_FALSE);
    IClassFactory* second = factoryOf(module, failures);
    if (second) {
        expectHr(failures, "LockServer(FALSE)", second->LockServer(0), S_OK);
        second->Release();
    }
}

void providerInterfaceRules(const ModuleExports& module, Failures& failures)
{
    IThumbnailProvider* provider = newProvider(module, failures);
    if (!provider)
        return;
    IInitializeWithStream* initializer = initializerOf(provider, failures);
    if (!initializer) {
        provider->Release();
        return;
    }
    // One object implementing two interfaces has a separate interface pointer for each, so a query
    // that returned the same address for both would lead to calls through the wrong function
    // table.
    expectTrue(failures, "the two interfaces are distinct pointers",
               static_cast<void*>(initializer) != static_cast<void*>(provider));
    // Both interfaces lead to the same IUnknown and share one count.
    IUnknown* viaThumbnail = nullptr;
    IUnknown* viaInitializer = nullptr;
    expectHr(failures, "QueryInterface(IUnknown) via the provider", provider->QueryInterface(Unknown, out(viaThumbnail)), S_OK);
    expectHr(failures, "QueryInterface(IUnknown) via the initializer",
             initializer->QueryInterface(Unknown, out(viaInitializer)), S_OK);
    // COM defines identity by the IUnknown pointer: two interfaces belong to one object when this
    // query gives the same address through both.
    expectTrue(failures, "one identity through either interface", viaThumbnail == viaInitializer);
    expectTrue(failures, "IUnknown is the primary interface",
               static_cast<void*>(viaThumbnail) == static_cast<void*>(provider));
    IThumbnailProvider* back = nullptr;
    expectHr(failures, "QueryInterface(IThumbnailProvider) via the initializer",
             initializer->QueryInterface(ThumbnailProvider, out(back)), S_OK);
    expectTrue(failures, "the initializer leads back to the provider", back == provider);
    // Five references are held by now: provider, initializer, viaThumbnail, viaInitializer and
    // back. AddRef through one interface makes 6 and Release through the other makes 5, which
    // holds only if they share a counter.
    expectNumber(failures, "AddRef via the initializer counts every reference", long(initializer->AddRef()), 6);
    expectNumber(failures, "Release via the provider", long(provider->Release()), 5);

    expectHr(failures, "provider QueryInterface with a null output", provider->QueryInterface(Unknown, nullptr), E_POINTER);
    void* object = Garbage;
    expectHr(failures, "provider QueryInterface for a foreign interface", initializer->QueryInterface(ClassFactory, &object),
             E_NOINTERFACE);
    expectTrue(failures, "the provider clears a refused output", object == nullptr);

    // The cast gives the braced list a single element type. These three releases take the count
    // from 5 to 2, the value the last two checks start from: 1 after the initializer, 0 after the
    // provider.
    for (IUnknown* reference : {static_cast<IUnknown*>(back), viaInitializer, viaThumbnail})
        if (reference)
            reference->Release();
    expectHr(failures, "a live provider keeps the module", module.canUnloadNow(), S_FALSE);
    expectNumber(failures, "release via the initializer", long(initializer->Release()), 1);
    expectNumber(failures, "last release via the provider", long(provider->Release()), 0);
}

void initializeRules(const ModuleExports& module, Failures& failures)
{
    IThumbnailProvider* provider = newProvider(module, failures);
    if (!provider)
        return;
    IInitializeWithStream* initializer = initializerOf(provider, failures);
    IStream* stream = streamOver(dictionaryOf(patterned(4, 4)));
    IStream* other = streamOver(dictionaryOf(patterned(4, 4)));
    if (initializer) {
        // Comes before the good call on purpose: a refused null stream must not count as
        // initialisation, or the next line would get AlreadyInitialized.
        expectHr(failures, "Initialize with a null stream", initializer->Initialize(nullptr, 0), E_POINTER);
        expectHr(failures, "Initialize", initializer->Initialize(stream, 0x10 /* mode, ignored */), S_OK);
        expectHr(failures, "a second Initialize", initializer->Initialize(other, 0), AlreadyInitialized);
        initializer->Release();
    }
    // The provider holds one reference of its stream, and of the refused one none.
    expectNumber(failures, "stream references while held", long(stream->AddRef()), 3);
    stream->Release();
    expectNumber(failures, "the refused stream is not kept", long(other->Release()), 0);
    provider->Release();
    // Down to this function's own reference once the provider is gone, so the last Release gives
    // 0.
    expectNumber(failures, "the provider released its stream", long(stream->Release()), 0);
}

void getThumbnailRules(const ModuleExports& module, Failures& failures)
{
    IThumbnailProvider* provider = newProvider(module, failures);
    if (!provider)
        return;
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(Garbage);
    WTS_ALPHATYPE alpha = WTS_ALPHATYPE(7);
    // Null outputs are tested while no stream is set, so E_POINTER has to win over the
    // E_INVALIDARG that an uninitialised provider gives otherwise.
    expectHr(failures, "GetThumbnail without a bitmap output", provider->GetThumbnail(32, nullptr, &alpha), E_POINTER);
    expectHr(failures, "GetThumbnail without an alpha output", provider->GetThumbnail(32, &bitmap, nullptr), E_POINTER);
    expectHr(failures, "GetThumbnail before Initialize", provider->GetThumbnail(32, &bitmap, &alpha), E_INVALIDARG);
    expectTrue(failures, "outputs cleared before Initialize", bitmap == nullptr && alpha == WTSAT_UNKNOWN);

    IInitializeWithStream* initializer = initializerOf(provider, failures);
    IStream* stream = streamOver(dictionaryOf(patterned(4, 4)));
    if (initializer) {
        initializer->Initialize(stream, 0);
        initializer->Release();
    }
    // Set again because the earlier call cleared them. With a readable stream now in place, cx 0
    // is the one argument left to refuse.
    bitmap = reinterpret_cast<HBITMAP>(Garbage);
    alpha = WTS_ALPHATYPE(7);
    expectHr(failures, "GetThumbnail at cx 0", provider->GetThumbnail(0, &bitmap, &alpha), E_INVALIDARG);
    expectTrue(failures, "outputs cleared at cx 0", bitmap == nullptr && alpha == WTSAT_UNKNOWN);
    stream->Release();
    provider->Release();
}

// --- thumbnails ---

void laterBytesNeverRead(const ModuleExports& module, Failures& failures)
{
    // The first texture, then a dictionary body that claims 2 GiB and holds junk.
    const PlainTexture first = patterned(8, 4);
    // The count claims 200 textures where one is present, so a module that walked the whole list
    // would run into the junk.
    PlainBytes bytes = plainDictionary(200, {nativeOf(first)});
    bytes.resize(bytes.size() - 12); // no closing Extension
    bytes.insert(bytes.end(), 40, 0xEE);
    storeU32(bytes, DictionarySizeAt, 0x7FFFFFFF);
    // At cx 8 an 8x4 texture keeps its size, so each box is one pixel and just the
    // premultiplication changes the colours.
    expectBitmap(failures, thumbnailOf(module, bytes, 8, failures), 8, 4,
                 [&](int x, int y) { return premultipliedMean(first, x, x + 1, y, y + 1); });
}

// Passes every call on to a stream and keeps the largest Read asked of it: the module's buffer
// for that Read is at least as large.
class LargestRead final : public IStream {
public:
    // Takes over the caller's reference without adding one; the destructor releases it.
    explicit LargestRead(IStream* inner) : inner(inner) {}
    ~LargestRead() { inner->Release(); }
    ULONG largest = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        // Hands out this wrapper and not inner, so Reads made through a queried pointer are
        // measured too.
        return querySingleInterface(static_cast<IStream*>(this), StreamIid, riid, ppv);
    }
    // Lives on the caller's stack; counted only so that the module's references balance.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    // Does not delete at zero, unlike MemoryStream::Release, because the object is a local
    // variable.
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override
    {
        largest = std::max(largest, cb);
        return inner->Read(pv, cb, pcbRead);
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override
    {
        return inner->Seek(move, origin, newPosition);
    }
#ifdef _WIN32
    // On Windows IStream also declares these as pure virtual, so the class cannot be instantiated
    // without them. They forward unchanged and do not affect largest.
    HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* written) override { return inner->Write(pv, cb, written); }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override { return inner->SetSize(size); }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream* to, ULARGE_INTEGER cb, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override
    {
        return inner->CopyTo(to, cb, read, written);
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override { return inner->Commit(flags); }
    HRESULT STDMETHODCALLTYPE Revert() override { return inner->Revert(); }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER at, ULARGE_INTEGER cb, DWORD type) override
    {
        return inner->LockRegion(at, cb, type);
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER at, ULARGE_INTEGER cb, DWORD type) override
    {
        return inner->UnlockRegion(at, cb, type);
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override { return inner->Stat(stat, flags); }
    HRESULT STDMETHODCALLTYPE Clone(IStream** clone) override { return inner->Clone(clone); }
#endif

private:
    IStream* inner;
    ULONG references = 1;
};

// The module runs inside the file manager: a small file that declares a huge texture must be
// refused before a buffer of the declared size is made, not after a Read that comes up short.
void declaredSizesMeetTheStream(const ModuleExports& module, Failures& failures)
{
    constexpr std::uint32_t declared = 0x6000000; // the largest struct a native may declare
    PlainBytes bytes = dictionaryOf(patterned(4, 4));
    storeU32(bytes, NativeStructSizeAt, declared);
    // The outer sizes follow the declared one: 12 for the Struct header inside the native, then 40
    // for what precedes the Struct body in the dictionary, with 12 to spare. The headers agree
    // with each other, and the contradiction lies with the stream's length.
    storeU32(bytes, NativeSizeAt, declared + 12);
    storeU32(bytes, DictionarySizeAt, declared + 12 + 40);
    // Fixes the length whatever the builder produced; the patched headers lie in the first 52
    // bytes and are kept.
    bytes.resize(232);
    IThumbnailProvider* provider = newProvider(module, failures);
    if (!provider)
        return;
    IInitializeWithStream* initializer = initializerOf(provider, failures);
    LargestRead stream(streamOver(bytes));
    if (initializer) {
        expectHr(failures, "Initialize", initializer->Initialize(&stream, 0), S_OK);
        initializer->Release();
    }
    HBITMAP bitmap = nullptr;
    WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
    expectHr(failures, "GetThumbnail of a 232-byte file declaring 96 MiB", provider->GetThumbnail(64, &bitmap, &alpha),
             E_FAIL);
    // Must come before stream goes out of scope: the provider holds a pointer to this local object
    // and releases it when destroyed.
    provider->Release();
    expectTrue(failures, "no Read asks for more than the 232 bytes the stream holds", stream.largest <= bytes.size());
}

void everyCallRereads(const ModuleExports& module, Failures& failures)
{
    const PlainTexture texture = patterned(4, 2);
    // Both calls go to one provider and one stream. The first leaves the stream position behind
    // the data it read, so the second succeeds only if the module seeks back.
    const std::vector<Thumbnail> calls = thumbnailsOf(module, dictionaryOf(texture), 4, failures, 2);
    for (const Thumbnail& t : calls)
        expectBitmap(failures, t, 4, 2, [&](int x, int y) { return premultipliedMean(texture, x, x + 1, y, y + 1); });
    // Without a provider the vector is empty and the loop checks nothing; the count makes that a
    // failure.
    expectNumber(failures, "calls answered", long(calls.size()), 2);
}

} // namespace

std::vector<ModuleCase> moduleCases()
{
    std::vector<ModuleCase> cases = {
        {"DllGetClassObject rules", classObjectRules},
        {"Factory rules", factoryRules},
        {"Provider interfaces share one object", providerInterfaceRules},
        {"Initialize rules", initializeRules},
        {"GetThumbnail argument rules", getThumbnailRules},
        {"only the first texture is read", laterBytesNeverRead},
        {"every call re-reads the stream from its start", everyCallRereads},
        {"declared sizes are checked against the stream before any buffer is made", declaredSizesMeetTheStream},
        {"a fully transparent texture gives zeros",
         [](const ModuleExports& module, Failures& failures) {
             // The source is white with alpha 0. Weighting by alpha must turn it into 0, where a
             // plain average of the colours would keep 0x00FFFFFF.
             expectBitmap(failures, thumbnailOf(module, dictionaryOf(uniform(8, 8, 0x00FFFFFF)), 4, failures), 4, 4,
                          [](int, int) { return 0u; });
         }},
        {"half-transparent red alone in its box gives 0x80800000",
         [](const ModuleExports& module, Failures& failures) {
             // Alpha 0x80 is 128, and red becomes 128 * 255 / 255 = 128, so both bytes are 0x80.
             // Enlarging 1x1 to 3x3 repeats that value nine times.
             expectBitmap(failures, thumbnailOf(module, dictionaryOf(uniform(1, 1, 0x80FF0000)), 3, failures), 3, 3,
                          [](int, int) { return 0x80800000u; });
         }},
    };
    // Each case captures its own copy of scale, since it runs after this loop and the vector from
    // scaleCases are gone. The inner lambda may capture by reference because expectBitmap calls it
    // before returning.
    for (ScaleCase scale : scaleCases())
        cases.push_back({scale.name, [scale](const ModuleExports& module, Failures& failures) {
                             const Thumbnail t = thumbnailOf(module, dictionaryOf(scale.texture), scale.cx, failures);
                             expectBitmap(failures, t, scale.width, scale.height, [&](int x, int y) {
                                 const Box b = scale.box(x, y);
                                 return premultipliedMean(scale.texture, b.x0, b.x1, b.y0, b.y1);
                             });
                         }});
    // bytes is copied into the lambda by an explicit initialiser, because C++17 does not let a
    // structured binding be captured by name. The copy also keeps the data alive after the list is
    // destroyed.
    for (const auto& [what, bytes] : unreadableDictionaries())
        cases.push_back({"E_FAIL: " + what, [bytes = bytes](const ModuleExports& module, Failures& failures) {
                             expectFailedThumbnail(failures, thumbnailOf(module, bytes, 64, failures), E_FAIL);
                         }});
    return cases;
}

Failures runModuleCase(const ModuleCase& moduleCase, const ModuleExports& module)
{
    Failures failures;
    moduleCase.run(module, failures);
    // Runs after the case has returned, when its references and locks should all be gone. The
    // state belongs to the module, so something leaked here would also show up in later cases run
    // on the same loaded module.
    expectHr(failures, "DllCanUnloadNow once every object is released", module.canUnloadNow(), S_OK);
    return failures;
}
