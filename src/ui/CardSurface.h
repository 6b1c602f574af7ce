#pragma once

#include <QPainterPath>

class QColor;
class QPainter;
class QRectF;

// The rounded surface that cards and empty-state boxes stand on, drawn in one
// place so they keep the same corners and hairline.
namespace CardSurface {

// The surface's outline: a rectangle with rounded corners.
QPainterPath shape(const QRectF& rect, double radius);

// The hairline border, inside the same rounded rectangle.
void drawBorder(QPainter& painter, const QRectF& rect, double radius);

// The filled surface with its border; the painter is left antialiased.
void paint(QPainter& painter, const QRectF& rect, double radius, const QColor& fill);

} // namespace CardSurface
