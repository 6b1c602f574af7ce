/*
 * Presents the window controls as a group and manages the interfaces of its circles. child() makes
 * and registers each one when first asked for and keeps its id; the destructor removes those that
 * were made. A child's index is the button's enum value, so the enum must keep to 0, 1 and 2.
 */
#include "ui/AccessibleWindowControls.h"

#include "ui/AccessibleWindowButton.h"

AccessibleWindowControls::AccessibleWindowControls(WindowControls* controls)
    : QAccessibleWidget(controls, QAccessible::Grouping, QStringLiteral("Window"))
{
}

AccessibleWindowControls::~AccessibleWindowControls()
{
    // Qt doesn't own these through the widget, so they are removed here; an id of 0 marks one
    // never made.
    for (const QAccessible::Id id : m_children) {
        if (id)
            QAccessible::deleteAccessibleInterface(id);
    }
}

QString AccessibleWindowControls::name(WindowControls::Button button)
{
    switch (button) {
    case WindowControls::Button::Close:
        return QStringLiteral("Close");
    case WindowControls::Button::Minimise:
        return QStringLiteral("Minimise");
    case WindowControls::Button::Zoom:
        break;
    }
    return QStringLiteral("Zoom");
}

QAccessibleInterface* AccessibleWindowControls::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    QAccessible::Id& id = m_children[size_t(index)];
    if (!id)
        id = QAccessible::registerAccessibleInterface(
            new AccessibleWindowButton(controls(), WindowControls::Button(index)));
    return QAccessible::accessibleInterface(id);
}

int AccessibleWindowControls::indexOfChild(const QAccessibleInterface* child) const
{
    for (int i = 0; i < childCount(); ++i) {
        // Slots still at 0 are skipped, so a search creates nothing.
        if (m_children[size_t(i)] && QAccessible::accessibleInterface(m_children[size_t(i)]) == child)
            return i;
    }
    return -1;
}

QAccessibleInterface* AccessibleWindowControls::childAt(int x, int y) const
{
    // The point arrives in screen coordinates, while buttonAt() is asked in the widget's own.
    const QPoint local = controls()->mapFromGlobal(QPoint(x, y));
    if (const auto button = controls()->buttonAt(local))
        return child(int(*button));
    return nullptr;
}
