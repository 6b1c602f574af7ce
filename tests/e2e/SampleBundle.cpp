#include "SampleBundle.h"

#include "BundleMaker.h"

#include <QDir>
#include <QFile>

namespace SampleBundle {

QString make(const QString& folder, const SampleApp& app)
{
    QVariantMap info{{QStringLiteral("CFBundleIdentifier"), app.bundleID},
                     {QStringLiteral("CFBundleName"), app.name},
                     {QStringLiteral("CFBundleVersion"), app.build},
                     {QStringLiteral("CFBundleExecutable"), app.executable()},
                     {QStringLiteral("CFBundlePackageType"), QStringLiteral("APPL")}};
    if (app.version)
        info.insert(QStringLiteral("CFBundleShortVersionString"), *app.version);
    if (!QDir().mkpath(folder))
        return {};
    const QString bundle = BundleMaker::make(folder, app.name, info);

    const QString executable = app.executableIn(bundle);
    QFile::remove(executable);
    if (!QFile::copy(QStringLiteral(VF_QUIT_LATER), executable)
        || !QFile::setPermissions(executable, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                  | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther))
        return {};

    const QString resources = bundle + QStringLiteral("/Contents/Resources");
    QFile delay(resources + QStringLiteral("/quit-delay"));
    if (!QDir().mkpath(resources) || !delay.open(QIODevice::WriteOnly)
        || delay.write(QByteArray::number(app.quitDelay) + '\n') <= 0)
        return {};
    return QFile::exists(bundle + QStringLiteral("/Contents/Info.plist")) ? bundle : QString();
}

} // namespace SampleBundle
