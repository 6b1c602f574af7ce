/*
 * Makes the home folder from nothing in a fixed order: clear, make folders, install the older app,
 * write the projects. The first step that fails ends the build with its reason in m_error and
 * leaves what was already made.
 */
#include "DemoHome.h"

#include "BundleMaker.h"
#include "MachineFolders.h"

#include <QDir>
#include <QFile>

DemoHome::DemoHome(QString path) : m_path(std::move(path)) {}

bool DemoHome::build(const SampleApp& preinstalled, const QDateTime& now, const DemoProjects::Lights& lights)
{
    // Everything under the path is deleted, so the caller must be sure the folder is its own. A
    // path that doesn't exist yet counts as cleared.
    if (!QDir(m_path).removeRecursively()) {
        m_error = QStringLiteral("cannot clear ") + m_path;
        return false;
    }
    for (const QString& folder : {dataHome() + QStringLiteral("/applications"), m_path + QStringLiteral("/.config"),
                                  m_path + QStringLiteral("/.cache"), applications()}) {
        if (!QDir().mkpath(folder)) {
            m_error = QStringLiteral("cannot make ") + folder;
            return false;
        }
    }
    if (!MachineFolders::makePrivate(m_path + QStringLiteral("/run"))) {
        m_error = QStringLiteral("cannot make ") + m_path + QStringLiteral("/run");
        return false;
    }

    // The Applications folder was made above; an empty result means the bundle wasn't made.
    if (BundleMaker::sample(applications(), preinstalled, QStringLiteral(VF_SAMPLE_APP)).isEmpty()) {
        m_error = QStringLiteral("cannot install ") + preinstalled.name + QStringLiteral(" in ") + applications();
        return false;
    }
    if (!DemoProjects::write(m_path, dataHome(), now, lights)) {
        m_error = QStringLiteral("cannot write the recent projects in ") + dataHome();
        return false;
    }
    return true;
}
