#include "archive/Package.h"
#include "textures/DictionaryGame.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>

// Input: byte 0 is the length of a new name (0 to 40), then the name, then a texture
// dictionary. Every texture is renamed in turn: the game the dictionary is for must not
// change, the name must read back from the written dictionary, and no other byte may move.
namespace {

std::optional<bool> gameOf(const BlockList& list)
{
    try {
        return isSanAndreasDictionary(list);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t nameBytes = std::min<std::size_t>(data[0] % 41, size - 1);
    QString name;
    for (std::size_t i = 0; i < nameBytes; ++i)
        name.append(QChar(data[1 + i] ? data[1 + i] : 'n'));
    BlockList list;
    try {
        list = splitPackage(QByteArray(reinterpret_cast<const char*>(data) + 1 + nameBytes,
                                       qsizetype(size - 1 - nameBytes)));
    } catch (const std::runtime_error&) {
        return 0;
    }
    const std::optional<bool> game = gameOf(list);
    const QString stored = name.left(32);
    for (int i = 0; i < list.blocks.size(); ++i) {
        const QByteArray before = list.blocks[i].data;
        renameBlock(list, i, name);
        const QByteArray& after = list.blocks[i].data;
        if (list.blocks[i].name != name || gameOf(list) != game)
            std::abort();
        if (list.isDictionary()) {
            if (after.size() != before.size() || after.left(32) != before.left(32) || after.mid(64) != before.mid(64))
                std::abort();
            const BlockList again = splitPackage(serialisePackage(list));
            if (again.blocks.size() != list.blocks.size() || again.blocks[i].name != stored)
                std::abort();
        }
    }
    return 0;
}
