#pragma once

#include "renderware/BlockList.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <functional>

// What a list command shows of one readable block: its JSON fields and its line after the name.
struct BlockDescription {
    QJsonObject fields;
    QString text;
};

// Every block of a package as a JSON object and a line, each led by the block's name (padded to
// nameWidth in the line); a block that cannot be read is listed with its message instead.
struct BlockListing {
    QJsonArray items;
    QStringList lines;
};

BlockListing listBlocks(const BlockList& list, int nameWidth,
                        const std::function<BlockDescription(const QByteArray&)>& describe);
