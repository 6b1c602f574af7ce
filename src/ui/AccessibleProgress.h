#pragma once

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

class ProgressLine;

// A download's progress bar as assistive technology sees it: a progress bar
// whose value is the percentage done, 0 to 100.
class AccessibleProgress : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleProgress(ProgressLine* line);

    void* interface_cast(QAccessible::InterfaceType t) override;
    QString text(QAccessible::Text t) const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant&) override {} // shown, not set
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 0; }

private:
    const ProgressLine* line() const;
};
