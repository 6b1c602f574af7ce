#include "ui/FocusRing.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>

namespace FocusRing {

namespace {

// A stroke of a width whose outer edge lies `inset` inside the rectangle.
void stroke(QPainter& painter, const QRectF& rect, double radius, double inset, double width, const QColor& color)
{
    const double middle = inset + width / 2;
    const QRectF path = rect.adjusted(middle, middle, -middle, -middle);
    const double r = std::max(0.0, radius - middle);
    QPainterPath shape;
    shape.addRoundedRect(path, r, r);
    painter.setPen(QPen(color, width));
    painter.drawPath(shape);
}

} // namespace

bool shown(const QWidget& widget)
{
    // Qt marks the window when the focus moves by key (Tab, a shortcut); a
    // press of the pointer in the window unmarks it (PlainButton, FennWindow).
    return widget.hasFocus() && widget.window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void draw(QPainter& painter, const QRectF& rect, double radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1.0);
    painter.setBrush(Qt::NoBrush);
    stroke(painter, rect, radius, 0, band, Theme::text1());
    stroke(painter, rect, radius, band, line, Theme::bg0());
    painter.restore();
}

} // namespace FocusRing
