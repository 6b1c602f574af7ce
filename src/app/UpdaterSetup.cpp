/*
 * Collects what an Updater is built from: make() joins the build settings and the caller's
 * platform and preferences with what ownApp() reads from the bundle around the running executable.
 */
#include "app/UpdaterSetup.h"

#include "app/BuildSettings.h"
#include "platform/BundleInfo.h"
#include "platform/AppBundle.h"

#include <QCoreApplication>
#include <QSettings>

namespace UpdaterSetup {

Updater::Setup make(const Platform& platform, QSettings* preferences)
{
    // Checking is on by default; a caller that wants to delay it clears startChecking before
    // building the updater.
    return Updater::Setup{
        .site = BuildSettings::site(),
        .platform = platform,
        .own = ownApp(QCoreApplication::applicationFilePath()),
        .systemMajor = BuildSettings::systemMajor(),
        .preferences = preferences,
        .timing = {},
        .relaunch = {},
        .startChecking = true,
    };
}

OwnApp ownApp(const QString& executablePath)
{
    OwnApp own;
    own.bundlePath = AppBundle::ofExecutable(executablePath);
    if (!own.bundlePath)
        return own;
    // When the bundle's info can't be read, the path is still returned and the other fields keep
    // their defaults.
    if (const auto info = BundleInfo::read(*own.bundlePath)) {
        own.bundleID = info->identifier().value_or(QString());
        own.version = info->version();
        own.build = info->build();
    }
    return own;
}

std::unique_ptr<QSettings> preferences()
{
    // The native per-user store: ~/.config/Varn Fenn/Varn Fenn.conf on Linux.
    return std::make_unique<QSettings>(QStringLiteral("Varn Fenn"), QStringLiteral("Varn Fenn"));
}

} // namespace UpdaterSetup
