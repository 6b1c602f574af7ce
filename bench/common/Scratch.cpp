/*
 * Makes a uniquely named temporary folder, or throws before any benchmark work starts.
 */
#include "Scratch.h"

#include "Bench.h"

Scratch::Scratch(const QString& parent, const QString& name)
    : m_dir(parent + QStringLiteral("/fenn-bench-") + name + QStringLiteral("-XXXXXX"))
{
    Bench::require(m_dir.isValid(), QStringLiteral("no scratch folder under ") + parent);
}
