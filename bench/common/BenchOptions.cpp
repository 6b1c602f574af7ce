/*
 * Collects the arguments into a hash once and answers lookups from it.
 */
#include "BenchOptions.h"

BenchOptions::BenchOptions(int argc, char** argv)
{
    // A last name without a value is dropped: with argc 4 only i = 1 is read.
    for (int i = 1; i + 1 < argc; i += 2)
        m_values.insert(QString::fromLocal8Bit(argv[i]), QString::fromLocal8Bit(argv[i + 1]));
}

QString BenchOptions::text(const char* name, const QString& fallback) const
{
    return m_values.value(QLatin1String(name), fallback);
}

qint64 BenchOptions::number(const char* name, qint64 fallback) const
{
    const auto value = m_values.constFind(QLatin1String(name));
    // Text that is not a number gives 0, not the fallback.
    return value == m_values.cend() ? fallback : value->toLongLong();
}
