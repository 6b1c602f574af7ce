#pragma once

#include "platform/ProcessLock.h"
#include "updates/Outcome.h"

#include <QFuture>
#include <QString>

#include <memory>

// The fresh folder of one install in the system's temporary folder
// ("VarnFenn-<UUID>"), holding the archive and its expansion. Removed when
// the object goes, however the install ends, unless removed before.
class WorkFolder {
public:
    // A new work folder's path in the temporary folder; nothing is made yet,
    // so the install's record can name it first.
    static QString plan(const QString& temp);
    // Makes the folder (only the user's, 0700; never one that was there) and
    // holds its lock while the object lives: a folder whose lock can be
    // taken belongs to no running install, whatever records say.
    static Outcome<std::shared_ptr<WorkFolder>> create(const QString& path);
    // The lock file inside a work folder.
    static QString lockIn(const QString& folder);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const QString& path() const { return m_path; }
    QString archive() const;   // build.zip
    QString expansion() const; // x

    // Removes the folder on a worker thread, leaving nothing for the
    // destructor: unlinking a 1 GB archive takes the system 0.1-0.5 s, a
    // stall the window would otherwise show.
    QFuture<void> removeOnWorker();

private:
    WorkFolder(QString path, ProcessLock lock) : m_path(std::move(path)), m_lock(std::move(lock)) {}
    QString m_path;
    ProcessLock m_lock;
};
