#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// The window's three typefaces, shipped as files in the app's "Fonts" resource
// folder, and the faces the widgets draw with, named by role.
namespace Fonts {

enum class Role {
    Display, // titles: a tall condensed grotesque
    Text,    // running text, steps, pill titles
    Mono,    // the small upper-case labels, and nothing else
};

// The family and style a role is drawn in, as the bundled files name them.
QString family(Role role);
QString style(Role role);

// The ".ttf" files of one folder (exactly that ending: ".TTF" and ".otf" are
// not fonts to us), one level deep, in name order; nothing when it can't be listed.
QStringList candidates(const QString& folder);

// The source tree's "Resources" folder, from the compile-time path of a file
// two folders below the tree's root (src/app/Scene.cpp → <root>/Resources).
QString sourceResources(const char* compiledFile);

// Registers for this process every candidate of "<bundleResources>/Fonts" and
// then of "<sourceResources>/Fonts" (an empty argument is skipped); a file that
// fails (damaged, already registered) is passed over silently. Then makes the
// text face the application's default font, so nothing depends on the fonts a
// machine happens to have. Needs the QGuiApplication. Returns the files that
// registered.
QStringList registerAll(const QString& bundleResources, const QString& sourceResources);

// Whether the role's family is available to this process.
bool available(Role role);

// The role's face at a size in design points (one point per device-independent
// pixel, as the window is laid out).
QFont face(Role role, double points);
inline QFont display(double points) { return face(Role::Display, points); }
inline QFont text(double points) { return face(Role::Text, points); }
inline QFont mono(double points) { return face(Role::Mono, points); }

} // namespace Fonts
