#include "alerts/PhoneAlerts.h"

#include "alerts/SitePost.h"
#include "alerts/WriteOwnerOnly.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QTextBoundaryFinder>

#include <cmath>
#include <limits>

#include <sodium.h>
#include <syslog.h>

namespace {

Q_LOGGING_CATEGORY(alertsLog, "varnfenn.alerts", QtWarningMsg)

constexpr qsizetype tokenLength = 32;
// The file this program writes is 44 bytes; other apps may add members, but
// nothing needs more than this.
constexpr qint64 maxTokenFileSize = 64 * 1024;
constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr uint32_t alphabetSize = sizeof alphabet - 1;

// Characters as a reader counts them (grapheme clusters), not UTF-16 units.
qsizetype characters(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString newToken()
{
    // Safe to call more than once; the random source works even if it failed,
    // so its answer only matters to the compiler.
    [[maybe_unused]] const int initialised = sodium_init();
    QString token;
    token.reserve(tokenLength);
    for (qsizetype i = 0; i < tokenLength; ++i)
        token += QLatin1Char(alphabet[randombytes_uniform(alphabetSize)]); // no modulo bias
    return token;
}

// A JSON number that is a whole value in int's range; text, booleans and
// fractions are not counts.
int asCount(const QJsonValue& value)
{
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    if (d != std::trunc(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(d);
}

} // namespace

namespace PhoneAlerts {

void systemLog(const QString& message)
{
    ::syslog(LOG_WARNING, "%s", message.toUtf8().constData());
}

QString file(const QString& appSupport)
{
    return appSupport + QStringLiteral("/Varn Fenn/notify.json");
}

std::optional<QString> token(const QString& appSupport)
{
    // Only a regular file, judged by what was opened: a FIFO put there, even
    // a moment after a look at the name, would block the window.
    const auto bytes = RegularFile::read(file(appSupport), maxTokenFileSize);
    if (!bytes)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue value = document.object().value(QLatin1String("token"));
    if (!value.isString() || characters(value.toString()) != tokenLength)
        return std::nullopt;
    return value.toString();
}

QString enable(const QString& appSupport)
{
    if (auto stored = token(appSupport))
        return *stored;
    const QString fresh = newToken();
    const QString path = file(appSupport);
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QJsonObject object{{QStringLiteral("token"), fresh}};
    // Alerts still work this session; the next call makes a new token.
    if (const Result<void> kept = writeOwnerOnly(QJsonDocument(object).toJson(QJsonDocument::Compact), path); !kept)
        qCWarning(alertsLog, "the alerts token could not be kept in %s: %s", qUtf8Printable(path),
                  qUtf8Printable(kept.error().description));
    return fresh;
}

QCoro::Task<int> send(QString appSupport, Site site, QString title, QString body)
{
    const auto stored = token(appSupport);
    if (!stored)
        co_return 0;
    const QJsonObject request{{QStringLiteral("token"), *stored},
                              {QStringLiteral("title"), title},
                              {QStringLiteral("body"), body}};
    const Result<QJsonObject> answer = co_await SitePost::post(site, site.at(QStringLiteral("/api/alerts/send")), request);
    if (!answer) {
        qCWarning(alertsLog, "no alert was sent: %s", qUtf8Printable(answer.error().description));
        co_return 0;
    }
    co_return asCount(answer->value(QLatin1String("sent")));
}

QCoro::Task<void> disable(QString appSupport, Site site, Log log)
{
    if (const auto stored = token(appSupport)) {
        const QJsonObject request{{QStringLiteral("token"), *stored}};
        const Result<QJsonObject> answer =
            co_await SitePost::post(site, site.at(QStringLiteral("/api/alerts/revoke")), request);
        if (!answer)
            qCWarning(alertsLog, "the alerts token was not revoked: %s", qUtf8Printable(answer.error().description));
        const bool revoked = answer && answer->value(QLatin1String("ok")) == QJsonValue(true);
        if (!revoked && log)
            log(QStringLiteral("Varn Fenn: phone alerts token not revoked on ") + site.host
                + QStringLiteral(" (no connection?); turned off on this Mac only"));
    }
    // Off on this machine whatever the site heard.
    QFile::remove(file(appSupport));
}

QUrl pairingAddress(const Site& site, const QString& token)
{
    return site.at(QStringLiteral("/alerts?d=") + token);
}

} // namespace PhoneAlerts
