#pragma once

#include "DemoProjects.h"
#include "SampleApp.h"

#include <QDateTime>
#include <QString>

// The demo user's home: the XDG folders, an Applications folder with an older
// copy of one app, and recent projects.
class DemoHome {
public:
    explicit DemoHome(QString path);

    QString path() const { return m_path; }
    QString dataHome() const { return m_path + QStringLiteral("/.local/share"); }
    QString applications() const { return m_path + QStringLiteral("/Applications"); }

    // Starts over with a new home.
    bool build(const SampleApp& preinstalled, const QDateTime& now, const DemoProjects::Lights& lights);

    QString error() const { return m_error; }

private:
    QString m_path;
    QString m_error;
};
