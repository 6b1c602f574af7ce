/*
 * Declares the accessible button for a single window circle, a leaf with no children and no
 * QObject. AccessibleWindowControls creates it on demand and registers it with Qt under an id,
 * which is how it is found again without an object. It knows its place only by the controls and
 * the button value it was given.
 */
#pragma once

#include "ui/WindowControls.h"

#include <QAccessibleInterface>
#include <QPointer>

class AccessibleWindowControls;

// One of the window's three circles: a button without a widget of its own.
class AccessibleWindowButton : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    AccessibleWindowButton(WindowControls* controls, WindowControls::Button button);

    bool isValid() const override { return !m_controls.isNull(); }
    // Null because the only QObject at hand is the controls widget, which has an interface of its
    // own.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    WindowControls::Button button() const { return m_button; }

private:
    // Becomes null when the widget is destroyed; a plain pointer would dangle if this interface
    // were asked afterwards. isValid() reports that state.
    QPointer<WindowControls> m_controls;
    WindowControls::Button m_button;
};
