#include "FennRelease.h"

#include <QJsonDocument>
#include <QProcess>

namespace FennRelease {

namespace {

QString& errorText()
{
    static QString text;
    return text;
}

std::optional<QByteArray> run(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(VF_FENN_RELEASE), arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        errorText() = QStringLiteral("fenn-release did not finish: ") + arguments.join(QLatin1Char(' '));
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        errorText() = QString::fromUtf8(process.readAllStandardError());
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

} // namespace

bool keygen(const QString& keyFile)
{
    return run({QStringLiteral("keygen"), keyFile}).has_value();
}

bool seal(const QString& bundle, const QString& keyFile)
{
    return run({QStringLiteral("seal"), bundle, QStringLiteral("--key"), keyFile}).has_value();
}

std::optional<QJsonObject> pack(const QString& bundle, const QString& url, int minMacOS, const QString& zip)
{
    const auto out = run({QStringLiteral("pack"), bundle, QStringLiteral("--url"), url, QStringLiteral("--min-macos"),
                          QString::number(minMacOS), QStringLiteral("-o"), zip});
    if (!out)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument entry = QJsonDocument::fromJson(*out, &error);
    if (!entry.isObject()) {
        errorText() = QStringLiteral("pack printed no entry: ") + error.errorString();
        return std::nullopt;
    }
    return entry.object();
}

bool sign(const QString& manifest, const QString& keyFile)
{
    return run({QStringLiteral("sign"), manifest, QStringLiteral("--key"), keyFile}).has_value();
}

QString lastError()
{
    return errorText();
}

} // namespace FennRelease
