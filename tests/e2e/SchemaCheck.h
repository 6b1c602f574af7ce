#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// Validates a document of the program's --json against the schema kept in
// the repository, with Debian's python3-jsonschema (tests/e2e/validate_json.py).
// What is wrong with it, one line per error; empty when it is valid.
inline QString schemaErrors(const QByteArray& document)
{
    QProcess validator;
    validator.start(QStringLiteral(VF_SYSTEM_PYTHON),
                    {QStringLiteral(VF_VALIDATE_JSON), QStringLiteral(VF_JSON_SCHEMA)});
    if (!validator.waitForStarted())
        return QStringLiteral("the validator didn't start: ") + validator.errorString();
    validator.write(document);
    validator.closeWriteChannel();
    if (!validator.waitForFinished(60000))
        return QStringLiteral("the validator didn't finish");
    const QString said = QString::fromUtf8(validator.readAllStandardOutput() + validator.readAllStandardError());
    if (validator.exitStatus() != QProcess::NormalExit || validator.exitCode() != 0)
        return said.isEmpty() ? QStringLiteral("the validator failed") : said;
    return {};
}
