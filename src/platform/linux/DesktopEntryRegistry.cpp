#include "platform/linux/DesktopEntryRegistry.h"

#include "platform/AppBundle.h"
#include "platform/BundleInfo.h"
#include "platform/Detached.h"
#include "platform/linux/DesktopEntry.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// A value of type "string" or "localestring": backslash escapes, so no
// character can start a new line (a new key or group).
QString escaped(const QString& value)
{
    QString out;
    for (int index = 0; index < value.size(); ++index) {
        const QChar c = value.at(index);
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char(' ') && index == 0)
            out += QStringLiteral("\\s");
        else if (c.category() == QChar::Other_Control)
            continue;
        else
            out += c;
    }
    return out;
}

// One Exec argument: double-quoted with '"', '`', '$' and '\' escaped, '%'
// doubled so it is no field code; then escaped as a string value.
QString execArgument(const QString& argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    return escaped(quoted + QLatin1Char('"'));
}

PlatformError refused(const QString& reason)
{
    return {QStringLiteral("The app couldn't be registered: ") + reason};
}

} // namespace

Result<void> DesktopEntryRegistry::registerBundle(const QString& bundlePath) const
{
    // The location is written into the entry verbatim: nothing may break its line.
    if (hasControlCharacter(bundlePath) || !QFileInfo(bundlePath).isAbsolute())
        return refused(QStringLiteral("its location can't be written into a desktop entry"));
    const QString bundle = QDir::cleanPath(bundlePath);
    const auto info = BundleInfo::read(bundle);
    if (!info)
        return refused(QStringLiteral("it has no readable Info.plist"));
    // The identifier becomes a file name.
    static const QRegularExpression safeIdentifier(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]*$"));
    const QString identifier = info->identifier().value_or(QString());
    if (!safeIdentifier.match(identifier).hasMatch())
        return refused(QStringLiteral("its bundle identifier can't name a desktop entry"));
    const auto program = AppBundle::executable(bundle, *info);
    if (!program)
        return refused(QStringLiteral("it names no executable"));

    QString name = info->string(QStringLiteral("CFBundleName")).value_or(QString());
    if (name.trimmed().isEmpty()) {
        name = QFileInfo(bundle).fileName();
        if (name.endsWith(QStringLiteral(".app")))
            name.chop(4);
    }

    QString text = QStringLiteral("[Desktop Entry]\nType=Application\n");
    text += QStringLiteral("Name=") + escaped(name) + QLatin1Char('\n');
    // A launcher looks the program up as written, before it turns "%%" into
    // "%" (GLib then drops the whole entry): a program path with a "%" in it
    // is started through env, where it is an argument like any other.
    const QString through = program->contains(QLatin1Char('%')) ? QStringLiteral("/usr/bin/env ") : QString();
    text += QStringLiteral("Exec=") + through + execArgument(*program) + QStringLiteral(" %u\n");
    if (const auto icon = AppBundle::icon(bundle, *info))
        text += QStringLiteral("Icon=") + escaped(*icon) + QLatin1Char('\n');
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*$"));
    QString mimeTypes;
    for (const QString& each : info->urlSchemes()) {
        if (scheme.match(each).hasMatch())
            mimeTypes += QStringLiteral("x-scheme-handler/") + each.toLower() + QLatin1Char(';');
    }
    if (!mimeTypes.isEmpty())
        text += QStringLiteral("MimeType=") + mimeTypes + QLatin1Char('\n');
    text += QStringLiteral("NoDisplay=false\n");
    text += QString(DesktopEntry::bundleKey) + QLatin1Char('=') + bundle + QLatin1Char('\n');

    const QString path = DesktopEntry::path(m_appSupport, identifier);
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder))
        return refused(QStringLiteral("the folder ") + folder + QStringLiteral(" can't be created"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        return refused(file.errorString());

    // The desktop's cache of scheme handlers; a missing tool only delays that.
    const QString update = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    if (!update.isEmpty())
        Detached::start(update, {folder});
    return {};
}

bool DesktopEntryRegistry::isRegistered(const QString& bundlePath) const
{
    const auto info = BundleInfo::read(bundlePath);
    const QString identifier = info ? info->identifier().value_or(QString()) : QString();
    if (identifier.isEmpty())
        return false;
    const QString named = DesktopEntry::bundleOf(DesktopEntry::path(m_appSupport, identifier));
    return !named.isEmpty() && QDir::cleanPath(named) == QDir::cleanPath(bundlePath);
}
