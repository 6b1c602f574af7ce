/*
 * Keeps one table of home variables and applies it to this process or to a child's environment, so
 * both see the same folders.
 */
#include "BenchHome.h"

#include <QDir>
#include <QFile>

#include <utility>

namespace BenchHome {

namespace {

QList<std::pair<const char*, QString>> variables(const QString& home)
{
    return {{"HOME", home},
            {"XDG_DATA_HOME", home + QStringLiteral("/.local/share")},
            {"XDG_CONFIG_HOME", home + QStringLiteral("/.config")},
            {"XDG_CACHE_HOME", home + QStringLiteral("/.cache")}};
}

} // namespace

void enter(const QString& home)
{
    // Only the home itself is made here, not the XDG folders under it.
    QDir().mkpath(home);
    for (const auto& [name, value] : variables(home))
        qputenv(name, QFile::encodeName(value));
}

QProcessEnvironment environment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // insert replaces a value inherited from the system.
    for (const auto& [name, value] : variables(home))
        env.insert(QLatin1String(name), value);
    return env;
}

} // namespace BenchHome
