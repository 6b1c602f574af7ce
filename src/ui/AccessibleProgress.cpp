/*
 * Reports a ProgressLine's fraction as a whole percentage, both as a number and as text.
 */
#include "ui/AccessibleProgress.h"

#include "ui/ProgressLine.h"

#include <cmath>

AccessibleProgress::AccessibleProgress(ProgressLine* line)
    : QAccessibleWidget(line, QAccessible::ProgressBar)
{
}

const ProgressLine* AccessibleProgress::line() const
{
    return static_cast<const ProgressLine*>(widget());
}

void* AccessibleProgress::interface_cast(QAccessible::InterfaceType t)
{
    // Qt finds the value methods only through this cast; without it the bar would have a role but
    // no readable value.
    if (t == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

QString AccessibleProgress::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return QString::number(currentValue().toInt()) + QLatin1Char('%');
    return QAccessibleWidget::text(t);
}

QVariant AccessibleProgress::currentValue() const
{
    // Rounded to nearest: 0.426 gives 43, read out as "43%".
    return int(std::lround(line()->fraction() * 100));
}
