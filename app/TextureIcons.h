#pragma once

#include "renderware/BlockList.h"

#include <QByteArray>
#include <QList>

class QListWidget;
class QTimer;

// Side of the square texture icons in the block list.
inline constexpr int TextureIconSide = 42;

// The block list's texture icons, made a few per turn of the event loop after the panel is
// shown: the rows on screen first, then the rest in order. Each icon is scaled from a small
// source (a stored level near the icon's size, or the texture reduced while it is decoded),
// never from a full-size image. Pending rows show a blank icon; a texture that does not decode ends with no icon
// and the tooltip "Unsupported image".
struct TextureIcons {
    QListWidget* list = nullptr;
    QTimer* timer = nullptr;     // zero interval, running while icons are pending
    QList<QByteArray> textures;  // the listed natives by row, let go once that row is done
    QList<bool> waiting;         // by row: its icon is still to be made
    qsizetype pending = 0;
    qsizetype nextInOrder = 0;   // no row before it is pending
};

// Drops every pending icon of the list as it was; call before the list is cleared or stops
// showing its package.
void cancelIcons(TextureIcons& icons);
// Icons for the rows of a list just filled from blocks, one item per block in order; each
// row shows a blank icon until its own is made.
void queueIcons(TextureIcons& icons, const QList<AssetBlock>& blocks);
// Makes one pending icon, preferring the rows on screen.
void makeNextIcon(TextureIcons& icons);
// One turn's share of the pending icons, preferring the rows on screen.
void makeIcons(TextureIcons& icons);
// Makes every pending icon now, for whatever needs the whole list drawn.
void finishIcons(TextureIcons& icons);
