#include "ui/EmptyState.h"

#include "ui/Fonts.h"
#include "ui/TextBlock.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

EmptyState::EmptyState(const QString& message, QWidget* parent)
    : QWidget(parent)
    , m_text(new TextBlock(Fonts::text(textSize), Theme::text3(), TextBlock::unlimited, this))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_text->setText(message);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->addWidget(m_text);
}

QString EmptyState::message() const
{
    return m_text->text();
}

void EmptyState::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath surface;
    surface.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(surface, Theme::bg1());
    // The border lies inside the same rounded rectangle.
    QPainterPath border;
    border.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.setPen(QPen(Theme::line(), 1));
    painter.drawPath(border);
}
