#pragma once

// The thumbnail module's cases, driven through its two exports only. Plain C++ without Qt or a
// test framework: the Linux tests run them on KLVNThumbnails.so, the Windows test program on
// KLVNThumbnails.dll under Wine.

#include "thumbnails/ClassIds.h"
#include "thumbnails/ComTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ModuleExports {
    HRESULT(STDAPICALLTYPE* getClassObject)(REFCLSID, REFIID, void**) = nullptr;
    HRESULT(STDAPICALLTYPE* canUnloadNow)() = nullptr;
};

GUID guidOf(const ClassId& id);

// A returned bitmap: its size, its pixels as shown (top row first), and whether its memory holds
// them in that order (a top-down DIB).
struct BitmapView {
    long width = 0;
    long height = 0;
    int bitsPerPixel = 0;
    bool topDown = false;
    std::vector<std::uint32_t> pixels;
};

// What each build supplies: a memory stream over bytes holding one reference, and the view of
// a bitmap the module returned (which stays the caller's to delete).
IStream* streamOver(const std::vector<std::uint8_t>& bytes);
BitmapView viewBitmap(HBITMAP bitmap);

// A case appends one line per failed expectation.
using Failures = std::vector<std::string>;
struct ModuleCase {
    std::string name;
    std::function<void(const ModuleExports& module, Failures& failures)> run;
};

// Every case; each one also checks that the module can unload when it is done.
std::vector<ModuleCase> moduleCases();

// Runs one case, with the unload check.
Failures runModuleCase(const ModuleCase& moduleCase, const ModuleExports& module);
