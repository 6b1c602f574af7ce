#include "UpdateSite.h"

#include "FennRelease.h"
#include "SampleBundle.h"
#include "SiteClient.h"
#include "SiteProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

UpdateSite::UpdateSite(const QString& root, const QString& staging) : m_root(root), m_staging(staging)
{
    QDir().mkpath(m_root + QStringLiteral("/updates"));
    QDir().mkpath(m_root + QStringLiteral("/releases"));
}

UpdateSite::~UpdateSite() = default;

QString UpdateSite::primaryKey()
{
    return QStringLiteral(VF_FIXTURES_DIR "/keys/primary.key");
}

bool UpdateSite::publish(const QString& id, const SampleApp& app, int minMacOS)
{
    const QString folder = m_staging + QLatin1Char('/') + id + QLatin1Char('-') + app.version.value_or(QString());
    QDir(folder).removeRecursively();
    const QString bundle = SampleBundle::make(folder, app);
    if (bundle.isEmpty()) {
        m_error = QStringLiteral("cannot write the bundle of ") + app.name;
        return false;
    }
    QString zipName = app.name + QLatin1Char('-') + app.version.value_or(QString()) + QStringLiteral(".zip");
    const QString zipPath = QStringLiteral("/releases/") + zipName.remove(QLatin1Char(' '));
    QFile::remove(path(zipPath));
    if (!FennRelease::seal(bundle, primaryKey())) {
        m_error = FennRelease::lastError();
        return false;
    }
    const auto entry = FennRelease::pack(bundle, base().toString() + zipPath, minMacOS, path(zipPath));
    if (!entry) {
        m_error = FennRelease::lastError();
        return false;
    }
    m_apps.insert(id, *entry);
    return true;
}

bool UpdateSite::publish(const QString& id, const QString& zip, const QJsonObject& entry)
{
    const QString target = path(QStringLiteral("/releases/") + QFileInfo(zip).fileName());
    QFile::remove(target);
    if (!QFile::copy(zip, target)) {
        m_error = QStringLiteral("cannot copy ") + zip + QStringLiteral(" onto the site");
        return false;
    }
    QJsonObject moved = entry;
    moved.insert(QStringLiteral("url"), base().toString() + QStringLiteral("/releases/") + QFileInfo(zip).fileName());
    m_apps.insert(id, moved);
    return true;
}

bool UpdateSite::writeManifest(const QString& issued, const QString& keyFile)
{
    const QJsonObject manifest{{QStringLiteral("issued"), issued}, {QStringLiteral("apps"), m_apps}};
    const QString file = path(QStringLiteral("/updates/manifest.json"));
    QFile out(file);
    const QByteArray bytes = QJsonDocument(manifest).toJson();
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()) {
        m_error = QStringLiteral("cannot write ") + file;
        return false;
    }
    out.close();
    if (!FennRelease::sign(file, keyFile)) {
        m_error = FennRelease::lastError();
        return false;
    }
    return true;
}

bool UpdateSite::start()
{
    if (!m_port.isValid()) {
        m_error = QStringLiteral("no loopback port for the site: ") + m_port.error();
        return false;
    }
    m_site = std::make_unique<SiteProcess>(
        m_root, QStringList{QStringLiteral("--port"), QString::number(m_port.port()), QStringLiteral("--share-port")});
    if (!m_site->start()) {
        m_error = QStringLiteral("fenn-site did not start: ") + QString::fromUtf8(m_site->output());
        return false;
    }
    return true;
}

int UpdateSite::requests(const QString& pathPrefix) const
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
