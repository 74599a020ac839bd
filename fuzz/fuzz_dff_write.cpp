#include "models/ModelFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

// Whatever the reader accepts the writer gives back byte for byte, and what it writes reads
// back to a value that writes the same bytes again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ModelFile file;
    try {
        file = readModelFile(bytes);
    } catch (const std::runtime_error&) {
        return 0;
    }
    const QByteArray written = writeModelFile(file);
    if (written != bytes) {
        std::fprintf(stderr, "written back as %lld bytes of %lld, differing\n", qint64(written.size()), qint64(size));
        std::abort();
    }
    try {
        if (writeModelFile(readModelFile(written)) != written)
            std::abort();
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "written bytes do not read back: %s\n", error.what());
        std::abort();
    }
    return 0;
}
