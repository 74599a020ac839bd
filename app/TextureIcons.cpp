#include "app/TextureIcons.h"

#include "app/TextureBackdrop.h"
#include "textures/TextureImage.h"

#include <QIcon>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QTimer>

#include <exception>

namespace {

// The first pending row on screen, else the first pending row in order.
qsizetype nextRow(TextureIcons& icons)
{
    QListWidget* list = icons.list;
    const QRect area = list->viewport()->rect();
    const QModelIndex top = list->indexAt(QPoint(area.center().x(), area.top()));
    if (top.isValid()) {
        const QModelIndex bottom = list->indexAt(QPoint(area.center().x(), area.bottom()));
        const int last = bottom.isValid() ? bottom.row() : list->count() - 1;
        for (qsizetype row = top.row(); row <= last; ++row)
            if (icons.waiting[row] && !list->isRowHidden(int(row)))
                return row;
    }
    while (!icons.waiting[icons.nextInOrder])
        ++icons.nextInOrder;
    return icons.nextInOrder;
}

void makeIcon(TextureIcons& icons, qsizetype row)
{
    QListWidgetItem* item = icons.list->item(int(row));
    try {
        QImage image = textureToImage(icons.textures[row]);
        // In place: scaling an unpremultiplied image would first make a full-size copy.
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
        item->setIcon(QIcon(squareIcon(image, TextureIconSide)));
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
        makeIcon(icons, nextRow(icons));
    if (!icons.pending)
        cancelIcons(icons);
}

void finishIcons(TextureIcons& icons)
{
    while (icons.pending)
        makeNextIcon(icons);
}
