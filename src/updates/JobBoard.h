#pragma once

#include "updates/Job.h"

#include <QPointer>
#include <QString>

class Updater;

// Where one install shows its steps: its entry in the updater's jobs. Holds
// the updater weakly, so an install outliving it changes nothing.
class JobBoard {
public:
    JobBoard(Updater* updater, QString id);

    bool updaterAlive() const { return !m_updater.isNull(); }
    void show(const Job& job) const;
    // Sets the download fraction, if the job is still listed.
    void progress(double fraction) const;
    // Sets the status, if the job is still listed.
    void status(const QString& text) const;
    void remove() const;

private:
    QPointer<Updater> m_updater;
    QString m_id;
};
