#include "ReleaseRunner.h"

#include <QJsonDocument>
#include <QProcess>

ReleaseRunner::ReleaseRunner(QString program) : m_program(std::move(program)) {}

bool ReleaseRunner::keygen(const QString& keyFile)
{
    return run({QStringLiteral("keygen"), keyFile}).has_value();
}

bool ReleaseRunner::seal(const QString& bundle, const QString& keyFile)
{
    return run({QStringLiteral("seal"), bundle, QStringLiteral("--key"), keyFile}).has_value();
}

std::optional<QJsonObject> ReleaseRunner::pack(const QString& bundle, const QString& url, int minMacOS,
                                               const QString& zip, const QString& notes)
{
    QStringList arguments{QStringLiteral("pack"), bundle, QStringLiteral("--url"), url, QStringLiteral("--min-macos"),
                          QString::number(minMacOS), QStringLiteral("-o"), zip};
    if (!notes.isEmpty())
        arguments << QStringLiteral("--notes") << notes;
    const auto out = run(arguments);
    if (!out)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument entry = QJsonDocument::fromJson(*out, &error);
    if (!entry.isObject()) {
        m_error = QStringLiteral("fenn-release pack printed no manifest entry: ") + error.errorString();
        return std::nullopt;
    }
    return entry.object();
}

bool ReleaseRunner::sign(const QString& manifest, const QString& keyFile)
{
    return run({QStringLiteral("sign"), manifest, QStringLiteral("--key"), keyFile}).has_value();
}

std::optional<QByteArray> ReleaseRunner::run(const QStringList& arguments)
{
    QProcess process;
    process.start(m_program, arguments);
    if (!process.waitForStarted()) {
        m_error = QStringLiteral("cannot start ") + m_program;
        return std::nullopt;
    }
    // Packing the Varn Fenn bundle digests every file of it; give it time.
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished();
        m_error = QStringLiteral("fenn-release did not finish: ") + arguments.join(QLatin1Char(' '));
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = QStringLiteral("fenn-release ") + arguments.value(0) + QStringLiteral(": ")
            + QString::fromUtf8(process.readAllStandardError()).trimmed();
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}
