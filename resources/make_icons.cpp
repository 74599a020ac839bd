// Draws the Kelvane logo and writes it at every size the program and the desktop need:
//   klvn-make-icons <resources folder>
// writes KLVN.png (1254 x 1254) and icons/hicolor/<n>x<n>/apps/klvn.png. The outputs are
// committed; run this again only when the drawing changes.

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cstdio>

namespace {

// The drawing lives on a 1000 x 1000 canvas and is scaled, so small icons are drawn
// sharp instead of being shrunk from the large one.
QImage drawLogo(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 1000.0, size / 1000.0);
    painter.setPen(Qt::NoPen);

    QLinearGradient ground(0, 30, 0, 970);
    ground.setColorAt(0, QColor(0x24, 0x31, 0x45));
    ground.setColorAt(1, QColor(0x11, 0x18, 0x23));
    QPainterPath tile;
    tile.addRoundedRect(QRectF(30, 30, 940, 940), 210, 210);
    painter.fillPath(tile, ground);
    painter.strokePath(tile, QPen(QColor(0x43, 0x53, 0x69), 14));

    const QColor teal(0x66, 0xe4, 0xdb);
    const QColor pink(0xf1, 0x9a, 0xbc);

    // A K: a teal stem and upper arm, a pink lower leg.
    QPainterPath stem;
    stem.addRoundedRect(QRectF(250, 220, 150, 560), 28, 28);
    painter.fillPath(stem, teal);
    painter.setBrush(teal);
    painter.drawPolygon(QPolygonF({{400, 450}, {615, 220}, {800, 220}, {400, 650}}));
    painter.setBrush(pink);
    painter.drawPolygon(QPolygonF({{505, 450}, {600, 350}, {810, 780}, {640, 780}}));
    return image;
}

bool writeLogo(const QString& path, int size)
{
    QDir().mkpath(QFileInfo(path).path());
    if (drawLogo(size).save(path, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    bool ok = writeLogo(folder + "/KLVN.png", 1254);
    for (int size : {16, 20, 24, 32, 40, 48, 64, 96, 128, 256})
        ok = writeLogo(QStringLiteral("%1/icons/hicolor/%2x%2/apps/klvn.png").arg(folder).arg(size), size) && ok;
    return ok ? 0 : 1;
}
