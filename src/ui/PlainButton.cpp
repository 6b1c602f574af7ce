#include "ui/PlainButton.h"

#include "ui/Accessibility.h"

#include <QKeyEvent>

PlainButton::PlainButton(Kind kind, QWidget* parent)
    : QAbstractButton(parent)
    , m_kind(kind)
{
    Accessibility::install();
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void PlainButton::keyPressEvent(QKeyEvent* event)
{
    // A held key presses once.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain) {
        if (!event->isAutoRepeat() && isEnabled())
            click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void PlainButton::mousePressEvent(QMouseEvent* event)
{
    // Qt marks the window when the focus moves by key but never unmarks it:
    // the pointer is in use again, so rings go until the next key move.
    window()->setAttribute(Qt::WA_KeyboardFocusChange, false);
    QAbstractButton::mousePressEvent(event);
}
