#pragma once

#include <QMap>
#include <QString>

#include <optional>

// The state of one install, as an app card shows it. Each step of an install
// replaces the previous value; the named constructors hold the step texts.
struct Job {
    std::optional<double> fraction; // download progress 0…1 while downloading
    QString status;                 // the step, or the failure sentence
    bool failed = false;

    bool operator==(const Job&) const = default;

    static Job downloading(const QString& name, const QString& version);
    static Job checking();
    static Job closing(const QString& name);
    static Job waiting(const QString& name);
    static Job installing(const QString& name, const QString& version);
    static Job checkingEarlier(const QString& name, const QString& version);
    static Job goingBack(const QString& name, const QString& version);
    static Job failure(const QString& message);
};

using Jobs = QMap<QString, Job>; // by app identifier
