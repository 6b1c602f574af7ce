#pragma once

#include <QString>

#include <optional>

// The app bundle that holds a running executable ("X.app/Contents/MacOS/exe").
// An executable outside a bundle has none.
namespace OwnBundle {

std::optional<QString> containing(const QString& executablePath);

} // namespace OwnBundle
