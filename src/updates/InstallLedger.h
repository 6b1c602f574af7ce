#pragma once

#include "platform/Places.h"
#include "platform/ProcessLock.h"
#include "platform/Result.h"
#include "updates/InstallRecord.h"

#include <QString>
#include <QStringList>

#include <optional>

// The installs of one user, across every process: a lock per app in the
// user's runtime folder (one install of an app at a time; a lock that can be
// taken means its holder is gone) and a record per app in the Application
// Support folder (where that install stands, kept across restarts).
class InstallLedger {
public:
    explicit InstallLedger(const Places& places);

    // The app's lock, held by this process until it is dropped; nothing when
    // another install of the app holds it.
    Result<std::optional<ProcessLock>> claim(const QString& id) const;

    // Written in full or not at all, and on the disk before it returns.
    Result<void> write(const InstallRecord& record) const;
    std::optional<InstallRecord> read(const QString& id) const;
    void erase(const QString& id) const;
    // The apps with a record.
    QStringList recorded() const;

    const QString& records() const { return m_records; }

private:
    QString recordPath(const QString& id) const;
    QString m_records;
    QString m_locks;
};
