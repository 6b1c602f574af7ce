#pragma once

#include <QString>

// The folders of the user's machine that the program works with. Every piece
// of code takes them as a value, so tests point them into temporary folders.
struct Places {
    QString home;          // the user's home folder
    QString applications;  // the system Applications folder ("/Applications")
    QString appSupport;    // the user's Application Support folder (~/.local/share)
    QString temp;          // the system's temporary folder
    QString cache = {};    // the user's cache folder (~/.cache); empty: nothing is cached
    // Development builds: only apps whose bundle lies in this folder count as
    // running (a test world's or the demo's, so that a run of one never asks
    // another's apps to quit, nor opens them). Empty: every app of this user.
    QString runningAppsWithin = {};

    // The personal Applications folder, inside the home folder.
    QString homeApplications() const { return home + QStringLiteral("/Applications"); }

    // Where new apps go: the system Applications folder when this user may
    // write there and no other user may (owned by this user or the system,
    // not writable by group or others), else the home one. An app put in a
    // folder others can write could be swapped for theirs.
    QString installFolder() const;

    // Whether what is at the path belongs to a user other than this one and
    // the system (root): another user put it there. False when nothing is there.
    static bool ownedByAnotherUser(const QString& path);
    // Whether a folder belongs to this user or the system and no one but its
    // owner can write it.
    static bool keptByOwner(const QString& folder);

    // The places of the user running this process.
    static Places system();

    bool operator==(const Places&) const = default;
};
