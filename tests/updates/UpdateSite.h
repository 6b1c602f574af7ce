#pragma once

#include "SiteClient.h"
#include "SiteProcess.h"

#include "fennkit/Manifest.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QTemporaryDir>

#include <memory>

// The maker's site for updater tests: fenn-site serving a temporary folder,
// with the update list signed by the TEST-ONLY keys, release archives, and
// the site's fault injection and statistics.
class UpdateSite {
public:
    UpdateSite();
    bool start();

    QString host() const { return QStringLiteral("localhost"); }
    QUrl base() const { return m_process->base(); }
    int port() const { return m_process->port(); }
    QString url(const QString& path) const { return m_process->url(path).toString(); }

    enum class Key { Primary, Backup };
    // Writes the list and its signature; `signature` replaces the real one when given.
    void publish(const Manifest& manifest, Key key = Key::Primary, const std::optional<QByteArray>& signature = {});
    void remove(const QString& path);
    void put(const QString& path, const QByteArray& bytes);
    QString file(const QString& path) const { return m_root.path() + path; }

    bool fault(std::initializer_list<QPair<QString, QJsonValue>> fields);
    bool reset();
    // What the site saw for the path: {method, range, ifRange, status, fault}.
    QJsonArray requests(const QString& path);
    // The bytes of the file the site sent for the path, answers cut short included.
    qint64 bytesSent(const QString& path);

    static std::vector<std::string> trustedKeys();

private:
    QTemporaryDir m_root;
    std::unique_ptr<SiteProcess> m_process;
    SiteClient m_client;
};
