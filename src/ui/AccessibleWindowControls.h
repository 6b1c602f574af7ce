#pragma once

#include "ui/WindowControls.h"

#include <QAccessibleWidget>

#include <array>

// The window's close, minimise and zoom circles as assistive technology sees
// them: a group of three named buttons, each pressed by the "Press" action.
class AccessibleWindowControls : public QAccessibleWidget {
public:
    explicit AccessibleWindowControls(WindowControls* controls);
    ~AccessibleWindowControls() override;

    int childCount() const override { return 3; }
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    WindowControls* controls() const { return static_cast<WindowControls*>(widget()); }
    // The button's name as read out: "Close", "Minimise", "Zoom".
    static QString name(WindowControls::Button button);

private:
    // Made on first use and kept, so each child is one object to the bridge.
    mutable std::array<QAccessible::Id, 3> m_children{};
};
