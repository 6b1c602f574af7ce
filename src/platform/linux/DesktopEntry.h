#pragma once

#include <QString>

// The app registry on Linux: one desktop entry per bundle identifier in the
// user's applications folder, naming the bundle it stands for.
namespace DesktopEntry {

// The key in the "[Desktop Entry]" group that holds the bundle's location.
inline constexpr QLatin1StringView bundleKey{"X-VarnFenn-Bundle"};

// "<appSupport>/applications/<bundleID>.desktop"
QString path(const QString& appSupport, const QString& bundleID);

// The bundle location an entry names, or empty when it names none.
QString bundleOf(const QString& entryPath);

} // namespace DesktopEntry
