/*
 * Scales an image and paints it over a checkerboard on a transparent pixmap. Both public functions
 * go through drawnInto and differ only in the canvas they ask for.
 */
#include "app/TextureBackdrop.h"

#include <QColor>
#include <QImage>
#include <QPainter>

namespace {

const int CellSize = 8;
const QColor LightCell(0xc8, 0xcf, 0xd8);
const QColor DarkCell(0x98, 0xa3, 0xb0);

// Cells are counted from the area's own corner, so its top left cell is light wherever the area
// lies. The clip cuts off cells that overrun an edge when a side is no multiple of 8.
void drawCheckerboard(QPainter& painter, const QRect& area)
{
    painter.save();
    painter.setClipRect(area);
    for (int y = area.top(); y <= area.bottom(); y += CellSize)
        for (int x = area.left(); x <= area.right(); x += CellSize)
            painter.fillRect(x, y, CellSize, CellSize,
                             ((x - area.left()) / CellSize + (y - area.top()) / CellSize) % 2 ? DarkCell : LightCell);
    painter.restore();
}

// An empty canvas takes the scaled size. In a 42 pixel square, a 64 × 32 image becomes 42 × 21 and
// starts 10 pixels down.
QPixmap drawnInto(const QImage& image, QSize canvas, QSize size)
{
    const QImage scaled = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap out(canvas.isEmpty() ? scaled.size() : canvas);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    const QRect area(QPoint((out.width() - scaled.width()) / 2, (out.height() - scaled.height()) / 2), scaled.size());
    drawCheckerboard(painter, area);
    painter.drawImage(area.topLeft(), scaled);
    return out;
}

} // namespace

QPixmap fittedOverCheckerboard(const QImage& image, QSize size)
{
    return drawnInto(image, QSize(), size);
}

QPixmap squareIcon(const QImage& image, int size)
{
    return drawnInto(image, QSize(size, size), QSize(size, size));
}
