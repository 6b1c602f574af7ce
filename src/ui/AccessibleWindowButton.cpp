/*
 * Answers for one circle by asking the WindowControls widget that draws it, since the circle has
 * no widget to ask. Position, visibility, window and parent all come from that widget, and each
 * method checks first that it still exists.
 */
#include "ui/AccessibleWindowButton.h"

#include "ui/AccessibleWindowControls.h"

#include <QWidget>
#include <QWindow>

AccessibleWindowButton::AccessibleWindowButton(WindowControls* controls, WindowControls::Button button)
    : m_controls(controls)
    , m_button(button)
{
}

QWindow* AccessibleWindowButton::window() const
{
    // Null also while the top-level widget has no native window yet.
    return m_controls ? m_controls->window()->windowHandle() : nullptr;
}

QAccessibleInterface* AccessibleWindowButton::parent() const
{
    return m_controls ? QAccessible::queryAccessibleInterface(m_controls.data()) : nullptr;
}

QString AccessibleWindowButton::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return AccessibleWindowControls::name(m_button);
    return {};
}

QRect AccessibleWindowButton::rect() const
{
    if (!m_controls)
        return {};
    // Rounded outwards to whole pixels, so a circle from 8.5 to 20.5 is reported as 8 to 21.
    const QRect local = WindowControls::circle(m_button).toAlignedRect();
    return QRect(m_controls->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::State AccessibleWindowButton::state() const
{
    QAccessible::State state;
    if (!m_controls || !m_controls->isVisible())
        state.invisible = true;
    return state;
}

void* AccessibleWindowButton::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

void AccessibleWindowButton::doAction(const QString& actionName)
{
    // Sends the widget's own signal, so whoever is connected to it handles this press too.
    if (actionName == pressAction() && m_controls)
        Q_EMIT m_controls->clicked(m_button);
}
