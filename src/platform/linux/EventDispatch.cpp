/*
 * Sets QT_NO_GLIB for this process unless it is already set, and strips its own setting from the
 * environment for started programs.
 */
#include "platform/EventDispatch.h"

namespace EventDispatch {

namespace {

constexpr char variable[] = "QT_NO_GLIB";

bool setByUs = false;

} // namespace

void preferQts()
{
    if (qEnvironmentVariableIsSet(variable))
        return;
    setByUs = qputenv(variable, "1");
}

QProcessEnvironment forStartedPrograms()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A value that was there before is passed on.
    if (setByUs)
        environment.remove(QString::fromLatin1(variable));
    return environment;
}

} // namespace EventDispatch
