#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Where one install stands, kept on disk before each step that changes
// anything, so that a later run can finish or undo an install whose process
// died (a kill, a crash, the power) and remove what it left.
struct InstallRecord {
    QString id;      // the app identifier
    QString work = {};    // the work folder, named before it is made
    QString target = {};  // where the app goes
    QString staging = {}; // the private folder beside the target, named before it is made
    QString fresh = {};   // the new bundle's identity once fully in the staging folder (FileMoves::identity)
    QString from = {};    // going back: where the earlier copy lay in the Trash, where it returns if unused

    // The new bundle's place inside the staging folder: the target's name, so
    // an old copy that changes places with it shows under its own name.
    QString staged() const;

    QByteArray toJson() const;
    // Nothing when the bytes are no record.
    static std::optional<InstallRecord> fromJson(const QByteArray& bytes);

    bool operator==(const InstallRecord&) const = default;
};
