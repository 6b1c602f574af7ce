#include "updates/InstallLedger.h"

#include "platform/RuntimeFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString suffix = QStringLiteral(".json");

// An app identifier that can stand as a file name.
bool plainName(const QString& id)
{
    if (id.isEmpty() || id.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : id) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.')))
            return false;
    }
    return true;
}

} // namespace

InstallLedger::InstallLedger(const Places& places)
    : m_records(places.appSupport + QStringLiteral("/Varn Fenn/Installs"))
{
    // One set of locks per records folder: the same for every run of the
    // user, and apart for each home that tests make up.
    const QByteArray digest = QCryptographicHash::hash(QFile::encodeName(m_records), QCryptographicHash::Sha256);
    const QString runtime = RuntimeFolder::path();
    if (!runtime.isEmpty())
        m_locks = runtime + QStringLiteral("/varnfenn-installs-") + QString::fromLatin1(digest.toHex().left(12));
}

Result<std::optional<ProcessLock>> InstallLedger::claim(const QString& id) const
{
    if (m_locks.isEmpty())
        return PlatformError{QStringLiteral("There is no private folder for this user's locks.")};
    if (!plainName(id))
        return PlatformError{QStringLiteral("\u201C%1\u201D can't name a lock.").arg(id)};
    // Inside a private runtime folder, so 0700 adds nothing but costs nothing.
    if (!QDir(m_locks).exists() && !QDir().mkpath(m_locks))
        return PlatformError{QStringLiteral("The folder \u201C%1\u201D couldn't be created.").arg(m_locks)};
    return ProcessLock::tryTake(m_locks + QLatin1Char('/') + id + QStringLiteral(".lock"));
}

QString InstallLedger::recordPath(const QString& id) const
{
    return m_records + QLatin1Char('/') + id + suffix;
}

Result<void> InstallLedger::write(const InstallRecord& record) const
{
    if (!plainName(record.id))
        return PlatformError{QStringLiteral("\u201C%1\u201D can't name a record.").arg(record.id)};
    if (!QDir().mkpath(m_records))
        return PlatformError{QStringLiteral("The folder \u201C%1\u201D couldn't be created.").arg(m_records)};
    // QSaveFile writes beside, syncs, then renames: a crash leaves the old
    // record or the new one, never half of one.
    QSaveFile file(recordPath(record.id));
    if (!file.open(QIODevice::WriteOnly) || file.write(record.toJson()) < 0 || !file.commit())
        return PlatformError{QStringLiteral("The install record \u201C%1\u201D couldn't be written: %2")
                                 .arg(recordPath(record.id), file.errorString())};
    return {};
}

std::optional<InstallRecord> InstallLedger::read(const QString& id) const
{
    QFile file(recordPath(id));
    // Only a plain file: opening a fifo put there would wait for ever.
    if (!QFileInfo(file.fileName()).isFile())
        return std::nullopt;
    // A record is a few hundred bytes; anything larger is no record of ours.
    constexpr qint64 bound = 64 * 1024;
    if (!plainName(id) || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || file.size() > bound)
        return std::nullopt;
    std::optional<InstallRecord> record = InstallRecord::fromJson(file.read(bound));
    if (record && record->id != id)
        return std::nullopt;
    return record;
}

void InstallLedger::erase(const QString& id) const
{
    if (plainName(id))
        QFile::remove(recordPath(id));
}

QStringList InstallLedger::recorded() const
{
    QStringList ids;
    // Matched by hand: a name filter compiles a pattern, and this runs at every start.
    const QStringList files = QDir(m_records).entryList(QDir::Files | QDir::Hidden);
    for (const QString& file : files) {
        if (!file.endsWith(suffix))
            continue;
        const QString id = file.chopped(suffix.size());
        if (plainName(id))
            ids.append(id);
    }
    return ids;
}
