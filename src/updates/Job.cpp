/*
 * Builds the Job value for each step of an install, with the status text the card shows. Only
 * downloading() starts with a fraction; the others leave it empty, so replacing the job also
 * clears the progress. Only failure() sets failed, and it takes its sentence ready-made.
 */
#include "updates/Job.h"

Job Job::downloading(const QString& name, const QString& version)
{
    // One arg() call fills both places, so a %2 inside the name isn't replaced by the version.
    return {0.0, QStringLiteral("Downloading %1 %2\u2026").arg(name, version), false};
}

Job Job::checking()
{
    return {std::nullopt, QStringLiteral("Checking the download\u2026"), false};
}

Job Job::closing(const QString& name)
{
    return {std::nullopt, QStringLiteral("Closing %1\u2026").arg(name), false};
}

Job Job::waiting(const QString& name)
{
    return {std::nullopt,
            QStringLiteral("Waiting for %1 to close: finish or stop what it's doing, then quit it.").arg(name), false};
}

Job Job::installing(const QString& name, const QString& version)
{
    return {std::nullopt, QStringLiteral("Installing %1 %2\u2026").arg(name, version), false};
}

Job Job::failure(const QString& message)
{
    return {std::nullopt, message, true};
}

Job Job::checkingEarlier(const QString& name, const QString& version)
{
    return {std::nullopt, QStringLiteral("Checking %1 %2 from the Trash\u2026").arg(name, version), false};
}

Job Job::goingBack(const QString& name, const QString& version)
{
    return {std::nullopt, QStringLiteral("Going back to %1 %2\u2026").arg(name, version), false};
}
