#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One texture native (whole chunk) or one animation clip (DGAN body) of a package.
struct AssetBlock {
    QString name;
    QByteArray data;
    // The block as its file stored it when that layout is not data's (an ANP3 animation record,
    // name included); empty otherwise. Lets an unedited block be written back as it was.
    QByteArray stored;
};

// A TXD or IFP package as named blocks plus the bytes around them that are not edited.
// Non-empty `leading` means a texture dictionary. Splitting and writing the bytes lives in
// archive/Package.h, above the texture and animation formats it dispatches to.
struct BlockList {
    QString name;
    QList<AssetBlock> blocks;
    QByteArray leading;
    QByteArray trailing;
    // The name field as the file stored it when the layout has one of fixed width (ANP3).
    QByteArray storedName;

    bool isDictionary() const { return !leading.isEmpty(); }
};
