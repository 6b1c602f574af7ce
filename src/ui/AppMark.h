#pragma once

#include <QIcon>

// Varn Fenn's own mark, drawn rather than shipped, so a build without a
// resource folder still has it: a lime tile with a dark V.
namespace AppMark {

QIcon icon();

} // namespace AppMark
