#pragma once

#include "catalogue/Project.h"
#include "catalogue/Varn.h"

#include <QFutureWatcher>
#include <QMap>
#include <QObject>

#include <atomic>
#include <memory>
#include <optional>

class CodeSeal;
class ProjectCache;
class Workspace;

// The installed copy of an app: where it is, its version and build.
struct InstalledApp {
    QString path; // the bundle folder
    std::optional<QString> version;
    std::optional<QString> build;

    bool operator==(const InstalledApp&) const = default;
};
using Installed = QMap<QString, InstalledApp>; // by catalogue id

// The observable model of the window: which apps of the family are installed,
// and the user's recent projects. Main thread only.
class Fenn : public QObject {
    Q_OBJECT
    Q_PROPERTY(Installed installed READ installed NOTIFY installedChanged)
    Q_PROPERTY(QList<Project> nights READ nights NOTIFY nightsChanged)
    Q_PROPERTY(QList<Project> episodes READ episodes NOTIFY episodesChanged)

public:
    // Where a reload reads the disk. In place: reload() returns with the
    // model up to date (the head-less runs). On a worker: reload() returns at
    // once and the model takes the result later, in one step, on this thread
    // (the window, which must never wait for the disk). On a worker once
    // asked: the same, but the first scan waits for the first reload(), so
    // that the window's first frame has the processor to itself.
    enum class Scanning { inPlace, onWorker, onWorkerOnceAsked };

    // Scans at once, so a new model already shows the current state (on a
    // worker: the installed apps at once, the projects as soon as the first
    // scan arrives, or once asked). The workspace must outlive the model.
    Fenn(QList<Varn> catalogue, const Workspace& workspace, QObject* parent = nullptr);
    Fenn(QList<Varn> catalogue, const Workspace& workspace, Scanning scanning, QObject* parent = nullptr);
    // Stops a scan that runs; its result is never taken.
    ~Fenn() override;

    const Installed& installed() const { return m_installed; }
    const QList<Project>& nights() const { return m_nights; }
    const QList<Project>& episodes() const { return m_episodes; }
    const QList<Varn>& catalogue() const { return m_catalogue; }
    // Whether a scan's result has been taken in: before that the lists are
    // empty because nothing has been read yet, not because there is nothing.
    bool scanned() const { return m_scanned; }
    // Whether a reload asked for is still being read; reloaded() follows.
    bool scanning() const { return m_busy || m_again; }

    // Rebuilds installed, nights and episodes, in that order; each is replaced
    // and announced even when nothing changed. Files unchanged since the last
    // scan are not read again. On a worker, a request while a scan runs stops
    // that scan and starts another once it has stopped.
    void reload();

    // Starts the installed copy of the app, handing it the link when given.
    // Does nothing for an app that isn't installed. With a seal to check, the
    // copy is started only once it passes it (checked on a worker, so this
    // returns at once); one that doesn't is left alone and openRefused says so.
    void open(const Varn& varn, const std::optional<QUrl>& link = std::nullopt);

    // From now on open() checks each copy's seal first. The seal must
    // outlive the model; nothing: started as found (the head-less runs).
    void checkSealsWith(const CodeSeal* seal) { m_seal = seal; }

Q_SIGNALS:
    void installedChanged();
    void nightsChanged();
    void episodesChanged();
    // A reload's result has been taken in, after the three lists' own signals.
    void reloaded();
    // A copy that open() left alone, in a sentence for the user.
    void openRefused(const QString& sentence);

private:
    struct Scan {
        Installed installed;
        QList<Project> nights;
        QList<Project> episodes;
    };
    Installed installedApps() const;
    Scan scan() const;
    void start();
    void take(Scan scan);

    QList<Varn> m_catalogue;
    const Workspace& m_workspace;
    const CodeSeal* m_seal = nullptr;
    Scanning m_scanning;
    Installed m_installed;
    QList<Project> m_nights;
    QList<Project> m_episodes;
    bool m_scanned = false;

    // Touched by one scan at a time: the next starts only once the last has ended.
    std::unique_ptr<ProjectCache> m_cache;
    std::atomic<bool> m_stop = false;
    // From a scan's start until its result is taken in on this thread: the
    // future alone reads finished as soon as the worker is done.
    bool m_busy = false;
    bool m_again = false; // a newer request came while a scan ran
    QFutureWatcher<Scan> m_watcher;
};
