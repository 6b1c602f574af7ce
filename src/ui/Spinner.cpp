/*
 * Turns an arc over a faint ring, driven by a timer that runs between the show and hide events.
 */
#include "ui/Spinner.h"

#include "ui/Accessibility.h"
#include "ui/Theme.h"

#include <QPainter>

Spinner::Spinner(const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
{
    Accessibility::install();
    setAccessibleName(QStringLiteral("Working"));
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(40);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // A step of 30 degrees every 40 ms makes a full turn in 12 steps, about half a second; 330
        // wraps to 0.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void Spinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void Spinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A hidden spinner costs nothing.
    m_timer.stop();
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half of the 2 wide pen falls outside the ring, so the inset keeps the stroke within the
    // widget.
    const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setPen(QPen(Theme::line(), 2));
    painter.drawEllipse(ring);
    painter.setPen(QPen(m_color, 2, Qt::SolidLine, Qt::RoundCap));
    // Qt's angles are in sixteenths of a degree, counter-clockwise.
    painter.drawArc(ring, -m_angle * 16, 100 * 16);
}
