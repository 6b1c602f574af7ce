#pragma once

#include <QString>
#include <QTemporaryDir>

// A benchmark's temporary folder, <parent>/fenn-bench-<name>-XXXXXX, removed
// with everything in it when the benchmark ends.
class Scratch {
public:
    // Throws when the folder cannot be made.
    Scratch(const QString& parent, const QString& name);

    QString path() const { return m_dir.path(); }
    QString path(const QString& relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

private:
    QTemporaryDir m_dir;
};
