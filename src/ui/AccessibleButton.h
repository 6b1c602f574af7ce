#pragma once

#include <QAccessibleWidget>

class PlainButton;

// A plain button as assistive technology sees it: a push button or a link,
// named by its title, described by its tooltip or destination, pressed by
// the "Press" action.
class AccessibleButton : public QAccessibleWidget {
public:
    explicit AccessibleButton(PlainButton* button);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    PlainButton* button() const;
};
