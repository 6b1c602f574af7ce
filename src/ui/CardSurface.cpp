/*
 * Builds the fill and the border from one path helper; the painter's pen, brush and render hint
 * are not restored afterwards.
 */
#include "ui/CardSurface.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QPen>

namespace CardSurface {

QPainterPath shape(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void drawBorder(QPainter& painter, const QRectF& rect, double radius)
{
    // Half a pixel in, so the one-pixel line falls on whole pixels.
    painter.setPen(QPen(Theme::line(), 1));
    // drawPath also fills, so a leftover brush would cover the surface.
    painter.setBrush(Qt::NoBrush);
    // The radius shrinks with the inset, 12 to 11.5, keeping both curves concentric.
    painter.drawPath(shape(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5));
}

void paint(QPainter& painter, const QRectF& rect, double radius, const QColor& fill)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape(rect, radius), fill);
    drawBorder(painter, rect, radius);
}

} // namespace CardSurface
