/*
 * Builds a small macOS application bundle on disk from a DemoApp description. The property list is
 * made first, then the program, the icon and a filler file are put beside it, and the first
 * failure ends the work with an empty path. Names in the property list and names of the copied
 * files come from the same DemoApp calls and must stay in step.
 */
#include "SampleBundle.h"

#include "Plist.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QSaveFile>

namespace SampleBundle {

namespace {

constexpr QFile::Permissions executablePermissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
    | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

// The executable and icon names given here must match the files that write() creates under MacOS
// and Resources. A minMacOS of 13 becomes the version text "13.0".
QVariantMap info(const DemoApp& app)
{
    const QVariantMap urlType{{QStringLiteral("CFBundleURLName"), app.bundleID},
                              {QStringLiteral("CFBundleURLSchemes"), QStringList{app.scheme}}};
    return {{QStringLiteral("CFBundleIdentifier"), app.bundleID},
            {QStringLiteral("CFBundleName"), app.name},
            {QStringLiteral("CFBundleDisplayName"), app.name},
            {QStringLiteral("CFBundleExecutable"), app.executable()},
            {QStringLiteral("CFBundleIconFile"), app.executable() + QStringLiteral(".png")},
            {QStringLiteral("CFBundleShortVersionString"), app.version},
            {QStringLiteral("CFBundleVersion"), app.build},
            {QStringLiteral("CFBundlePackageType"), QStringLiteral("APPL")},
            {QStringLiteral("LSMinimumSystemVersion"), QString::number(app.minMacOS) + QStringLiteral(".0")},
            {QStringLiteral("CFBundleURLTypes"), QVariantList{urlType}},
            {QStringLiteral("SampleAccentColor"), app.accent}};
}

// Incompressible bytes, so that the archive's size and the download's
// progress read like a real app's.
bool writeMedia(const QString& path, const DemoApp& app)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Seeding from id and version ties the filler to the release instead of to the moment of the
    // run.
    QRandomGenerator random(quint32(qHash(app.id + app.version)));
    // 262144 values of 4 bytes make 1 MiB. The buffer is refilled for each round, so megabytes = 3
    // writes 3 MiB while holding one in memory, and 0 leaves an empty file.
    QList<quint32> chunk(256 * 1024); // 1 MiB
    for (int i = 0; i < app.megabytes; ++i) {
        random.fillRange(chunk.data(), chunk.size());
        const qint64 bytes = chunk.size() * qint64(sizeof(quint32));
        if (file.write(reinterpret_cast<const char*>(chunk.constData()), bytes) != bytes)
            return false;
    }
    return true;
}

bool copyInto(const QString& from, const QString& to, QFile::Permissions permissions)
{
    // QFile::copy refuses to overwrite, so an old target has to go first. The result is ignored
    // because a missing target is the normal case.
    QFile::remove(to);
    // A copy takes its source's permissions, so they are set explicitly: 0755 for the program,
    // 0644 for the icon.
    return QFile::copy(from, to) && QFile::setPermissions(to, permissions);
}

} // namespace

QString write(const QString& folder, const DemoApp& app)
{
    const QString bundle = folder + QLatin1Char('/') + app.bundleName();
    // Clears the whole earlier bundle, so no file of a previous version survives into the new one.
    QDir(bundle).removeRecursively();
    const QString contents = bundle + QStringLiteral("/Contents");
    if (!QDir().mkpath(contents + QStringLiteral("/MacOS")) || !QDir().mkpath(contents + QStringLiteral("/Resources")))
        return {};

    const QByteArray plist = Plist::xml(info(app));
    QSaveFile infoFile(contents + QStringLiteral("/Info.plist"));
    if (plist.isEmpty() || !infoFile.open(QIODevice::WriteOnly) || infoFile.write(plist) != plist.size()
        || !infoFile.commit())
        return {};

    const QFile::Permissions readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    // The conditions run in order and stop at the first failure, which can leave a partly filled
    // bundle behind; the next call removes it.
    if (!copyInto(QStringLiteral(VF_SAMPLE_APP), contents + QStringLiteral("/MacOS/") + app.executable(),
                  executablePermissions)
        || !copyInto(QStringLiteral(VF_APP_ICONS "/") + app.id + QStringLiteral(".png"),
                     contents + QStringLiteral("/Resources/") + app.executable() + QStringLiteral(".png"), readable)
        || !writeMedia(contents + QStringLiteral("/Resources/media.bin"), app))
        return {};
    return bundle;
}

} // namespace SampleBundle
