#pragma once

#include "updates/InstallRecord.h"
#include "updates/Outcome.h"

#include <QString>

#include <QCoroTask>

class AppRegistry;
class InstallLedger;
class Trash;

// Puts a new bundle at the target. The new copy is staged in a private
// folder of its own beside the target (an unpredictable name, made afresh),
// the two change places in one step where the file system can, so the target
// is never missing, and the old copy goes to the Trash, never to deletion.
// Each step is in the install's record before it is taken. Then the app
// registry learns where the app now lies.
class Swap {
public:
    struct Means {
        const Trash& trash;
        const AppRegistry& registry;
        const InstallLedger& ledger;
    };
    Swap(Means means, InstallRecord& record) : m_means(means), m_record(record) {}

    // What is at the target afterwards is what the outcome says: on success
    // the new copy, on failure the old one (or, when the old one is already
    // in the Trash and the new one can't follow, nothing, with the record
    // kept so the next start puts the new one in place).
    // The Swap must outlive the task.
    QCoro::Task<Outcome<void>> into(QString bundle, QString target);

    // Whether the record can go: nothing is left half-done.
    bool settled() const { return m_settled; }

private:
    QCoro::Task<Outcome<void>> note();
    QCoro::Task<Outcome<void>> stage();
    Outcome<void> replace(const QString& staged, const QString& target);
    Outcome<void> trashOld(const QString& staged, const QString& target);
    // The new copy won't be used: removed, or, taken from the Trash, put back there.
    void drop(const QString& staged);

    Means m_means;
    InstallRecord& m_record;
    bool m_settled = true;
};
