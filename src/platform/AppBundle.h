#pragma once

#include <QString>

#include <optional>

class BundleInfo;

// Where things lie in an app bundle ("X.app/Contents/Info.plist",
// "Contents/MacOS/<executable>", "Contents/Resources/<icon>"), and the names
// from its Info.plist that may be joined to those folders: every part of the
// program and its tools asks here.
namespace AppBundle {

// A name that stays in its folder: not empty, no "/", no NUL, not "." or "..".
bool isPlainName(const QString& name);

// The bundle whose "Contents/MacOS/" folder directly holds the file, by the
// path as written (absolute); nothing when there is none.
std::optional<QString> holding(const QString& file);

// The bundle of a running executable, its symlinks resolved first. An
// executable outside a bundle has none.
std::optional<QString> ofExecutable(const QString& executablePath);

// "Contents/MacOS/<CFBundleExecutable>" when the Info.plist names one that is
// a plain name (whether the file is there is the caller's question).
std::optional<QString> executable(const QString& bundlePath, const BundleInfo& info);

// "Contents/Resources/<CFBundleIconFile>", or the same with ".png" added: the
// first that is a file, when the name is a plain one.
std::optional<QString> icon(const QString& bundlePath, const BundleInfo& info);

} // namespace AppBundle
