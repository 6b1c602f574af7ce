#pragma once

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
    // Makes the folder (only the user's, 0700; never one that was there).
    static Outcome<std::shared_ptr<WorkFolder>> create(const QString& path);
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
    explicit WorkFolder(QString path) : m_path(std::move(path)) {}
    QString m_path;
};
