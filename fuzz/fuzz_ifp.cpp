#include "animations/AnimationClip.h"
#include "archive/Package.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

// Opens the input as an animation package (ANPK or ANP3) and reads every clip it holds; an
// input that is no package is also read as one bare clip body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!bytes.startsWith("ANPK") && !bytes.startsWith("ANP3")) {
        try {
            readClip(bytes);
        } catch (const std::runtime_error&) {
        }
        return 0;
    }
    try {
        const BlockList list = splitPackage(bytes);
        for (const AssetBlock& block : list.blocks) {
            try {
                readClip(block.data);
            } catch (const std::runtime_error&) {
            }
        }
        serialisePackage(list);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
