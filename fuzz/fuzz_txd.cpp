#include "archive/Package.h"
#include "textures/TextureConversion.h"
#include "textures/TextureImage.h"
#include "textures/TextureNative.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

// Opens bytes as a texture dictionary the way the texture page does (every texture inspected
// and decoded, a bad one never stopping the others), then converts it both ways.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    BlockList list;
    try {
        list = splitPackage(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const std::runtime_error&) {
        return 0;
    }
    if (!list.isDictionary())
        return 0;

    for (const AssetBlock& block : list.blocks) {
        try {
            inspectTextureNative(block.data);
        } catch (const std::runtime_error&) {
        }
        try {
            textureToImage(block.data);
        } catch (const std::runtime_error&) {
        }
    }

    // Rebuilding must give back the same blocks.
    const BlockList again = splitPackage(serialisePackage(list));
    if (again.blocks.size() != list.blocks.size() || again.trailing != list.trailing)
        std::abort();
    for (qsizetype i = 0; i < list.blocks.size(); ++i)
        if (again.blocks[i].data != list.blocks[i].data || again.blocks[i].name != list.blocks[i].name)
            std::abort();

    for (const TargetPlatform t : {TargetPlatform::ViceCity, TargetPlatform::SanAndreas}) {
        BlockList converted;
        try {
            converted = convertDictionary(list, t);
        } catch (const std::runtime_error&) {
            continue;
        }
        // Whatever conversion writes must pass inspection itself.
        for (const AssetBlock& block : converted.blocks) {
            try {
                inspectTextureNative(block.data);
            } catch (const std::runtime_error&) {
                std::abort();
            }
        }
    }
    return 0;
}
