#pragma once

#include <QString>

// The folders of the user's machine that the program works with. Every piece
// of code takes them as a value, so tests point them into temporary folders.
struct Places {
    QString home;          // the user's home folder
    QString applications;  // the system Applications folder ("/Applications")
    QString appSupport;    // the user's Application Support folder (~/.local/share)
    QString temp;          // the system's temporary folder

    // The personal Applications folder, inside the home folder.
    QString homeApplications() const { return home + QStringLiteral("/Applications"); }

    // The places of the user running this process.
    static Places system();

    bool operator==(const Places&) const = default;
};
