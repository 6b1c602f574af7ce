#include "ui/LinkButton.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

LinkButton::LinkButton(const QString& title, const QFont& font, const QColor& color, QWidget* parent)
    : QAbstractButton(parent)
    , m_color(color)
{
    setText(title);
    QFont underlined = font;
    underlined.setUnderline(true);
    setFont(underlined);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LinkButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return {int(std::ceil(metrics.horizontalAdvance(text()))), int(std::ceil(metrics.height()))};
}

void LinkButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (isDown())
        painter.setOpacity(0.7);
    painter.setFont(font());
    painter.setPen(m_color);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}
