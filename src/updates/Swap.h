#pragma once

#include "updates/Outcome.h"

#include <QString>

#include <QCoroTask>

class AppRegistry;
class Trash;

// Puts a new bundle at the target. The old copy goes to the Trash, never to
// deletion, and where the file system can, the two change places in one step
// first, so the target is never missing. Then the app registry learns where
// the app now lies.
class Swap {
public:
    Swap(const Trash& trash, const AppRegistry& registry) : m_trash(trash), m_registry(registry) {}

    // The Swap must outlive the task.
    QCoro::Task<Outcome<void>> into(QString bundle, QString target) const;

    // ".<name>.new" beside the target.
    static QString staging(const QString& target);

private:
    Outcome<void> replace(const QString& staged, const QString& target) const;
    Outcome<void> trashOld(const QString& old, const QString& name) const;

    const Trash& m_trash;
    const AppRegistry& m_registry;
};
