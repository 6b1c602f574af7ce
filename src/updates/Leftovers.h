#pragma once

#include "platform/Places.h"
#include "updates/InstallRecord.h"

#include <QStringList>

class InstallLedger;
class Trash;

// What installs whose process died left behind: each is finished (the new
// copy in place, the old one in the Trash) or undone (the new copy removed,
// the old one untouched) from its record, and its work folder removed; work
// folders that no record names go too once their own lock shows their
// install gone. A live install's things are never touched. A replaced copy
// is never deleted.
class Leftovers {
public:
    Leftovers(const Places& places, const Trash& trash);

    // Settles every install of this user whose process is gone. Returns what
    // it did, a line each, for the log.
    QStringList clear() const;

    // Settles one dead install from its record. True when nothing of it is
    // left to settle (the record can go).
    bool settle(const InstallRecord& record, QStringList& done) const;

private:
    const Places m_places;
    const Trash& m_trash;
};
