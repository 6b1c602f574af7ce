/*
 * Starts from a grey "Sample" identity and replaces its fields with what the bundle's Info.plist
 * gives. The result can be shown as it is: texts the plist lacks are empty, while name and accent
 * keep their defaults.
 */
#include "BundleIdentity.h"

#include "platform/AppBundle.h"
#include "platform/BundleInfo.h"

BundleIdentity BundleIdentity::ofExecutable(const QString& executablePath)
{
    BundleIdentity identity;
    identity.name = QStringLiteral("Sample");
    identity.accent = QColor(0x9A, 0x9A, 0x9A);

    const auto bundle = AppBundle::ofExecutable(executablePath);
    // No bundle and an unreadable Info.plist both end here as an empty info, and the defaults go
    // back untouched.
    const auto info = bundle ? BundleInfo::read(*bundle) : std::nullopt;
    if (!info)
        return identity;

    identity.bundlePath = *bundle;
    identity.identifier = info->identifier().value_or(QString());
    identity.version = info->version().value_or(QString());
    identity.build = info->build().value_or(QString());
    identity.iconPath = AppBundle::icon(*bundle, *info).value_or(QString());
    identity.scheme = info->urlSchemes().value(0);
    if (const QString name = info->string(QStringLiteral("CFBundleName")).value_or(QString()); !name.isEmpty())
        identity.name = name;
    if (const QColor accent = QColor::fromString(info->string(QStringLiteral("SampleAccentColor")).value_or(QString()));
        accent.isValid())
        identity.accent = accent;
    return identity;
}
