#pragma once

#include <QByteArray>
#include <QImage>

// Decodes the top level of a whole Texture Native chunk into an ARGB32 image.
QImage textureToImage(const QByteArray& block);
// The same, decoded into reuse's own pixels when it is an unshared ARGB32 image of the
// texture's size: a caller that decodes many textures keeps one buffer instead of having
// fresh memory mapped and cleared for each.
QImage textureToImage(const QByteArray& block, QImage&& reuse);

// Throws what textureToImage throws for the block, short of running out of memory, without
// decoding it.
void checkTextureDecodes(const QByteArray& block);

// A small premultiplied image of the texture for an icon of side x side: the smallest stored
// level whose longer side is still at least side, else the top level reduced to one texel per
// 4 x 4 box while it is decoded (whole when reduced it would be smaller than side). Fails
// exactly when textureToImage fails.
QImage textureIconSource(const QByteArray& block, int side);
