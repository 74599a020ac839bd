#include "tests/thumbnails/MemoryStream.h"
#include "thumbnails/FirstTexture.h"
#include "thumbnails/Thumbnail.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

// The thumbnail module's reading and scaling, over a stream of the input's bytes as the shell
// hands it. The fuzz run gives this target a low memory limit: the module lives inside the file
// manager, and no input may make it allocate far more than the input's size.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto* stream = new MemoryStream(std::vector<std::uint8_t>(data, data + size));
    try {
        const DecodedRaster raster = readFirstTexture(stream);
        if (HBITMAP bitmap = scaleToThumbnail(raster, 96))
            DeleteObject(bitmap);
    } catch (const std::runtime_error&) {
    }
    stream->Release();
    return 0;
}
