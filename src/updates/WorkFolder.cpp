/*
 * Gives an install a private folder that goes when the object does. plan() only names the path,
 * create() makes the folder and then takes its lock, and the destructor or removeOnWorker()
 * deletes it. An empty m_path marks a folder already handed over for removal.
 */
#include "updates/WorkFolder.h"

#include "platform/FileMoves.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

QString WorkFolder::plan(const QString& temp)
{
    const QString name = QStringLiteral("VarnFenn-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return QDir(temp).filePath(name);
}

Outcome<std::shared_ptr<WorkFolder>> WorkFolder::create(const QString& path)
{
    const QString temp = QFileInfo(path).path();
    if (!QDir().mkpath(temp))
        return PlatformError{QStringLiteral("The folder \u201c%1\u201d couldn't be created.").arg(temp)};
    // Private: another user must not read the download or change the
    // verified bundle while it waits for the app to close.
    if (const Result<void> made = FileMoves::createPrivate(path); !made)
        return made.error();
    Result<std::optional<ProcessLock>> lock = ProcessLock::tryTake(lockIn(path));
    // Either the lock could not be tried or another holder has it. The folder was made just above,
    // so it is removed again.
    if (!lock || !lock.value()) {
        FileMoves::remove(path);
        return lock ? PlatformError{QStringLiteral("The folder \u201c%1\u201d is in use.").arg(path)} : lock.error();
    }
    return std::shared_ptr<WorkFolder>(new WorkFolder(path, std::move(*std::move(lock).value())));
}

QString WorkFolder::lockIn(const QString& folder)
{
    return folder + QStringLiteral("/.lock");
}

WorkFolder::~WorkFolder()
{
    // The lock member is destroyed after this body, so the folder goes while its lock is still
    // held.
    if (!m_path.isEmpty())
        FileMoves::remove(m_path);
}

QFuture<void> WorkFolder::removeOnWorker()
{
    // The path is taken before the worker starts, so archive() and expansion() no longer point
    // into the folder afterwards.
    return QtConcurrent::run([path = std::exchange(m_path, QString())] { FileMoves::remove(path); });
}

QString WorkFolder::archive() const
{
    return m_path + QStringLiteral("/build.zip");
}

QString WorkFolder::expansion() const
{
    return m_path + QStringLiteral("/x");
}
