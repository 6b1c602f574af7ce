#pragma once

#include "fennkit/Release.h"
#include "platform/Platform.h"
#include "updates/InstallLedger.h"
#include "updates/InstallOutcome.h"
#include "updates/InstallRecord.h"
#include "updates/JobBoard.h"
#include "updates/Outcome.h"
#include "updates/OwnApp.h"
#include "updates/Timing.h"
#include "web/WebClient.h"

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class WorkFolder;

// One install of one release, from the check of its bundle identifier to the
// swap into place. Every step shows in the app's job while it runs; the end
// is returned, and the work folder goes however it ends. Going back to an
// earlier copy from the Trash is the same transaction without the download.
class Install {
public:
    struct Order {
        QString id;                  // the app identifier (OwnApp::id for this program)
        Release release;
        std::optional<QString> over; // the installed copy to replace
        QString name;                // the display name
        QStringList bundleIDs;       // the catalogue's, current first
        // Going back: the earlier copy in the Trash, put in place instead of
        // a download; the release names its identifier, version and build.
        std::optional<QString> from = {};
    };
    struct Means {
        Platform platform;
        WebClient web;
        QString host;
        Timing timing;
        OwnApp own;
        std::function<void(const QString&)> relaunch;
        std::vector<std::string> keys = {}; // trusted: a release's seal is read before its bundle exists
    };

    Install(Order order, Means means, JobBoard board);

    QCoro::Task<InstallOutcome> run();

private:
    // The installed bundle's path.
    QCoro::Task<Outcome<QString>> steps(const WorkFolder& work);
    QCoro::Task<Outcome<QString>> stepsBack(const QString& earlier);
    QCoro::Task<Outcome<QString>> put(const QString& bundle);
    Job putting() const;
    bool rightApp() const;
    QCoro::Task<Outcome<QString>> download(const QString& destination);
    QCoro::Task<Outcome<std::optional<QString>>> byDifference(const WorkFolder& work);
    std::optional<QString> installedCopy() const;
    QCoro::Task<Outcome<void>> giveWay(const WorkFolder& work, const QString& reason);
    Outcome<void> checkSpace() const;
    Outcome<void> checkSize(const QString& archive) const;
    QCoro::Task<Outcome<void>> checkDigest(const QString& archive) const;
    QCoro::Task<Outcome<void>> expand(const QString& archive, const QString& folder) const;
    Outcome<QString> findBundle(const QString& folder) const;
    Outcome<void> checkBundle(const QString& bundle) const;
    QCoro::Task<Outcome<void>> checkSeal(const QString& bundle) const;
    QCoro::Task<Outcome<QString>> putApp(const QString& bundle);
    QCoro::Task<Outcome<QString>> putSelf(const QString& bundle);
    QCoro::Task<Outcome<void>> swapInto(const QString& bundle, const QString& target);
    Outcome<void> stillWanted() const;
    InstallOutcome stopped(const Stop& stop) const;

    Order m_order;
    Means m_means;
    JobBoard m_board;
    // The user's folders, kept: the platform is lent by whoever asked for the
    // install, and may be gone when the install's last steps resume.
    Places m_places;
    InstallLedger m_ledger;
    InstallRecord m_record;
    bool m_downloaded = false;         // a whole archive lies in the cache, to go once the install ends
    bool m_settled = true;             // false: the record stays for the next start to finish
    std::optional<QString> m_relaunch; // this program's new copy, started once the install is over
};
