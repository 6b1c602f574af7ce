#pragma once

#include "fennkit/Release.h"
#include "platform/Platform.h"
#include "updates/JobBoard.h"
#include "updates/Outcome.h"
#include "updates/OwnApp.h"
#include "updates/Timing.h"
#include "updates/WebClient.h"

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <optional>

class WorkFolder;

// One install of one release, from the check of its bundle identifier to the
// swap into place; every step shows in the app's job, every failure ends it
// as a failed job, and the work folder goes however it ends.
class Install {
public:
    struct Order {
        QString id;                  // the app identifier ("varnfenn" for this program)
        Release release;
        std::optional<QString> over; // the installed copy to replace
        QString name;                // the display name
        QStringList bundleIDs;       // the catalogue's, current first
    };
    struct Means {
        Platform platform;
        WebClient web;
        QString host;
        Timing timing;
        OwnApp own;
        std::function<void(const QString&)> relaunch;
    };

    Install(Order order, Means means, JobBoard board);

    QCoro::Task<void> run();

private:
    QCoro::Task<Outcome<void>> steps(const WorkFolder& work);
    bool rightApp() const;
    QCoro::Task<Outcome<QString>> download(const QString& destination);
    Outcome<void> checkSize(const QString& archive) const;
    QCoro::Task<Outcome<void>> checkDigest(const QString& archive) const;
    QCoro::Task<Outcome<void>> expand(const QString& archive, const QString& folder) const;
    Outcome<QString> findBundle(const QString& folder) const;
    Outcome<void> checkBundle(const QString& bundle) const;
    QCoro::Task<Outcome<void>> checkSeal(const QString& bundle) const;
    QCoro::Task<Outcome<void>> putApp(const QString& bundle);
    QCoro::Task<Outcome<void>> putSelf(const QString& bundle);
    Outcome<void> stillWanted() const;
    QString message(const Stop& stop) const;

    Order m_order;
    Means m_means;
    JobBoard m_board;
    std::optional<QString> m_relaunch; // this program's new copy, started once the install is over
};
