#pragma once

#include "Scratch.h"

#include "platform/Places.h"
#include "platform/SystemPlatform.h"
#include "updates/Updater.h"

#include <QSettings>
#include <QString>
#include <QUrl>

#include <string>
#include <vector>

// The updater of the install benchmarks: this machine's platform under the
// benchmark's folders, trusting the fixtures' primary key, against fenn-site
// on loopback (its test CA), with no check started by itself.
class BenchUpdater {
public:
    // A machine's folders inside the benchmark's scratch folder: home,
    // Applications, the application support and temporary folders.
    static Places placesIn(const Scratch& scratch);

    BenchUpdater(const Places& places, const QUrl& site, const QString& preferencesFile);

    Updater& updater() { return m_updater; }

private:
    std::vector<std::string> m_trusted;
    SystemPlatform m_platform;
    QSettings m_preferences;
    Updater m_updater;
};
