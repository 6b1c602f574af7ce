/*
 * Pairs PlainButton's clicking with Mono's measuring and drawing; the inset lies to the left of
 * the label only, and sizeHint() and paintEvent() must split the width the same way.
 */
#include "ui/MonoButton.h"

#include "ui/FocusRing.h"
#include "ui/Mono.h"

#include <QPainter>

#include <cmath>

MonoButton::MonoButton(const QString& label, const QColor& color, int leadingInset, QWidget* parent, Kind kind)
    : PlainButton(kind, parent)
    , m_color(color)
    , m_inset(leadingInset)
{
    setText(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MonoButton::setLabel(const QString& label)
{
    if (label == text())
        return;
    setText(label);
    updateGeometry();
}

QSize MonoButton::sizeHint() const
{
    // With an inset of 12, a label 70.2 wide needs 12 + 2 * 6 + 71 = 95.
    const QSizeF natural = Mono::measure(text(), size);
    // A little height around the line makes the target easier to hit.
    return {m_inset + 2 * ringRoom + int(std::ceil(natural.width())), int(std::ceil(natural.height())) + 8};
}

void MonoButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The plain style's only feedback: lighter while held down.
    if (isDown())
        painter.setOpacity(0.6);
    // Leaves out the inset, so the focus ring hugs the label instead of the empty space before it.
    const QRectF label = QRectF(rect()).adjusted(m_inset, 0, 0, 0);
    Mono::draw(painter, label.adjusted(ringRoom, 0, -ringRoom, 0), text(), size, m_color);
    if (FocusRing::shown(*this))
        FocusRing::draw(painter, label, 6);
}
