/*
 * Runs the system's unzip on the archive and waits up to a minute; its merged output becomes the
 * error text when it fails, crashes or takes too long.
 */
#include "FakeZipExpander.h"

#include <QProcess>

Result<void> FakeZipExpander::expand(const QString& archive, const QString& destination) const
{
    ++calls;
    QProcess unzip;
    unzip.setProcessChannelMode(QProcess::MergedChannels);
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-q"), archive, QStringLiteral("-d"), destination});
    if (!unzip.waitForFinished(60000) || unzip.exitStatus() != QProcess::NormalExit || unzip.exitCode() != 0)
        return PlatformError{QString::fromLocal8Bit(unzip.readAll())};
    return {};
}
