#pragma once

#include <QHash>
#include <QString>

// A benchmark's options, given as "--name value" pairs; a name given twice
// keeps its last value, one not given its default, unknown ones are ignored.
class BenchOptions {
public:
    BenchOptions(int argc, char** argv);

    QString text(const char* name, const QString& fallback) const;
    qint64 number(const char* name, qint64 fallback) const;
    // --dir: where the scratch folder goes.
    QString parent() const { return text("--dir", QStringLiteral("/tmp")); }

private:
    QHash<QString, QString> m_values;
};
