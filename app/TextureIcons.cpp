#include "app/TextureIcons.h"

#include "app/TextureBackdrop.h"
#include "textures/TextureImage.h"

#include <QIcon>
#include <QImage>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPixmap>
#include <QTimer>

#include <exception>

namespace {

// At most this many icons, or this much time, per turn of the event loop.
constexpr int IconsPerTurn = 16;
constexpr int TurnMs = 10;

struct RowRange {
    qsizetype first = 0;
    qsizetype last = -1;
};

// Finding the rows on screen lays the list out anew after every icon set, so it is done once
// per turn, not once per icon.
RowRange rowsOnScreen(const TextureIcons& icons)
{
    QListWidget* list = icons.list;
    const QRect area = list->viewport()->rect();
    const QModelIndex top = list->indexAt(QPoint(area.center().x(), area.top()));
    if (!top.isValid())
        return {};
    const QModelIndex bottom = list->indexAt(QPoint(area.center().x(), area.bottom()));
    return {top.row(), bottom.isValid() ? bottom.row() : list->count() - 1};
}

// The first pending row of those on screen, else the first pending row in order.
qsizetype nextRow(TextureIcons& icons, RowRange onScreen)
{
    for (qsizetype row = onScreen.first; row <= onScreen.last; ++row)
        if (icons.waiting[row] && !icons.list->isRowHidden(int(row)))
            return row;
    while (!icons.waiting[icons.nextInOrder])
        ++icons.nextInOrder;
    return icons.nextInOrder;
}

void makeIcon(TextureIcons& icons, qsizetype row)
{
    QListWidgetItem* item = icons.list->item(int(row));
    try {
        // From a small premultiplied source: no full-size image is made or scaled.
        item->setIcon(QIcon(squareIcon(textureIconSource(icons.textures[row], TextureIconSide), TextureIconSide)));
    } catch (const std::exception&) {
        // One bad texture must not hide the others.
        item->setIcon(QIcon());
        item->setToolTip(QStringLiteral("Unsupported image"));
    }
    icons.textures[row] = QByteArray();
    icons.waiting[row] = false;
    --icons.pending;
}

} // namespace

void cancelIcons(TextureIcons& icons)
{
    icons.timer->stop();
    icons.textures.clear();
    icons.waiting.clear();
    icons.pending = 0;
    icons.nextInOrder = 0;
}

void queueIcons(TextureIcons& icons, const QList<AssetBlock>& blocks)
{
    cancelIcons(icons);
    // A blank icon until the real one: rows keep their height, so the list does not jump.
    QPixmap blank(TextureIconSide, TextureIconSide);
    blank.fill(Qt::transparent);
    const QIcon pending(blank);
    for (qsizetype row = 0; row < blocks.size(); ++row) {
        icons.textures.append(blocks[row].data);
        icons.list->item(int(row))->setIcon(pending);
    }
    icons.waiting = QList<bool>(icons.textures.size(), true);
    icons.pending = icons.textures.size();
    if (icons.pending)
        icons.timer->start();
}

void makeNextIcon(TextureIcons& icons)
{
    if (icons.pending)
        makeIcon(icons, nextRow(icons, rowsOnScreen(icons)));
    if (!icons.pending)
        cancelIcons(icons);
}

void makeIcons(TextureIcons& icons)
{
    QElapsedTimer clock;
    clock.start();
    const RowRange onScreen = rowsOnScreen(icons);
    for (int made = 0; icons.pending && made < IconsPerTurn && (made == 0 || clock.elapsed() < TurnMs); ++made)
        makeIcon(icons, nextRow(icons, onScreen));
    if (!icons.pending)
        cancelIcons(icons);
}

void finishIcons(TextureIcons& icons)
{
    while (icons.pending)
        makeNextIcon(icons);
}
