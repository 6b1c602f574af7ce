/*
 * Turns failed conditions into exceptions and, at the outermost call, exceptions into an exit
 * status.
 */
#include "Bench.h"

#include <QFile>

#include <cstdio>
#include <stdexcept>

namespace Bench {

void require(bool ok, const QString& what)
{
    if (!ok)
        throw std::runtime_error(what.toStdString());
}

QByteArray read(const QString& path)
{
    QFile file(path);
    require(file.open(QIODevice::ReadOnly), file.errorString() + QStringLiteral(": ") + path);
    return file.readAll();
}

int run(const char* name, const std::function<void()>& body)
{
    try {
        body();
        return 0;
    } catch (const std::exception& error) {
        // Flushed first, so results already printed come before the failure line when both streams
        // go to one place.
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", name, error.what());
        return 1;
    }
}

} // namespace Bench
