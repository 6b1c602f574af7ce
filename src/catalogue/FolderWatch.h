#pragma once

#include "catalogue/FileStamp.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

// What changed in a few folders since they were last looked at, as the file
// system tells (inotify): a reload then looks only at the files named, where
// it looked at every file's stamp. Only on local file systems, which report
// every change made through them; anywhere else, and whenever the report may
// be incomplete (too many changes at once, the folder moved, replaced or
// gone), the folder is not trusted and its caller looks at everything.
//
// Used by one thread at a time.
class FolderWatch {
public:
    // Off: nothing is watched and no folder is trusted, for a cache that
    // scans once. Closing an inotify instance that watched a folder waits for
    // the kernel's grace period, about 6 ms on some machines.
    enum class Mode { watching, off };

    explicit FolderWatch(Mode mode = Mode::watching);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Before a scan of the folder: takes in what the file system reported and
    // watches the folder from now on. Returns the names that changed since
    // the last settle(), or nothing when the folder isn't trusted (the scan
    // then looks at every file). `stamp` is the folder's as seen now.
    std::optional<QSet<QString>> changes(const QString& folder, const FileStamp& stamp);
    // After a complete scan that began with changes(): what it looked at is
    // known from here on, and the folder trusted until something says otherwise.
    void settle(const QString& folder);
    // The folder isn't there, or its scan couldn't be finished as it began.
    void forget(const QString& folder);

private:
    struct Watched {
        int descriptor = -1;
        quint64 device = 0;
        quint64 inode = 0;
        bool gone = false;    // the folder watched was moved, removed or unmounted
        bool began = false;   // a scan began after the watch was in place
        bool trusted = false; // every change since the last settled scan is in `changed`
        QSet<QString> changed;
        QSet<QString> handed; // what the scan that began was told
        QSet<QString> late;   // what was reported after it began
    };

    void drain();
    void drop(QHash<QString, Watched>::iterator it);

    int m_inotify = -1;
    QHash<QString, Watched> m_folders;
};
