#include "updates/Swap.h"

#include "platform/AppRegistry.h"
#include "platform/FileMoves.h"
#include "platform/StopPoint.h"
#include "platform/Trash.h"
#include "updates/InstallLedger.h"
#include "updates/InstallLog.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

namespace {

bool occupied(const QString& path)
{
    return !FileMoves::identity(path).isEmpty();
}

// ".<name>.<16 random hex digits>" beside the target: nobody can guess it
// ahead, so nobody can put something there first or wait for it.
QString stagingFolder(const QString& target)
{
    const QFileInfo info(target);
    const quint64 random = QRandomGenerator::system()->generate64();
    return info.dir().filePath(QLatin1Char('.') + info.fileName() + QLatin1Char('.')
                               + QStringLiteral("%1").arg(random, 16, 16, QLatin1Char('0')));
}

} // namespace

// On a worker: the record is synced to the disk, and a sync makes the file
// system write out the bundle just expanded or moved first, hundreds of ms
// that the window must not wait.
QCoro::Task<Outcome<void>> Swap::note()
{
    const InstallLedger& ledger = m_means.ledger;
    auto writing = QtConcurrent::run([&ledger, record = m_record] { return ledger.write(record); });
    const Result<void> written = co_await writing;
    co_return Outcome<void>(written);
}

QCoro::Task<Outcome<void>> Swap::into(QString bundle, QString target)
{
    m_record.target = target;
    if (Outcome<void> staged = co_await stage(); !staged)
        co_return staged;
    const QString staged = m_record.staged();
    // On a worker: from a work folder on another file system (a tmpfs /tmp)
    // the move is a copy of the whole bundle.
    // (A named future, awaited in its own statement: g++ 12 mishandles
    // temporaries that live across a co_await.)
    auto moving = QtConcurrent::run([bundle, staged] { return FileMoves::move(bundle, staged); });
    const Result<void> moved = co_await moving;
    if (!moved) {
        FileMoves::remove(m_record.staging); // only ever a part of the new copy
        co_return Outcome<void>(moved);
    }
    m_record.fresh = FileMoves::identity(staged);
    if (Outcome<void> noted = co_await note(); !noted) {
        drop(staged);
        co_return noted;
    }
    StopPoint::reach("staged");
    const Outcome<void> replaced = replace(staged, target);
    // Gone unless it still holds the new copy after a failure, or a replaced
    // copy the Trash wouldn't take (then the record keeps it for the next start).
    if (m_settled) {
        if (occupied(staged) && FileMoves::identity(staged) == m_record.fresh)
            drop(staged);
        if (m_settled)
            QDir().rmdir(m_record.staging);
    }
    // After a failure the old copy is in place as it was: nothing to register.
    if (!replaced)
        co_return replaced;
    // The earlier copy is back where it lived: the Trash no longer holds it.
    if (!m_record.from.isEmpty())
        m_means.trash.forget(m_record.from);
    // The registry only learns where the app is; a failure there leaves the
    // app in place and working. On a worker: its entry is committed with a
    // data sync, which can make the file system flush the whole fresh bundle
    // first, hundreds of ms the window must not wait.
    const AppRegistry& registry = m_means.registry;
    auto registering = QtConcurrent::run([&registry, target] { return registry.registerBundle(target); });
    if (const Result<void> registered = co_await registering; !registered)
        qCWarning(installLog, "%s is in place but not registered: %s", qUtf8Printable(target),
                  qUtf8Printable(registered.error().description));
    co_return replaced;
}

QCoro::Task<Outcome<void>> Swap::stage()
{
    m_record.staging = stagingFolder(m_record.target);
    // In the record before it exists, so no kill can leave it unnamed.
    if (Outcome<void> noted = co_await note(); !noted)
        co_return noted;
    co_return Outcome<void>(FileMoves::createPrivate(m_record.staging));
}

Outcome<void> Swap::replace(const QString& staged, const QString& target)
{
    if (!occupied(target))
        return FileMoves::move(staged, target);
    if (FileMoves::exchange(staged, target)) {
        StopPoint::reach("exchanged");
        return trashOld(staged, target); // the old copy now lies in the staging folder, under its own name
    }
    // No exchange on this file system: the target is missing between the two
    // steps, and the record tells the next start to finish if we die there.
    if (Outcome<void> trashed = m_means.trash.moveToTrash(target); !trashed)
        return trashed;
    const Result<void> moved = FileMoves::move(staged, target);
    if (!moved)
        m_settled = false;
    return moved;
}

Outcome<void> Swap::trashOld(const QString& staged, const QString& target)
{
    // Recorded with the app's own place: a restore from the Trash puts it
    // where it lived, not into this private folder.
    const Result<void> trashed = m_means.trash.moveToTrash(staged, target);
    if (trashed)
        return {};
    // The old copy goes back in place and the install fails: what is at the
    // place is what the user is told, and the old copy is where they left it.
    if (FileMoves::exchange(staged, target))
        return trashed;
    // Can't happen short of a fault in the file system: the new copy stays
    // in place, and the record sends the old one to the Trash at the next start.
    qCWarning(installLog, "%s: the replaced copy waits at %s", qUtf8Printable(trashed.error().description),
              qUtf8Printable(staged));
    m_settled = false;
    return {};
}

void Swap::drop(const QString& staged)
{
    if (m_record.from.isEmpty()) {
        FileMoves::remove(staged);
        QDir().rmdir(m_record.staging);
        return;
    }
    // An earlier copy taken from the Trash is the user's: it goes back there,
    // under its record, and is never deleted.
    if (const Result<void> back = FileMoves::move(staged, m_record.from); !back) {
        qCWarning(installLog, "%s: the earlier copy waits at %s", qUtf8Printable(back.error().description),
                  qUtf8Printable(staged));
        m_settled = false;
        return;
    }
    QDir().rmdir(m_record.staging);
}
