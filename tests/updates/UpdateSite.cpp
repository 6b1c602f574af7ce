/*
 * Runs a local site over a temporary folder and gives tests the means to fill it, break it and ask
 * what it served. Files go straight onto disk under the root the server process was given, so
 * publishing needs no request, while faults, resets and statistics travel over HTTP to its /_admin
 * addresses. start() therefore has to succeed before fault(), reset(), requests() or bytesSent()
 * can get an answer.
 */
#include "UpdateSite.h"

#include "fennkit/Updates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QByteArray fixture(const QString& name)
{
    // A fixture that can't be opened gives empty bytes and no error, so a wrong path shows up
    // later, as a bad key or signature.
    QFile file(QStringLiteral(VF_FIXTURES_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

UpdateSite::UpdateSite() : m_process(std::make_unique<SiteProcess>(m_root.path())) {}

bool UpdateSite::start()
{
    // The folders are made before the server starts on their parent.
    QDir().mkpath(m_root.path() + QStringLiteral("/updates"));
    QDir().mkpath(m_root.path() + QStringLiteral("/releases"));
    return m_process->start();
}

void UpdateSite::publish(const Manifest& manifest, Key key, const std::optional<QByteArray>& signature)
{
    const std::string text = Updates::encode(manifest);
    const QByteArray seed = fixture(key == Key::Primary ? QStringLiteral("keys/primary.key") : QStringLiteral("keys/backup.key"));
    // The signature covers the same text that is written below; encoding the list a second time
    // for the file would risk a mismatch.
    const std::string signed_ = Updates::sign(
        text, std::span(reinterpret_cast<const unsigned char*>(seed.constData()), size_t(seed.size())));
    put(QStringLiteral("/updates/manifest.json"), QByteArray::fromStdString(text));
    // An empty but present signature still replaces the real one and writes an empty file.
    put(QStringLiteral("/updates/manifest.json.sig"), signature.value_or(QByteArray::fromStdString(signed_)));
}

void UpdateSite::put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(file(path)).path());
    QFile out(file(path));
    // A file that can't be opened is skipped silently.
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(bytes);
}

void UpdateSite::remove(const QString& path)
{
    QFile::remove(file(path));
}

bool UpdateSite::fault(std::initializer_list<QPair<QString, QJsonValue>> fields)
{
    QJsonObject fault;
    for (const auto& [key, value] : fields)
        fault.insert(key, value);
    return m_client.post(m_process->url(QStringLiteral("/_admin/faults")), QJsonDocument(fault).toJson()).status
           == 200;
}

bool UpdateSite::reset()
{
    return m_client.post(m_process->url(QStringLiteral("/_admin/reset")), "{}").status == 200;
}

QJsonArray UpdateSite::requests(const QString& path)
{
    const auto answer = m_client.get(m_process->url(QStringLiteral("/_admin/stats")));
    return QJsonDocument::fromJson(answer.body)
        .object()[QStringLiteral("paths")][path][QStringLiteral("requests")]
        .toArray();
}

qint64 UpdateSite::bytesSent(const QString& path)
{
    const auto answer = m_client.get(m_process->url(QStringLiteral("/_admin/stats")));
    return QJsonDocument::fromJson(answer.body)
        .object()[QStringLiteral("paths")][path][QStringLiteral("bytes")]
        .toInteger();
}

std::vector<std::string> UpdateSite::trustedKeys()
{
    // The key files are trimmed because a line end would become part of the key text.
    return {fixture(QStringLiteral("keys/primary.pub")).trimmed().toStdString(),
            fixture(QStringLiteral("keys/backup.pub")).trimmed().toStdString()};
}
