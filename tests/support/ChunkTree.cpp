/*
 * Checks the outer clump header, then walks the chunks recursively and returns the first fault
 * met, with the path of types and offsets leading to it. An empty string passes up through the
 * recursion as success.
 */
#include "support/ChunkTree.h"

#include "support/U32At.h"

#include <cstdint>

namespace {

// Clump, frame list, geometry list, geometry, material list, material, texture, atomic and
// extension bodies are sequences of chunks; struct, string and plugin bodies are data.
bool holdsChunks(std::uint32_t type)
{
    switch (type) {
    case 0x10: case 0x0E: case 0x1A: case 0x0F: case 0x08: case 0x07: case 0x06: case 0x14: case 0x03:
        return true;
    // Unlisted types count as data, so their size is checked but their body is not searched.
    default:
        return false;
    }
}

QString walk(const QByteArray& bytes, qsizetype begin, qsizetype end, const QString& path)
{
    qsizetype at = begin;
    while (at < end) {
        if (end - at < 12)
            return QStringLiteral("%1: %2 stray bytes at %3").arg(path).arg(end - at).arg(at);
        const std::uint32_t type = u32At(bytes, at);
        const std::uint32_t size = u32At(bytes, at + 4);
        const QString here = QStringLiteral("%1/0x%2@%3").arg(path).arg(type, 0, 16).arg(at);
        // At least 12 bytes remain here, so the subtraction cannot go negative.
        if (qsizetype(size) > end - at - 12)
            return QStringLiteral("%1: size %2 runs past its parent").arg(here).arg(size);
        if (holdsChunks(type)) {
            // Offsets stay relative to the whole file, so a path reads like /0x10@0/0x1@12.
            const QString fault = walk(bytes, at + 12, at + 12 + size, here);
            if (!fault.isEmpty())
                return fault;
        }
        at += 12 + size;
    }
    return {};
}

} // namespace

QString chunkTreeFault(const QByteArray& file)
{
    if (file.size() < 12 || u32At(file, 0) != 0x10)
        return QStringLiteral("not a clump");
    if (qsizetype(u32At(file, 4)) + 12 != file.size())
        return QStringLiteral("clump size %1 does not cover the file of %2 bytes").arg(u32At(file, 4)).arg(file.size());
    return walk(file, 0, file.size(), QString());
}
