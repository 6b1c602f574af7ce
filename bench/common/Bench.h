#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// How a benchmark fails: a step that goes wrong throws, and the benchmark
// prints one line "<name>: <why>" on standard error and exits 1.
namespace Bench {

void require(bool ok, const QString& what);
// The whole file; throws when it cannot be read.
QByteArray read(const QString& path);
// Runs the benchmark: 0, or 1 once its failure is printed.
int run(const char* name, const std::function<void()>& body);

} // namespace Bench
