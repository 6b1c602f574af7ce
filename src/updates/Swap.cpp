#include "updates/Swap.h"

#include "platform/AppRegistry.h"
#include "platform/FileMoves.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFileInfo>

QString Swap::staging(const QString& target)
{
    const QFileInfo info(target);
    return info.dir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".new"));
}

Outcome<void> Swap::into(const QString& bundle, const QString& target) const
{
    const QString staged = staging(target);
    FileMoves::remove(staged);
    if (Outcome<void> moved = FileMoves::move(bundle, staged); !moved)
        return moved;
    const Outcome<void> replaced = replace(staged, target);
    // The registry only learns where the app is; a failure there leaves the
    // app in place and working.
    if (QFileInfo::exists(target))
        m_registry.registerBundle(target);
    return replaced;
}

Outcome<void> Swap::replace(const QString& staged, const QString& target) const
{
    if (!QFileInfo(target).exists() && !QFileInfo(target).isSymLink())
        return FileMoves::move(staged, target);
    if (FileMoves::exchange(staged, target)) {
        // The old copy now lies at the staging place.
        return m_trash.moveToTrash(staged);
    }
    if (Outcome<void> trashed = m_trash.moveToTrash(target); !trashed)
        return trashed;
    return FileMoves::move(staged, target);
}
