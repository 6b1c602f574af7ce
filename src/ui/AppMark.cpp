#include "ui/AppMark.h"

#include "ui/Theme.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace AppMark {

namespace {

void draw(QPainter& painter, const QRectF& box)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    const double s = std::min(box.width(), box.height());
    QPainterPath tile;
    tile.addRoundedRect(QRectF(0, 0, s, s), s * 0.22, s * 0.22);
    painter.fillPath(tile, Theme::lime());
    QPen pen(Theme::ink(), s * 0.13);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    const QPointF v[] = {{s * 0.27, s * 0.28}, {s * 0.5, s * 0.74}, {s * 0.73, s * 0.28}};
    painter.drawPolyline(v, 3);
    painter.restore();
}

// Drawn at the size asked for, when asked: a window icon and the header's
// mark need two or three sizes, and none of them before the first frame.
class MarkEngine final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override { draw(*painter, rect); }
    // The engine's own pixmap is never cleared: the tile's round corners
    // would show whatever the memory held.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }
    QIconEngine* clone() const override { return new MarkEngine; }
    QString key() const override { return QStringLiteral("VarnFennMark"); }
};

} // namespace

QIcon icon()
{
    return QIcon(new MarkEngine);
}

} // namespace AppMark
