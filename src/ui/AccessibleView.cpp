/*
 * Looks the given role up on each call, before falling back to the constructor's.
 */
#include "ui/AccessibleView.h"

#include "ui/Accessibility.h"

AccessibleView::AccessibleView(QWidget* widget, QAccessible::Role role)
    : QAccessibleWidget(widget, role)
{
}

QAccessible::Role AccessibleView::role() const
{
    return Accessibility::givenRole(widget()).value_or(QAccessibleWidget::role());
}
