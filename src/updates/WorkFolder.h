#pragma once

#include "updates/Outcome.h"

#include <QString>

#include <memory>

// The fresh folder of one install in the system's temporary folder
// ("VarnFenn-<UUID>"), holding the archive and its expansion. Removed when
// the object goes, however the install ends.
class WorkFolder {
public:
    static Outcome<std::shared_ptr<WorkFolder>> create(const QString& temp);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const QString& path() const { return m_path; }
    QString archive() const;   // build.zip
    QString expansion() const; // x

private:
    explicit WorkFolder(QString path) : m_path(std::move(path)) {}
    QString m_path;
};
