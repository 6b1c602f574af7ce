#pragma once

#include <QAccessibleWidget>

// A widget that needs nothing from assistive technology but a role: labels,
// headings, groups, pictures. Its name and description are the widget's own.
// The role is read when asked, so a role given after the interface was made
// (a label's constructor may already have announced its text) still holds.
class AccessibleView : public QAccessibleWidget {
public:
    AccessibleView(QWidget* widget, QAccessible::Role role);

    QAccessible::Role role() const override;
};
