#pragma once

#include <QString>

class Fenn;

// The head-less list run: what is installed and every project the model
// found, one plain line each.
namespace ListRun {

QString report(const Fenn& fenn);

} // namespace ListRun
