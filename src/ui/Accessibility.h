#pragma once

#include <QAccessible>

#include <optional>

class QWidget;

// Tells Qt's accessibility layer what the window's own widgets are: buttons
// and links, labels, a progress bar, groups, a picture, the window's
// controls. Names and descriptions are the widgets' own (accessibleName,
// accessibleDescription, or the tooltip). The layer asks only while an
// assistive technology listens (on Linux, AT-SPI through Qt's bridge); with
// none, no interface is made.
namespace Accessibility {

// Adds the interfaces once per process; every widget that needs one calls it.
void install();

// Gives one widget a role other than its class's, such as a status line
// among labels.
void setRole(QWidget* widget, QAccessible::Role role);
// The role given to a widget, if any.
std::optional<QAccessible::Role> givenRole(const QWidget* widget);

} // namespace Accessibility
