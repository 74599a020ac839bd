#include "ClipsEqual.h"
#include "archive/Package.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>

// Writes an animation package back (always as ANPK) and reads it again: the same clips,
// under the same names, must come back, and a clip that read before reads the same.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    BlockList list;
    try {
        list = splitPackage(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const std::runtime_error&) {
        return 0;
    }
    if (list.isDictionary())
        return 0;
    QByteArray written;
    try {
        written = serialisePackage(list);
    } catch (const std::runtime_error&) {
        return 0; // refused with a message, as a save would be
    }
    const BlockList again = splitPackage(written);
    if (again.name != list.name || again.blocks.size() != list.blocks.size())
        std::abort();
    for (qsizetype i = 0; i < list.blocks.size(); ++i) {
        if (again.blocks[i].name != list.blocks[i].name || again.blocks[i].data != list.blocks[i].data)
            std::abort();
        std::optional<AnimationClip> before;
        try {
            before = readClip(list.blocks[i].data);
        } catch (const std::runtime_error&) {
            continue;
        }
        if (!sameClips(*before, readClip(again.blocks[i].data)))
            std::abort();
    }
    return 0;
}
