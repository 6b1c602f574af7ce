/*
 * Runs an external release program once per request and turns its exit status and standard output
 * into return values. The three public operations differ in their argument lists and share one
 * helper that starts the process, blocks until it ends and reports failure as an empty optional.
 * The reason stays in m_error, which a later success does not clear, so it is meaningful just
 * after a failed call.
 */
#include "FennRelease.h"

#include <QJsonDocument>
#include <QProcess>

FennRelease::FennRelease(QString program, QString keyFile) : m_program(std::move(program)), m_keyFile(std::move(keyFile))
{
}

bool FennRelease::seal(const QString& bundle)
{
    return run({QStringLiteral("seal"), bundle, QStringLiteral("--key"), m_keyFile}).has_value();
}

std::optional<QJsonObject> FennRelease::pack(const QString& bundle, const QString& url, int minMacOS,
                                             const QString& notes, const QString& zip)
{
    const auto out = run({QStringLiteral("pack"), bundle, QStringLiteral("--url"), url, QStringLiteral("--min-macos"),
                          QString::number(minMacOS), QStringLiteral("--notes"), notes, QStringLiteral("-o"), zip});
    if (!out)
        return std::nullopt;
    const QJsonDocument entry = QJsonDocument::fromJson(*out);
    // A zero exit status is not enough here: empty output, broken JSON or a top-level array also
    // counts as failure.
    if (!entry.isObject()) {
        m_error = QStringLiteral("fenn-release pack printed no manifest entry");
        return std::nullopt;
    }
    return entry.object();
}

bool FennRelease::sign(const QString& manifest)
{
    return run({QStringLiteral("sign"), manifest, QStringLiteral("--key"), m_keyFile}).has_value();
}

// Arguments go to the process as a list without a shell, so paths and notes with spaces need no
// quoting.
std::optional<QByteArray> FennRelease::run(const QStringList& arguments)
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
        // Waits again so that the killed child is gone before the QProcess is destroyed.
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
