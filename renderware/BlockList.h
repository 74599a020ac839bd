#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One texture native (whole chunk) or one animation clip (DGAN body) of a package.
struct AssetBlock {
    QString name;
    QByteArray data;
};

// A TXD or IFP package as named blocks plus the bytes around them that are not edited.
// Non-empty `leading` means a texture dictionary.
struct BlockList {
    QString name;
    QList<AssetBlock> blocks;
    QByteArray leading;
    QByteArray trailing;

    bool isDictionary() const { return !leading.isEmpty(); }
};

BlockList splitPackage(const QByteArray& bytes);
QByteArray serialisePackage(const BlockList& list);
void renameBlock(BlockList& list, int index, const QString& name);
