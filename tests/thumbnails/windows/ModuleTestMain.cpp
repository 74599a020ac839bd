// Loads KLVNThumbnails.dll from this program's folder as Explorer loads it and runs every
// module case on it; the exit code is the number of failed cases.

#include "tests/thumbnails/ModuleCases.h"

#include <cstdio>
#include <cstring>

// SHCreateMemStream copies the bytes, so the vector need not outlive the stream. An empty vector
// is passed as a null pointer with length 0.
IStream* streamOver(const std::vector<std::uint8_t>& bytes)
{
    return SHCreateMemStream(bytes.empty() ? nullptr : bytes.data(), UINT(bytes.size()));
}

// GDI reports a section's height without its sign, so the rows are fetched in the order they are
// shown and compared with the section's memory.
BitmapView viewBitmap(HBITMAP bitmap)
{
    BitmapView view;
    DIBSECTION section = {};
    // GetObjectW fills a whole DIBSECTION only for a bitmap made as a DIB section. For other
    // bitmaps it returns a smaller size, and the view stays empty.
    if (GetObjectW(bitmap, sizeof section, &section) != int(sizeof section))
        return view;
    view.width = section.dsBm.bmWidth;
    view.height = section.dsBm.bmHeight;
    view.bitsPerPixel = section.dsBm.bmBitsPixel;

    BITMAPINFO shown = {};
    shown.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    shown.bmiHeader.biWidth = view.width;
    // A negative height asks GetDIBits for the top row first, whichever way the bitmap stores its
    // rows.
    shown.bmiHeader.biHeight = -view.height;
    shown.bmiHeader.biPlanes = 1;
    shown.bmiHeader.biBitCount = 32;
    shown.bmiHeader.biCompression = BI_RGB;
    view.pixels.resize(std::size_t(view.width) * std::size_t(view.height));
    HDC dc = CreateCompatibleDC(nullptr);
    const int rows = GetDIBits(dc, bitmap, 0, UINT(view.height), view.pixels.data(), &shown, DIB_RGB_COLORS);
    DeleteDC(dc);
    // An incomplete copy is dropped, which also leaves topDown false below.
    if (rows != view.height)
        view.pixels.clear();

    const auto* memory = static_cast<const std::uint8_t*>(section.dsBm.bmBits);
    // The stride is checked before the comparison, so memcmp runs only over tightly packed 32-bit
    // rows. With rows A above B, bottom-up memory holds B, A and does not match the fetched A, B.
    view.topDown = !view.pixels.empty() && section.dsBm.bmWidthBytes == view.width * 4 &&
                   std::memcmp(memory, view.pixels.data(), view.pixels.size() * 4) == 0;
    return view;
}

int main()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A result of MAX_PATH means the path was cut short, so it cannot be used to find the folder.
    if (length == 0 || length >= MAX_PATH)
        return 1;
    wchar_t* slash = path + length;
    // Stops just after the last separator, so the copy below replaces only the file name:
    // C:\t\run.exe becomes C:\t\KLVNThumbnails.dll.
    while (slash > path && slash[-1] != L'\\' && slash[-1] != L'/')
        --slash;
    lstrcpyW(slash, L"KLVNThumbnails.dll");

    // The path includes the folder, so the DLL beside the program is loaded and not one found
    // elsewhere on the search path.
    HMODULE module = LoadLibraryW(path);
    if (!module) {
        std::printf("cannot load KLVNThumbnails.dll (error %lu)\n", GetLastError());
        return 1;
    }
    ModuleExports exports;
    exports.getClassObject =
        reinterpret_cast<decltype(exports.getClassObject)>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    exports.canUnloadNow =
        reinterpret_cast<decltype(exports.canUnloadNow)>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    if (!exports.getClassObject || !exports.canUnloadNow) {
        std::printf("KLVNThumbnails.dll lacks DllGetClassObject or DllCanUnloadNow\n");
        return 1;
    }

    int failed = 0;
    const std::vector<ModuleCase> cases = moduleCases();
    for (const ModuleCase& moduleCase : cases) {
        const Failures failures = runModuleCase(moduleCase, exports);
        std::printf("%s %s\n", failures.empty() ? "ok  " : "FAIL", moduleCase.name.c_str());
        for (const std::string& failure : failures)
            std::printf("       %s\n", failure.c_str());
        // Counts cases, not expectations: a case with three failures adds one.
        failed += failures.empty() ? 0 : 1;
    }
    std::printf("%d of %d module cases failed\n", failed, int(cases.size()));
    // The pointers in exports are invalid after this, so it has to follow the last case.
    FreeLibrary(module);
    return failed;
}
