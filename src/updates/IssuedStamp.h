#pragma once

#include <QString>

#include <optional>

class QSettings;

// The issue stamp of the newest update list accepted, kept under
// "manifestIssued" in the user's preferences: the reference that refuses an
// older list. It never silently goes away: a store that can't be read, or
// holds anything but one text under the key (a list, @Invalid(), a corrupt
// file, a file without the key), reads as nothing and is logged, and the check refuses the list
// rather than take any; a store that can't be written is logged and this
// process keeps the stamp in memory. It never moves back, also when another
// process recorded a later one meanwhile.
class IssuedStamp {
public:
    // Without a store the stamp lives in this process only.
    explicit IssuedStamp(QSettings* store);

    // The stamp: empty when no list was accepted yet; nothing when the store
    // can't be read and this process knows no stamp of its own.
    std::optional<QString> read();
    // Records the stamp unless a later one is there; false when the store
    // didn't take it.
    bool write(const QString& issued);

    // The check's sentences for the two.
    QString unreadable(const QString& host) const;
    QString unrecorded(const QString& host) const;

private:
    // The stored stamp, or nothing (logged) when it can't be read.
    std::optional<QString> stored() const;
    QString where() const;

    QSettings* m_store;
    QString m_known; // the latest stamp this process read or recorded
};
