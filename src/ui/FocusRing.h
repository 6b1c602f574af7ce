#pragma once

#include <QRectF>

class QPainter;
class QWidget;

// The keyboard focus ring of every control: a light band along the inside of
// the control's rounded outline with a dark line inside it, both palette
// colours, so it stands out on the window's dark grounds and on the bright
// accent pills alike. Shown only while the focus came from the keyboard: a
// click focuses a control without drawing it.
namespace FocusRing {

constexpr double band = 2;  // the light outer band
constexpr double line = 1.5; // the dark line inside it

// Whether a widget has the focus and got it from the keyboard.
bool shown(const QWidget& widget);

// Draws the ring inside a rounded rectangle (a capsule when the radius is half the height).
void draw(QPainter& painter, const QRectF& rect, double radius);

} // namespace FocusRing
