#include "ClipsEqual.h"
#include "animations/Anp3Writer.h"
#include "archive/Package.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace {

// Packed keys come back within the packing steps, float keys within float rounding.
KeyTolerance anp3Tolerance(bool packed)
{
    return packed ? KeyTolerance{0.501f / 60, 1.001f / 4096, 0.501f / 1024} : KeyTolerance{0.0f, 1e-5f, 0.0f};
}

} // namespace

// Input: one byte choosing the packing (as read, packed, floats), then an animation package.
// Whatever the reader accepts either is refused with a message or writes as ANP3 and reads
// back to the same clips under the same names: unchanged where the block was kept as read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const Anp3Keys keys = data[0] % 3 == 0 ? Anp3Keys::AsRead : data[0] % 3 == 1 ? Anp3Keys::Compressed : Anp3Keys::Uncompressed;
    BlockList list;
    try {
        list = splitPackage(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    } catch (const std::runtime_error&) {
        return 0;
    }
    if (list.isDictionary())
        return 0;
    QByteArray written;
    try {
        written = writeAnp3(list, keys);
    } catch (const std::runtime_error&) {
        return 0; // refused with a message, as the window and the command line report it
    }
    const BlockList again = splitPackage(written);
    if (again.name != list.name || again.blocks.size() != list.blocks.size())
        std::abort();
    for (qsizetype i = 0; i < list.blocks.size(); ++i) {
        const AssetBlock& before = list.blocks[i];
        const AssetBlock& after = again.blocks[i];
        if (after.name != before.name)
            std::abort();
        // Every clip was read to be written, so every clip reads.
        const AnimationClip was = readClip(before.data);
        const AnimationClip is = readClip(after.data);
        if (after.stored == before.stored) {
            if (after.data != before.data)
                std::abort();
            continue;
        }
        if (!sameClips(was, is, anp3Tolerance(anp3Compressed(after).value_or(false))))
            std::abort();
    }
    return 0;
}
