/*
 * Builds the updater's messages by filling names, hosts and numbers into fixed text. The functions
 * returning Fail leave its reason empty, and a caller holding the platform's words adds them with
 * because(). The two returning QString wrap a platform error's description, and Install::stopped()
 * picks one by whether the order goes back to an earlier copy.
 */
#include "updates/Fail.h"

Fail Fail::unreachable(const QString& host)
{
    return {QStringLiteral("Couldn't reach %1 to look for updates.").arg(host)};
}

Fail Fail::notHandedOver(const QString& host)
{
    return {QStringLiteral("%1 didn't hand over the update list.").arg(host)};
}

Fail Fail::badlySigned(const QString& host)
{
    return {QStringLiteral("The update list from %1 isn't signed right, so nothing from it is installed.").arg(host)};
}

Fail Fail::older(const QString& host)
{
    return {QStringLiteral("The update list from %1 is older than one this Mac already had, so it is ignored.")
                .arg(host)};
}

Fail Fail::wrongApp(const QString& name)
{
    return {QStringLiteral("The update list names the wrong app for %1. Nothing was changed.").arg(name)};
}

Fail Fail::badAddress()
{
    return {QStringLiteral("The update list names a bad address.")};
}

Fail Fail::downloadFailed(int status)
{
    return {QStringLiteral("The download failed (%1).").arg(status)};
}

// Covers a wrong size as well as a wrong digest, so the text alone doesn't tell which check
// refused the archive.
Fail Fail::mismatch()
{
    return {QStringLiteral("The download doesn't match the update list. Nothing was changed.")};
}

Fail Fail::notTheBuild()
{
    return {QStringLiteral("The download isn't the build the update list names. Nothing was changed.")};
}

Fail Fail::tool(const QString& toolName)
{
    return {QStringLiteral("The download didn't pass %1. Nothing was changed.").arg(toolName)};
}

Fail Fail::stayedOpen(const QString& name)
{
    return {QStringLiteral("%1 stayed open, so it wasn't updated. Quit it and press Update again.").arg(name)};
}

// The two-argument arg() fills both places in one pass: a "%2" inside the name stays as typed,
// where chained calls would replace it.
QString Fail::couldNotUpdate(const QString& name, const QString& description)
{
    return QStringLiteral("Couldn't update %1: %2").arg(name, description);
}

Fail Fail::alreadyInstalling(const QString& name)
{
    return {QStringLiteral("%1 is being installed by another Varn Fenn right now. Nothing was changed.").arg(name)};
}

Fail Fail::noSpace(const QString& name, const QString& details)
{
    return {QStringLiteral("There isn't enough free space to install %1: %2 Nothing was changed.").arg(name, details)};
}

Fail Fail::notInstalled(const QString& name)
{
    return {QStringLiteral("%1 isn't installed, so there is no earlier version to go back to. Nothing was changed.")
                .arg(name)};
}

Fail Fail::noEarlierCopy(const QString& name)
{
    return {QStringLiteral("The Trash holds no earlier version of %1 to go back to. Nothing was changed.").arg(name)};
}

Fail Fail::earlierUnsealed(const QString& name, const QString& version)
{
    return {QStringLiteral("%1 %2 in the Trash doesn't pass its seal, so it wasn't put back. Nothing was changed.")
                .arg(name, version)};
}

// Install::stepsBack() gives this in place of notTheBuild() when the copy's identifier, version or
// build no longer matches the order.
Fail Fail::earlierChanged(const QString& name)
{
    return {QStringLiteral("The earlier %1 in the Trash changed while it was checked, so it wasn't put back. "
                           "Nothing was changed.")
                .arg(name)};
}

QString Fail::couldNotGoBack(const QString& name, const QString& description)
{
    return QStringLiteral("Couldn't go back to the earlier %1: %2").arg(name, description);
}
