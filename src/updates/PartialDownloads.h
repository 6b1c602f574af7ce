#pragma once

#include "fennkit/Manifest.h"
#include "fennkit/Release.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

// The archives whose transfer ended without success, kept in the user's cache
// folder so that the next attempt (Try again, a later check, a later start)
// resumes where the last one stopped. One per release (its address and
// digest), each with the validator (ETag or Last-Modified) its bytes came
// with, so a resume asks for the rest of the same file only. Bounded: the
// newest per app, none older than a week, none the list no longer offers.
class PartialDownloads {
public:
    // The folder inside the user's cache folder; an empty cache keeps nothing.
    explicit PartialDownloads(const QString& cache);

    static constexpr qint64 keepDays = 7;

    bool enabled() const { return !m_folder.isEmpty(); }
    // Where the release's archive is downloaded to.
    QString fileFor(const Release& release) const;

    // A download of the release starts: the app's other partials go, and the
    // release is recorded. Returns the validator of the bytes held for it;
    // empty when there are none to resume (no file, or a record of something else).
    QByteArray begin(const QString& id, const Release& release) const;
    // Records what identifies the file being downloaded as soon as the site
    // says it: a process that dies mid-transfer leaves bytes the next resumes.
    void name(const QString& id, const Release& release, const QByteArray& validator) const;
    // Keeps what arrived for the next attempt, with what identifies the file
    // it came from; with no validator or no bytes nothing is kept.
    void keep(const QString& id, const Release& release, const QByteArray& validator) const;
    // The transfer is over (complete, or its bytes can't be resumed).
    void forget(const Release& release) const;
    // Drops partials older than a week and those of releases the list doesn't
    // offer, unless `idle` says an install of their app is under way.
    void prune(const Manifest& list, const QDateTime& now, const std::function<bool(const QString& id)>& idle) const;

private:
    QString key(const Release& release) const;
    QString recordFor(const QString& key) const;
    bool write(const QString& id, const Release& release, const QByteArray& validator) const;

    QString m_folder;
};
