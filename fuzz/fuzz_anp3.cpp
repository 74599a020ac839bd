#include "animations/AnimationClip.h"
#include "archive/Package.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

// Input: an ANP3 package without its tag. Every clip the conversion gives must read as an
// ANPK clip, and the converted package must write and split again unchanged.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    BlockList list;
    try {
        list = splitPackage(QByteArray("ANP3") + QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const std::runtime_error&) {
        return 0;
    }
    for (const AssetBlock& block : list.blocks) {
        try {
            readClip(block.data);
        } catch (const std::runtime_error&) {
            std::abort();
        }
    }
    QByteArray written;
    try {
        written = serialisePackage(list);
    } catch (const std::runtime_error&) {
        return 0;
    }
    const BlockList again = splitPackage(written);
    if (again.blocks.size() != list.blocks.size())
        std::abort();
    for (qsizetype i = 0; i < list.blocks.size(); ++i)
        if (again.blocks[i].name != list.blocks[i].name || again.blocks[i].data != list.blocks[i].data)
            std::abort();
    return 0;
}
