/*
 * Paints a given image at a fixed size in the middle of a white square.
 */
#include "ui/QrCodeView.h"

#include "ui/Accessibility.h"

#include <QPainter>

QrCodeView::QrCodeView(QImage code, QWidget* parent)
    : QWidget(parent)
    , m_code(std::move(code))
{
    Accessibility::install();
    // 150 + 2 * 8 makes it 166 on each side.
    setFixedSize(sizeHint());
}

void QrCodeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // Nearest neighbour: every module stays a crisp square.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(margin, margin, side, side), m_code);
}
