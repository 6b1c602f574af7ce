#pragma once

#include <QPalette>

// The dark appearance the window asks for, for everything the window does
// not paint itself: scroll bars, tooltips, alerts. One style on every desktop,
// so the window looks the same whatever theme the user runs.
namespace DarkAppearance {

QPalette palette();
// Sets the style and the palette of the application; needs the QApplication.
void apply();

} // namespace DarkAppearance
