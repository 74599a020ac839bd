/*
 * Lists the blocks of a package for a command's JSON and text output, using the describe function
 * it is given.
 */
#include "cli/BlockListing.h"

#include <stdexcept>

BlockListing listBlocks(const BlockList& list, int nameWidth,
                        const std::function<BlockDescription(const QByteArray&)>& describe)
{
    BlockListing listing;
    for (const AssetBlock& block : list.blocks) {
        QJsonObject item;
        QString text;
        try {
            const BlockDescription description = describe(block.data);
            item = description.fields;
            text = description.text;
        } catch (const std::exception& error) {
            text = QString::fromUtf8(error.what());
            item = {{"error", text}};
        }
        // Inserted last, so the block's name replaces any "name" that describe put among its
        // fields.
        item.insert("name", block.name);
        listing.items.append(item);
        listing.lines.append(block.name.leftJustified(nameWidth) + QLatin1Char(' ') + text);
    }
    return listing;
}
