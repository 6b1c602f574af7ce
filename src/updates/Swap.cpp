#include "updates/Swap.h"

#include "platform/AppRegistry.h"
#include "platform/FileMoves.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

QString Swap::staging(const QString& target)
{
    const QFileInfo info(target);
    return info.dir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".new"));
}

QCoro::Task<Outcome<void>> Swap::into(QString bundle, QString target) const
{
    const QString staged = staging(target);
    // On a worker: from a work folder on another file system (a tmpfs /tmp)
    // the move is a copy of the whole bundle.
    // (A named future, awaited in its own statement: g++ 12 mishandles
    // temporaries that live across a co_await.)
    auto moving = QtConcurrent::run([bundle, staged] {
        FileMoves::remove(staged);
        return FileMoves::move(bundle, staged);
    });
    if (Outcome<void> moved = co_await moving; !moved)
        co_return moved;
    const Outcome<void> replaced = replace(staged, target);
    // The registry only learns where the app is; a failure there leaves the
    // app in place and working. On a worker: its entry is committed with a
    // data sync, which can make the file system flush the whole fresh bundle
    // first, hundreds of ms the window must not wait.
    const AppRegistry& registry = m_registry;
    auto registering = QtConcurrent::run([&registry, target] {
        if (QFileInfo::exists(target))
            registry.registerBundle(target);
    });
    co_await registering;
    co_return replaced;
}

Outcome<void> Swap::replace(const QString& staged, const QString& target) const
{
    if (!QFileInfo(target).exists() && !QFileInfo(target).isSymLink())
        return FileMoves::move(staged, target);
    if (FileMoves::exchange(staged, target))
        return trashOld(staged, QFileInfo(target).fileName()); // the old copy now lies at the staging place
    if (Outcome<void> trashed = m_trash.moveToTrash(target); !trashed)
        return trashed;
    return FileMoves::move(staged, target);
}

Outcome<void> Swap::trashOld(const QString& old, const QString& name) const
{
    // Under its own name, so the user finds it in the Trash, not as a hidden
    // ".<name>.new"; a holder folder beside it gives it that name.
    const QString holder = old + QStringLiteral(".old");
    FileMoves::remove(holder);
    const QString named = holder + QLatin1Char('/') + name;
    if (!QDir().mkdir(holder) || !FileMoves::move(old, named)) {
        QDir().rmdir(holder);
        return m_trash.moveToTrash(old);
    }
    const Outcome<void> trashed = m_trash.moveToTrash(named);
    if (trashed)
        QDir().rmdir(holder);
    return trashed;
}
