/*
 * Creates the folder if needed, then has BundleMaker write the sample app into it.
 */
#include "SampleBundle.h"

#include "BundleMaker.h"

#include <QDir>

namespace SampleBundle {

QString make(const QString& folder, const SampleApp& app)
{
    return QDir().mkpath(folder) ? BundleMaker::sample(folder, app, QStringLiteral(VF_QUIT_LATER)) : QString();
}

} // namespace SampleBundle
