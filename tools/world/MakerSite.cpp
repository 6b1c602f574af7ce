/*
 * Builds a site folder step by step: the publish functions put zips into releases/ and gather
 * their entries in m_apps, and writeManifest() writes those entries out and signs them. A release
 * published after that is missing from the manifest until it is written again. m_base goes into
 * each address made here, so it is settled in the constructor. Functions that return false leave
 * the reason in m_error, which success doesn't clear.
 */
#include "MakerSite.h"

#include "BundleMaker.h"
#include "ReservedPort.h"
#include "SiteClient.h"
#include "SiteProcess.h"

#include "platform/BundleInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

MakerSite::MakerSite(const QString& root, const QString& staging, const Tools& tools)
    : MakerSite(root, staging, QUrl(), tools)
{
    // Whether m_port is set tells the two kinds of site apart later on. A failed reservation shows
    // only in start().
    m_port = std::make_unique<ReservedPort>();
    m_base = m_port->url();
}

MakerSite::MakerSite(const QString& root, const QString& staging, const QUrl& base, const Tools& tools)
    : m_base(base), m_root(root), m_staging(staging), m_keyFile(tools.keyFile),
      m_sampleProgram(tools.sampleProgram)
{
    QDir().mkpath(m_root + QStringLiteral("/updates"));
    QDir().mkpath(m_root + QStringLiteral("/releases"));
}

// Defined here because the header only declares ReservedPort and SiteProcess, and unique_ptr needs
// the full types to delete them.
MakerSite::~MakerSite() = default;

void MakerSite::pointProgramAt(QProcessEnvironment& environment) const
{
    if (m_port)
        m_port->pointProgramAt(environment);
}

bool MakerSite::clear()
{
    m_apps = {};
    // Staging is removed but not made again, since publishing makes the folders it needs there.
    if (!QDir(m_root).removeRecursively() || !QDir(m_staging).removeRecursively()
        || !QDir().mkpath(m_root + QStringLiteral("/updates")) || !QDir().mkpath(m_root + QStringLiteral("/releases"))) {
        m_error = QStringLiteral("cannot make the site folders in ") + m_root;
        return false;
    }
    return true;
}

bool MakerSite::publish(const QString& id, const SampleApp& app, int minMacOS)
{
    // Id and version name the folder, so two versions of one app are staged side by side.
    const QString folder = m_staging + QLatin1Char('/') + id + QLatin1Char('-') + app.version.value_or(QString());
    QDir(folder).removeRecursively();
    const QString bundle = QDir().mkpath(folder) ? BundleMaker::sample(folder, app, m_sampleProgram) : QString();
    if (bundle.isEmpty()) {
        m_error = QStringLiteral("cannot write the bundle of ") + app.name;
        return false;
    }
    return sealAndPack(id, bundle, app.version.value_or(QString()), minMacOS, app.notes);
}

bool MakerSite::publish(const QString& id, const QString& zip, const QJsonObject& entry)
{
    const QString target = path(QStringLiteral("/releases/") + QFileInfo(zip).fileName());
    QFile::remove(target);
    if (!QFile::copy(zip, target)) {
        m_error = QStringLiteral("cannot copy ") + zip + QStringLiteral(" onto the site");
        return false;
    }
    QJsonObject moved = entry;
    // Replaces the address the entry came with. The parts are joined as text, so the base must not
    // end in a slash.
    moved.insert(QStringLiteral("url"), base().toString() + QStringLiteral("/releases/") + QFileInfo(zip).fileName());
    m_apps.insert(id, moved);
    return true;
}

bool MakerSite::publishNewer(const QString& id, const QString& bundle, const QString& notes)
{
    // All changes are made to a copy in staging; the given bundle stays as it is.
    const QString copy = m_staging + QLatin1Char('/') + id + QLatin1Char('/') + QFileInfo(bundle).fileName();
    const Result<void> copied = BundleMaker::copy(bundle, copy);
    const auto info = copied ? BundleInfo::read(copy) : std::nullopt;
    if (!info) {
        m_error = copied ? QStringLiteral("no Info.plist in ") + bundle : copied.error().description;
        return false;
    }
    const QString version = newerVersion(info->version().value_or(QString()));
    // Build "41" becomes "42"; a missing or non-numeric build counts as 0 and becomes "1".
    const QString build = QString::number(info->build().value_or(QString()).toLongLong() + 1);
    const QString plist = BundleInfo::plistPath(copy);
    if (!BundleMaker::setStrings(plist, {{QStringLiteral("CFBundleShortVersionString"), version},
                                         {QStringLiteral("CFBundleVersion"), build}})) {
        m_error = QStringLiteral("cannot change the version in ") + plist;
        return false;
    }
    // Comes after the new version is written, so that the zip carries it.
    return sealAndPack(id, copy, version, 14, notes);
}

bool MakerSite::writeManifest(const QString& issued, const QString& keyFile)
{
    const QJsonObject manifest{{QStringLiteral("issued"), issued}, {QStringLiteral("apps"), m_apps}};
    const QString file = path(QStringLiteral("/updates/manifest.json"));
    const QByteArray bytes = QJsonDocument(manifest).toJson();
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        m_error = QStringLiteral("cannot write ") + file;
        return false;
    }
    // The tool is given the path, so the manifest has to be committed before it can be signed.
    if (!m_tool.sign(file, keyFile.isEmpty() ? m_keyFile : keyFile)) {
        m_error = m_tool.error();
        return false;
    }
    return true;
}

bool MakerSite::start()
{
    if (!m_port || !m_port->isValid()) {
        m_error = QStringLiteral("no loopback port for the site: ")
            + (m_port ? m_port->error() : QStringLiteral("it is served elsewhere"));
        return false;
    }
    m_site = std::make_unique<SiteProcess>(
        m_root, QStringList{QStringLiteral("--port"), QString::number(m_port->port()), QStringLiteral("--share-port")});
    if (!m_site->start()) {
        m_error = QStringLiteral("fenn-site did not start: ") + QString::fromUtf8(m_site->output());
        return false;
    }
    return true;
}

// Adds up the counts of all matching paths: 2 for /releases/A.zip and 1 for /releases/B.zip give 3
// for "/releases/". Returns 0 while no site was started and -1 when the statistics could not be
// fetched, so callers must tell -1 from a count.
int MakerSite::requests(const QString& pathPrefix) const
{
    if (!m_site)
        return 0;
    SiteClient client;
    const SiteClient::Answer answer = client.get(m_site->url(QStringLiteral("/_admin/stats")));
    const QJsonObject paths = QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("paths")).toObject();
    int count = 0;
    for (auto it = paths.begin(); it != paths.end(); ++it) {
        if (it.key().startsWith(pathPrefix))
            count += it.value().toObject().value(QStringLiteral("count")).toInt();
    }
    return answer.status == 200 ? count : -1;
}

QString MakerSite::newerVersion(const QString& version)
{
    QStringList parts = version.split(QLatin1Char('.'));
    bool numeric = parts.size() >= 2;
    // A part must read the same after a trip through a number, which rules out "01", "b2" and
    // signs, and lies below 100000, so adding one can't overflow.
    for (const QString& part : parts)
        numeric = numeric && !part.isEmpty() && part.toUInt() < 100000 && part == QString::number(part.toUInt());
    // "3" becomes "3.1" and "2.0b1" becomes "2.0b1.1".
    if (!numeric)
        return version.isEmpty() ? QStringLiteral("1.0") : version + QStringLiteral(".1");
    // The second part goes up and those after it fall to zero: "1.4.2" becomes "1.5.0".
    parts[1] = QString::number(parts[1].toUInt() + 1);
    for (qsizetype i = 2; i < parts.size(); ++i)
        parts[i] = QStringLiteral("0");
    return parts.join(QLatin1Char('.'));
}

// releases/<Name>-<version>.zip, the name without spaces.
bool MakerSite::sealAndPack(const QString& id, const QString& bundle, const QString& version, int minMacOS,
                            const QString& notes)
{
    // "My App.app" at 1.2 becomes "MyApp-1.2.zip". The version is added after the suffix is cut,
    // so its dots stay.
    QString zipName = QFileInfo(bundle).completeBaseName() + QLatin1Char('-') + version + QStringLiteral(".zip");
    const QString sitePath = QStringLiteral("/releases/") + zipName.remove(QLatin1Char(' '));
    QFile::remove(path(sitePath));
    // An unsealed bundle is not packed. The address in the entry and the file on disk share
    // sitePath, which keeps them in step.
    const auto entry = m_tool.seal(bundle, m_keyFile)
        ? m_tool.pack(bundle, base().toString() + sitePath, minMacOS, path(sitePath), notes)
        : std::nullopt;
    if (!entry) {
        m_error = m_tool.error();
        return false;
    }
    // One entry per id: a later release takes the place of the earlier one in the manifest, though
    // a zip of another name stays in releases/.
    m_apps.insert(id, *entry);
    return true;
}
