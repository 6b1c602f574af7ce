#pragma once

#include <QDateTime>
#include <QString>

// One item the user's Trash holds, and where it lived before.
struct TrashedItem {
    QString path;      // where it lies in the Trash now
    QString place;     // where it came from, where a restore puts it back
    QDateTime deleted; // when it went to the Trash; invalid when unknown

    bool operator==(const TrashedItem&) const = default;
};
