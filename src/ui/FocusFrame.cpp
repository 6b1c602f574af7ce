/*
 * Lays a mouse-transparent child over a card to draw its focus ring, learning of the card's
 * resizes and focus changes through an event filter.
 */
#include "ui/FocusFrame.h"

#include "ui/FocusRing.h"

#include <QEvent>
#include <QPainter>

FocusFrame::FocusFrame(double radius, QWidget* card)
    : QWidget(card)
    , m_radius(radius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // The filter reports only later resizes, so the starting size is taken here.
    setGeometry(card->rect());
    hide();
    card->installEventFilter(this);
}

bool FocusFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent()) {
        switch (event->type()) {
        case QEvent::Resize:
            setGeometry(parentWidget()->rect());
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            setVisible(parentWidget()->hasFocus());
            // Children the card gained since the last focus change would otherwise lie above the
            // ring.
            raise();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusFrame::paintEvent(QPaintEvent*)
{
    // Shown while the card has the focus; drawn only while that came from the keyboard.
    if (!FocusRing::shown(*parentWidget()))
        return;
    QPainter painter(this);
    FocusRing::draw(painter, QRectF(rect()), m_radius);
}
