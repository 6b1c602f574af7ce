/*
 * Lays its message out in a child text block, 18 pixels in from each side, over a rounded
 * background the widget paints itself.
 */
#include "ui/EmptyState.h"

#include "ui/CardSurface.h"
#include "ui/Fonts.h"
#include "ui/TextBlock.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QVBoxLayout>

EmptyState::EmptyState(const QString& message, QWidget* parent)
    : QWidget(parent)
    , m_text(new TextBlock(Fonts::text(textSize), Theme::text3(), TextBlock::unlimited, this))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Tells the surrounding layout that the height depends on the width it hands out, as text
    // broken into lines needs.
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
    CardSurface::paint(painter, QRectF(rect()), radius, Theme::bg1());
}
