/*
 * Draws three round window buttons and turns a press and release on the same one into the clicked
 * signal; acting on the window is left to whoever receives it. circle is the single source of
 * geometry: painting, hit testing and the size hint all go through it. m_hover lights the whole
 * group at once, while m_pressed carries the button from the press to its release.
 */
#include "ui/WindowControls.h"

#include "ui/Accessibility.h"
#include "ui/Theme.h"

#include <QMouseEvent>
#include <QPainter>

#include <array>
#include <cmath>

namespace {

// Painting and hit testing walk this list, so a button left out would be neither drawn nor
// clickable.
constexpr std::array buttons{WindowControls::Button::Close, WindowControls::Button::Minimise,
                             WindowControls::Button::Zoom};

QColor litColor(WindowControls::Button button)
{
    switch (button) {
    case WindowControls::Button::Close:
        return Theme::red();
    case WindowControls::Button::Minimise:
        return Theme::text2();
    case WindowControls::Button::Zoom:
        break;
    }
    return Theme::lime();
}

} // namespace

WindowControls::WindowControls(QWidget* parent)
    : QWidget(parent)
{
    Accessibility::install();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(QString());
}

QRectF WindowControls::circle(Button button)
{
    // The enum's order is the order on screen: Close starts at 0, Minimise at 20 and Zoom at 40.
    const int index = int(button);
    return {index * (diameter + spacing), 0, diameter, diameter};
}

std::optional<WindowControls::Button> WindowControls::buttonAt(const QPointF& point) const
{
    for (const Button button : buttons) {
        // The hit area is the circle's square with a little slack around it.
        if (circle(button).adjusted(-2, -2, 2, 2).contains(point))
            return button;
    }
    return std::nullopt;
}

QSize WindowControls::sizeHint() const
{
    // Zoom has to stay the rightmost button for this: its right edge, 40 + 12, makes the widget 52
    // by 12.
    const QRectF last = circle(Button::Zoom);
    return {int(std::ceil(last.right())), int(std::ceil(diameter))};
}

void WindowControls::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Button button : buttons) {
        const QRectF frame = circle(button);
        if (m_hover) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(litColor(button));
            painter.drawEllipse(frame);
            // The glyph says what the button does, in the ink of filled controls.
            QPen pen(Theme::ink(), 1.2);
            pen.setCapStyle(Qt::RoundCap);
            painter.setPen(pen);
            const QPointF c = frame.center();
            // Half the glyph's length: 12 * 0.22 = 2.64 to each side of the centre.
            const double r = diameter * 0.22;
            switch (button) {
            case Button::Close:
                painter.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
                painter.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
                break;
            case Button::Minimise:
                painter.drawLine(c + QPointF(-r, 0), c + QPointF(r, 0));
                break;
            case Button::Zoom:
                painter.drawLine(c + QPointF(-r, 0), c + QPointF(r, 0));
                painter.drawLine(c + QPointF(0, -r), c + QPointF(0, r));
                break;
            }
        } else {
            painter.setPen(QPen(Theme::line(), 1));
            painter.setBrush(Theme::bg3());
            // Half a pixel inwards, so that the outer edge of the 1 wide outline meets the 12 wide
            // circle instead of being cut off at the widget's edge.
            painter.drawEllipse(frame.adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
}

void WindowControls::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QWidget::enterEvent(event);
}

void WindowControls::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QWidget::leaveEvent(event);
}

void WindowControls::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = buttonAt(event->position());
    if (!m_pressed)
        event->ignore(); // between the circles the header moves the window
}

void WindowControls::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared before the signal goes out, so a press counts for one release at most.
    const auto pressed = std::exchange(m_pressed, std::nullopt);
    // The first test matters: with no button pressed and the release between circles, both sides
    // would be empty and compare equal.
    if (pressed && buttonAt(event->position()) == pressed)
        Q_EMIT clicked(*pressed);
}
