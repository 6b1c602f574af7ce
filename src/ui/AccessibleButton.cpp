/*
 * Answers for a PlainButton's name, pressed state and press action, and leaves everything else to
 * QAccessibleWidget.
 */
#include "ui/AccessibleButton.h"

#include "ui/PlainButton.h"

// The kind is read once, here; the role stays as it was when the interface was made.
AccessibleButton::AccessibleButton(PlainButton* button)
    : QAccessibleWidget(button, button->kind() == PlainButton::Kind::Link ? QAccessible::Link : QAccessible::Button)
{
}

PlainButton* AccessibleButton::button() const
{
    // The cast holds because the constructor takes nothing but a PlainButton.
    return static_cast<PlainButton*>(widget());
}

QString AccessibleButton::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name) {
        const QString name = widget()->accessibleName();
        // An explicit accessible name wins over the button's caption.
        return name.isEmpty() ? button()->text() : name;
    }
    return QAccessibleWidget::text(t);
}

QAccessible::State AccessibleButton::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.pressed = button()->isDown();
    return state;
}

QStringList AccessibleButton::actionNames() const
{
    QStringList names;
    // A disabled button doesn't offer the press; doAction() checks again, since the button may
    // have been disabled after the names were read.
    if (widget()->isEnabled())
        names << pressAction();
    return names + QAccessibleWidget::actionNames();
}

void AccessibleButton::doAction(const QString& actionName)
{
    if (actionName == pressAction() && widget()->isEnabled())
        button()->click();
    else
        QAccessibleWidget::doAction(actionName);
}

QStringList AccessibleButton::keyBindingsForAction(const QString& actionName) const
{
    if (actionName == pressAction())
        return {QStringLiteral("Space"), QStringLiteral("Return")};
    return QAccessibleWidget::keyBindingsForAction(actionName);
}
