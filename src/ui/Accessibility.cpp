/*
 * Gives Qt's accessibility layer an interface for each of the window's own widgets that needs one.
 * install() registers factory(), which Qt then calls with a class name and an object. Buttons,
 * progress lines and window controls get interfaces of their own; other widgets get an
 * AccessibleView when the role table or setRole() names a role for them. A role from setRole()
 * travels as a dynamic property on the widget, which AccessibleView reads back through
 * givenRole().
 */
#include "ui/Accessibility.h"

#include "ui/AccessibleButton.h"
#include "ui/AccessibleProgress.h"
#include "ui/AccessibleView.h"
#include "ui/AccessibleWindowControls.h"
#include "ui/PlainButton.h"
#include "ui/ProgressLine.h"
#include "ui/WindowControls.h"

#include <QHash>

namespace {

const char roleProperty[] = "vfAccessibleRole";

// Widgets whose interface needs nothing but a role; they keep their name and
// description themselves.
QAccessible::Role plainRole(const QString& className)
{
    static const QHash<QString, QAccessible::Role> roles{
        {QStringLiteral("Mono"), QAccessible::StaticText},
        {QStringLiteral("TextBlock"), QAccessible::StaticText},
        {QStringLiteral("ShrinkingTitle"), QAccessible::Heading},
        {QStringLiteral("SectionHeading"), QAccessible::Heading},
        {QStringLiteral("Spinner"), QAccessible::Animation},
        {QStringLiteral("QrCodeView"), QAccessible::Graphic},
        {QStringLiteral("AppCard"), QAccessible::Grouping},
        {QStringLiteral("ProjectCard"), QAccessible::Grouping},
        {QStringLiteral("SectionBlock"), QAccessible::Grouping},
        {QStringLiteral("HeaderBar"), QAccessible::ToolBar},
        // A plain widget as a window reads as a client area; this one is the application's frame.
        {QStringLiteral("FennWindow"), QAccessible::Window},
    };
    return roles.value(className, QAccessible::NoRole);
}

// The casts accept subclasses, so a class derived from PlainButton still gets AccessibleButton.
// The role table goes by exact class name, so a class derived from Mono needs its own entry or a
// role from setRole().
QAccessibleInterface* factory(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    // Asked once per class up the hierarchy; answered for the object's own.
    if (!widget || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    if (auto* button = qobject_cast<PlainButton*>(widget))
        return new AccessibleButton(button);
    if (auto* line = qobject_cast<ProgressLine*>(widget))
        return new AccessibleProgress(line);
    if (auto* controls = qobject_cast<WindowControls*>(widget))
        return new AccessibleWindowControls(controls);
    const QAccessible::Role role = plainRole(className);
    // Null leaves the widget to Qt's other factories.
    if (role == QAccessible::NoRole && !Accessibility::givenRole(widget))
        return nullptr;
    return new AccessibleView(widget, role);
}

} // namespace

namespace Accessibility {

void install()
{
    // A static local is initialised once, even with several threads calling, so repeated calls
    // never add the factory twice.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

void setRole(QWidget* widget, QAccessible::Role role)
{
    widget->setProperty(roleProperty, int(role));
}

std::optional<QAccessible::Role> givenRole(const QWidget* widget)
{
    const QVariant given = widget->property(roleProperty);
    // A property that was never set reads as invalid, which keeps "no role given" apart from a
    // role whose number is 0.
    if (!given.isValid())
        return std::nullopt;
    return QAccessible::Role(given.toInt());
}

} // namespace Accessibility
