/*
 * Builds a release site on disk: bundles are made or copied in the staging folder, sealed, packed
 * into /releases, and listed in a manifest that is signed at the end. Each successful release adds
 * its entry to m_apps, which writeManifest() then writes out. So clear() comes first, the publish
 * calls next and writeManifest() last; a release published later stays off the list until the
 * manifest is written again.
 */
#include "DemoSite.h"

#include "Plist.h"
#include "platform/BundleInfo.h"
#include "SampleBundle.h"

#include <QDir>
#include <QJsonDocument>
#include <QSaveFile>

#include <filesystem>
#include <system_error>

// The tool is held by reference and must outlive this object.
DemoSite::DemoSite(QString root, QString staging, QString baseURL, FennRelease& tool)
    : m_root(std::move(root)), m_staging(std::move(staging)), m_baseURL(std::move(baseURL)), m_tool(tool)
{
}

bool DemoSite::clear()
{
    // The list is emptied together with the folders, so no entry points to an archive that has
    // been deleted.
    m_apps = {};
    if (!QDir(m_root).removeRecursively() || !QDir(m_staging).removeRecursively()
        || !QDir().mkpath(m_root + QStringLiteral("/updates")) || !QDir().mkpath(m_root + QStringLiteral("/releases"))
        || !QDir().mkpath(m_staging)) {
        m_error = QStringLiteral("cannot make the site folders in ") + m_root;
        return false;
    }
    return true;
}

bool DemoSite::publish(const DemoApp& app)
{
    // Each app has its own staging folder, named by its id.
    const QString bundle = SampleBundle::write(m_staging + QLatin1Char('/') + app.id, app);
    if (bundle.isEmpty()) {
        m_error = QStringLiteral("cannot write the bundle of ") + app.name;
        return false;
    }
    return sealAndPack(app.id, bundle, app.name + QLatin1Char('-') + app.version + QStringLiteral(".zip"), app.minMacOS,
                       app.notes);
}

bool DemoSite::publishVarnFenn(const QString& bundle)
{
    const QString folder = m_staging + QStringLiteral("/varnfenn");
    const QString copy = folder + QStringLiteral("/Varn Fenn.app");
    std::error_code error;
    QDir().mkpath(folder);
    // Links are copied as links, which keeps the bundle's inner structure. A file that already
    // exists at the target is an error, so the staging folder has to be cleared between runs.
    std::filesystem::copy(bundle.toStdString(), copy.toStdString(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
                          error);
    const QString plist = BundleInfo::plistPath(copy);
    const auto info = BundleInfo::read(copy);
    if (error || !info) {
        m_error = QStringLiteral("cannot copy ") + bundle + QStringLiteral(": ") + QString::fromStdString(error.message());
        return false;
    }
    const QString version = newerVersion(info->version().value_or(QString()));
    // The build goes up by one, 210 to 211; a missing or non-numeric build counts as 0 and becomes
    // 1.
    const QString build = QString::number(info->build().value_or(QString()).toLongLong() + 1);
    // The version is changed before sealing, since a change to the bundle afterwards would no
    // longer match its seal.
    if (!Plist::setStrings(plist, {{QStringLiteral("CFBundleShortVersionString"), version},
                                   {QStringLiteral("CFBundleVersion"), build}})) {
        m_error = QStringLiteral("cannot change the version in ") + plist;
        return false;
    }
    return sealAndPack(QStringLiteral("varnfenn"), copy, QStringLiteral("VarnFenn-") + version + QStringLiteral(".zip"),
                       14, QStringLiteral("A newer Varn Fenn, built for the demo."));
}

bool DemoSite::writeManifest(const QString& issued)
{
    const QJsonObject manifest{{QStringLiteral("issued"), issued}, {QStringLiteral("apps"), m_apps}};
    const QString path = m_root + QStringLiteral("/updates/manifest.json");
    const QByteArray bytes = QJsonDocument(manifest).toJson();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        m_error = QStringLiteral("cannot write ") + path;
        return false;
    }
    // The tool signs the file by its path, so the manifest has to be committed under its final
    // name first.
    if (!m_tool.sign(path)) {
        m_error = m_tool.error();
        return false;
    }
    return true;
}

QString DemoSite::newerVersion(const QString& version)
{
    QStringList parts = version.split(QLatin1Char('.'));
    bool numeric = parts.size() >= 2;
    // A part counts only if it prints back the same, which rules out "01", "+1" and "1b". The
    // limit keeps the later + 1 far from overflow.
    for (const QString& part : parts)
        numeric = numeric && !part.isEmpty() && part.toUInt() < 100000 && part == QString::number(part.toUInt());
    // A version without two plain numbers gets a further part instead: "2" becomes "2.1" and
    // "1.0b" becomes "1.0b.1".
    if (!numeric)
        return version.isEmpty() ? QStringLiteral("1.0") : version + QStringLiteral(".1");
    // The second part goes up and those after it fall to 0, so "1.4.7" becomes "1.5.0".
    parts[1] = QString::number(parts[1].toUInt() + 1);
    for (qsizetype i = 2; i < parts.size(); ++i)
        parts[i] = QStringLiteral("0");
    return parts.join(QLatin1Char('.'));
}

bool DemoSite::sealAndPack(const QString& id, const QString& bundle, const QString& zipName, int minMacOS,
                           const QString& notes)
{
    // One path serves both as the end of the download address and as the place under the root, so
    // the listed address and the archive's location agree.
    const QString sitePath = QStringLiteral("/releases/") + zipName;
    // Sealing comes first because the archive must hold the sealed bundle; if it fails, nothing is
    // packed and the tool's error tells why.
    const auto entry = m_tool.seal(bundle)
        ? m_tool.pack(bundle, m_baseURL + sitePath, minMacOS, notes, m_root + sitePath)
        : std::nullopt;
    if (!entry) {
        m_error = m_tool.error();
        return false;
    }
    // A second release under the same id replaces the first in the list.
    m_apps.insert(id, *entry);
    return true;
}
