/*
 * Draws an underlined title that PlainButton makes clickable; sizeHint() and paintEvent() must use
 * the same font and ringRoom, or the text would be cut or sit off centre.
 */
#include "ui/LinkButton.h"

#include "ui/FocusRing.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

LinkButton::LinkButton(const QString& title, const QFont& font, const QColor& color, QWidget* parent)
    : PlainButton(Kind::Button, parent)
    , m_color(color)
{
    setText(title);
    QFont underlined = font;
    underlined.setUnderline(true);
    setFont(underlined);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LinkButton::sizeHint() const
{
    // Sizes are rounded up so that no fraction of a pixel is lost: a title 60.2 wide gives 61 + 2
    // * 4 = 69.
    const QFontMetricsF metrics(font());
    return {int(std::ceil(metrics.horizontalAdvance(text()))) + 2 * ringRoom,
            int(std::ceil(metrics.height())) + 2 * ringRoom};
}

void LinkButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (isDown())
        painter.setOpacity(0.7);
    painter.setFont(font());
    painter.setPen(m_color);
    painter.drawText(rect().adjusted(ringRoom, ringRoom, -ringRoom, -ringRoom),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    if (FocusRing::shown(*this))
        FocusRing::draw(painter, rect(), 5);
}
