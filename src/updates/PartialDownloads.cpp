/*
 * Keeps each unfinished archive as a pair of files sharing one key, the bytes in a .part and a
 * JSON record naming the app, the release and the validator. A download calls begin, which either
 * returns the validator to resume with or clears the way for a fresh start; name and keep then
 * rewrite the record with the validator, and forget removes the pair. The methods hold no state
 * but the folder's path, so what they know comes from the disk each time. With an empty folder
 * path the public operations that touch the disk return at once.
 */
#include "updates/PartialDownloads.h"

#include "platform/FileMoves.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <set>

namespace {

const QString partSuffix = QStringLiteral(".part");
const QString recordSuffix = QStringLiteral(".json");

struct Record {
    QString id;
    QString url;
    QString sha256;
    QByteArray validator;
};

// Broken JSON gives an empty object and a missing or non-text field an empty string, so both end
// at the check below as no record. The validator alone may be empty: begin writes it so before the
// site has answered.
std::optional<Record> readRecord(const QString& path)
{
    QFile file(path);
    // A record is a few hundred bytes; anything larger is no record of ours.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024)
        return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    Record record{object.value(QStringLiteral("id")).toString(), object.value(QStringLiteral("url")).toString(),
                  object.value(QStringLiteral("sha256")).toString(),
                  object.value(QStringLiteral("validator")).toString().toLatin1()};
    if (record.id.isEmpty() || record.url.isEmpty() || record.sha256.isEmpty())
        return std::nullopt;
    return record;
}

} // namespace

PartialDownloads::PartialDownloads(const QString& cache)
    : m_folder(cache.isEmpty() ? QString() : cache + QStringLiteral("/varnfenn/Downloads"))
{
}

QString PartialDownloads::key(const Release& release) const
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::fromStdString(release.url));
    // The separator keeps the address and the digest apart in the hash: without it "ab" with "c"
    // and "a" with "bc" would give the same key.
    hash.addData(QByteArrayView("\n", 1));
    hash.addData(QByteArray::fromStdString(release.sha256));
    // 32 hex digits are the first 16 bytes of the digest, and are plain characters for a file name
    // whatever the address contains.
    return QString::fromLatin1(hash.result().toHex().left(32));
}

QString PartialDownloads::recordFor(const QString& key) const
{
    return m_folder + QLatin1Char('/') + key + recordSuffix;
}

QString PartialDownloads::fileFor(const Release& release) const
{
    return m_folder + QLatin1Char('/') + key(release) + partSuffix;
}

QByteArray PartialDownloads::begin(const QString& id, const Release& release) const
{
    if (!enabled())
        return {};
    const QString mine = key(release);
    // The newest per app: a newer release's bytes make an older one's useless.
    for (const QFileInfo& entry : QDir(m_folder).entryInfoList({QStringLiteral("*") + recordSuffix}, QDir::Files)) {
        const QString other = entry.completeBaseName();
        if (other == mine)
            continue;
        // The app's id is only inside the record, not in the file name, so each other record must
        // be read. One that can't be read is left for prune.
        if (const std::optional<Record> record = readRecord(entry.filePath()); record && record->id == id) {
            FileMoves::remove(m_folder + QLatin1Char('/') + other + partSuffix);
            QFile::remove(entry.filePath());
        }
    }
    const std::optional<Record> record = readRecord(recordFor(mine));
    const QFileInfo held(fileFor(release));
    // A symlink or anything but a regular file is not ours to append to; a
    // file as large as the release is no partial one.
    const bool resumable = record && record->url == QString::fromStdString(release.url)
        && record->sha256 == QString::fromStdString(release.sha256) && !record->validator.isEmpty()
        && !held.isSymLink() && held.isFile() && held.size() > 0 && held.size() < release.size;
    // For a release of 1000 bytes, 400 held bytes resume; 0 or 1000 bytes, or a record with no
    // validator, start again from nothing.
    if (resumable)
        return record->validator;
    FileMoves::remove(fileFor(release));
    // Recorded before a byte arrives, so a prune sees whose file it is.
    QDir().mkpath(m_folder);
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The empty validator marks bytes that can't be resumed yet; name or keep fills it in later.
    write(id, release, {});
    return {};
}

void PartialDownloads::keep(const QString& id, const Release& release, const QByteArray& validator) const
{
    if (!enabled())
        return;
    // The write is tried last, and its failure also drops the bytes, since a later begin couldn't
    // match them to a validator.
    if (validator.isEmpty() || QFileInfo(fileFor(release)).size() <= 0 || !write(id, release, validator))
        forget(release);
}

void PartialDownloads::name(const QString& id, const Release& release, const QByteArray& validator) const
{
    // A failed write is ignored here: the record from begin stays, and keep gets another try when
    // the transfer ends.
    if (enabled() && !validator.isEmpty())
        write(id, release, validator);
}

bool PartialDownloads::write(const QString& id, const Release& release, const QByteArray& validator) const
{
    const QJsonObject object{{QStringLiteral("id"), id},
                             {QStringLiteral("url"), QString::fromStdString(release.url)},
                             {QStringLiteral("sha256"), QString::fromStdString(release.sha256)},
                             {QStringLiteral("validator"), QString::fromLatin1(validator)}};
    // QSaveFile writes to a temporary file and puts it in place at commit, so a reader finds the
    // old record or the new one whole. An error during the write makes commit return false.
    QSaveFile file(recordFor(key(release)));
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    return file.commit();
}

void PartialDownloads::forget(const Release& release) const
{
    if (!enabled())
        return;
    // The record goes first: if the process dies between the two steps, the bytes left have no
    // record and begin won't resume them.
    QFile::remove(recordFor(key(release)));
    FileMoves::remove(fileFor(release));
}

void PartialDownloads::prune(const Manifest& list, const QDateTime& now,
                             const std::function<bool(const QString& id)>& idle) const
{
    if (!enabled())
        return;
    std::set<QString> offered;
    for (const auto& [id, release] : list.apps)
        offered.insert(key(release));
    const QDateTime oldest = now.addDays(-keepDays);
    // A file that doesn't exist isn't stale, so a record whose first bytes haven't arrived yet is
    // judged by its own age.
    const auto stale = [&](const QString& path) {
        const QFileInfo info(path);
        return info.exists() && info.lastModified() < oldest;
    };
    const QDir folder(m_folder);
    for (const QFileInfo& entry : folder.entryInfoList({QStringLiteral("*") + recordSuffix}, QDir::Files)) {
        const QString name = entry.completeBaseName();
        const QString part = m_folder + QLatin1Char('/') + name + partSuffix;
        if (offered.contains(name) && !stale(part) && !stale(entry.filePath()))
            continue;
        const std::optional<Record> record = readRecord(entry.filePath());
        // The pair stays while idle returns false for its app. An unreadable record has no app to
        // ask about, so it goes without asking.
        if (record && !idle(record->id))
            continue;
        FileMoves::remove(part);
        QFile::remove(entry.filePath());
    }
    // Bytes without a record are a dead run's; a week on, they go too.
    for (const QFileInfo& entry : folder.entryInfoList({QStringLiteral("*") + partSuffix}, QDir::Files | QDir::System)) {
        if (!QFileInfo::exists(recordFor(entry.completeBaseName())) && stale(entry.filePath()))
            FileMoves::remove(entry.filePath());
    }
}
