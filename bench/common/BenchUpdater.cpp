/*
 * Assembles an Updater over scratch folders, a given site and an INI preferences file.
 */
#include "BenchUpdater.h"

#include "Bench.h"
#include "BenchRelease.h"
#include "SiteProcess.h"

Places BenchUpdater::placesIn(const Scratch& scratch)
{
    // appSupport is the folder BenchHome derives for XDG_DATA_HOME from the same home; the two
    // must stay in step.
    return {.home = scratch.path(QStringLiteral("home")),
            .applications = scratch.path(QStringLiteral("Applications")),
            .appSupport = scratch.path(QStringLiteral("home/.local/share")),
            .temp = scratch.path(QStringLiteral("tmp"))};
}

// Members are built in declaration order: the keys first, since the platform and the updater take
// them, and the updater last. It is destroyed first, so its preferences pointer stays valid.
BenchUpdater::BenchUpdater(const Places& places, const QUrl& site, const QString& preferencesFile)
    : m_trusted{Bench::read(BenchRelease::fixture(QStringLiteral("keys/primary.pub"))).trimmed().toStdString()},
      m_platform(places, m_trusted),
      m_preferences(preferencesFile, QSettings::IniFormat),
      m_updater(Updater::Setup{
          .site = {.baseURL = site, .host = QStringLiteral("localhost"), .keys = m_trusted,
                   .extraCA = SiteProcess::tlsPem(QStringLiteral("ca.pem"))},
          .platform = m_platform.platform(),
          .own = {},
          .systemMajor = 26,
          .preferences = &m_preferences,
          .timing = {},
          .relaunch = [](const QString&) {},
          .startChecking = false,
      })
{
}
