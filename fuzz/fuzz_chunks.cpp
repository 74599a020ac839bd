#include "renderware/ChunkFraming.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

// Walks a buffer as a chain of chunks and, inside each body, as IFP sections and nested chunks.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ByteCursor cursor(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    try {
        while (!cursor.atEnd()) {
            const Chunk chunk = readChunk(cursor);
            ByteCursor body(chunk.body);
            try {
                while (!body.atEnd())
                    readChunk(body);
            } catch (const std::runtime_error&) {
            }
            ByteCursor sections(chunk.body);
            try {
                while (!sections.atEnd())
                    expectSection(sections, "ANPK");
            } catch (const std::runtime_error&) {
            }
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
