#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Another program run to its end, without a shell.
namespace Command {

// Its standard output; throws with its standard error unless it exits 0.
QByteArray run(const QString& program, const QStringList& arguments, const QString& folder = {});
// Whether it exits 0.
bool succeeds(const QString& program, const QStringList& arguments);

} // namespace Command
