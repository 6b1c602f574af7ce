#pragma once

#include "fennkit/Manifest.h"
#include "fennkit/Release.h"
#include "platform/Platform.h"
#include "platform/Result.h"
#include "updates/Fail.h"
#include "updates/InstallOutcome.h"
#include "updates/IssuedStamp.h"
#include "updates/Job.h"
#include "updates/MoveOffer.h"
#include "updates/Offer.h"
#include "updates/OwnApp.h"
#include "updates/Timing.h"
#include "updates/WayBack.h"
#include "web/Site.h"
#include "web/WebClient.h"

#include <QDateTime>
#include <QFuture>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <optional>

class Fenn;
class QSettings;
class QTimer;
struct Varn;

// The one source of update state: the newest verified update list, the last
// check and its problem, and the jobs of the installs. Main thread only; the
// operations never fail to their callers, every outcome ends in this state.
class Updater : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<Manifest> manifest READ manifest NOTIFY manifestChanged)
    Q_PROPERTY(Jobs jobs READ jobs NOTIFY jobsChanged)
    Q_PROPERTY(std::optional<QDateTime> lastCheck READ lastCheck NOTIFY lastCheckChanged)
    Q_PROPERTY(std::optional<QString> problem READ problem NOTIFY problemChanged)

public:
    struct Setup {
        Site site;
        Platform platform;
        OwnApp own;
        int systemMajor = 26;                    // the running system's compatibility version
        QSettings* preferences = nullptr;        // holds "manifestIssued"; nothing keeps it in memory only
        Timing timing;
        // Arranges for the bundle to be opened a second after this process
        // quits, then asks the application to quit. Empty: Relaunch::afterQuit.
        std::function<void(const QString& bundle)> relaunch;
        bool startChecking = true;               // beginChecking() at once
    };

    // This program's identifier in the update list, its jobs and the command line.
    static const QString selfID;

    explicit Updater(Setup setup, QObject* parent = nullptr);
    ~Updater() override;

    const std::optional<Manifest>& manifest() const;
    const Jobs& jobs() const;
    const std::optional<QDateTime>& lastCheck() const;
    const std::optional<QString>& problem() const;

    // The first check, then one every six hours; only the first call counts.
    void beginChecking();
    // One check of the update list, to its end.
    QCoro::Task<void> check();
    // Starts a check when none finished in the last hour; returns whether it did.
    bool checkIfStale();

    // Offers, at a launch with a window, to move this program into an
    // Applications folder; on a yes the process ends and starts again from
    // there. An empty relaunch: Relaunch::afterQuit.
    static QCoro::Task<void> offerMove(MoveOffer::Setup setup);

    std::optional<Release> newer(const QString& id, const std::optional<QString>& version,
                                 const std::optional<QString>& build) const;
    std::optional<Release> newer(const Varn& varn, const Fenn& fenn) const;
    std::optional<Release> fennUpdate() const;
    // What the list offers the app: the card shows it, update() acts on it.
    Offer offer(const Varn& varn, const Fenn& fenn) const;

    // Installs or updates the app when the list offers a release for it, then
    // reloads the model.
    QCoro::Task<InstallOutcome> update(const Varn& varn, Fenn& fenn);
    // Installs the newer release of this program that the list offers, if any;
    // on success the program starts again from the new copy.
    QCoro::Task<InstallOutcome> updateSelf();
    // The whole install of the release; nothing to do while the app's job runs.
    QCoro::Task<InstallOutcome> install(const QString& id, const Release& release,
                                        const std::optional<QString>& over, const QString& name,
                                        const QStringList& bundleIDs);

    // What the Trash offers the app to go back to, read (and seals checked)
    // on a worker; nothing for an app that isn't installed. Whoever holds the
    // future waits for it before the platform objects go.
    QFuture<WayBack> wayBack(const Varn& varn, const Fenn& fenn) const;
    // Puts the earlier copy that the Trash offers in place of the installed
    // one, through the same transaction as an install; the replaced copy goes
    // to the Trash. Then reloads the model.
    QCoro::Task<InstallOutcome> revert(const Varn& varn, Fenn& fenn);
    // The same for this program, which then starts again from the earlier copy.
    QCoro::Task<InstallOutcome> revertSelf();

Q_SIGNALS:
    void manifestChanged();
    void jobsChanged();
    void lastCheckChanged();
    void problemChanged();

private:
    friend class JobBoard;

    QCoro::Task<void> checkOnce();
    QCoro::Task<InstallOutcome> updateApp(Varn varn, QPointer<Fenn> fenn);
    QCoro::Task<InstallOutcome> installRelease(QString id, Release release, std::optional<QString> over,
                                               QString name, QStringList bundleIDs,
                                               std::optional<QString> from = std::nullopt);
    QFuture<WayBack> findWayBack(const QStringList& bundleIDs, const std::optional<QString>& current) const;
    QCoro::Task<InstallOutcome> goBack(QString id, QString name, QStringList bundleIDs, std::optional<QString> over,
                                       std::optional<QString> current);
    QCoro::Task<InstallOutcome> revertApp(Varn varn, QPointer<Fenn> fenn);
    void record(const QString& id, const QString& name, const InstallOutcome& outcome);
    Result<void, Fail> accept(const Manifest& list);
    void dropUnofferedDownloads(const Manifest& list) const;
    void finishCheck(const Result<void, Fail>& checked);

    void setJob(const QString& id, const Job& job);
    void removeJob(const QString& id);

    Setup m_setup;
    WebClient m_web;
    IssuedStamp m_stamp;
    QTimer* m_timer = nullptr;

    std::optional<Manifest> m_manifest;
    Jobs m_jobs;
    std::optional<QDateTime> m_lastCheck;
    std::optional<QString> m_problem;
};
