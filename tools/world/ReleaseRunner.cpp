/*
 * Runs the release tool's commands by calling its main function directly, with no child process.
 * Each public call builds an argument list and hands it to run(), which captures both output
 * streams and turns exit code 0 into the standard output. A failure leaves its reason in m_error,
 * which a later success does not clear.
 */
#include "ReleaseRunner.h"

#include "ReleaseTool.h"

#include <QJsonDocument>

#include <sstream>
#include <string>
#include <vector>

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
    // False for output that does not parse and for JSON of another kind, such as an array.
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
    std::vector<std::string> words{"fenn-release"};
    for (const QString& argument : arguments)
        words.push_back(argument.toStdString());
    // Filled only once words is complete: growing words could move the strings and leave these
    // pointers dangling.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    // Ends argv as C expects but stays out of the count: keygen with its file gives 3 words and 4
    // pointers.
    argv.push_back(nullptr);

    std::ostringstream out;
    std::ostringstream err;
    if (ReleaseTool::main(int(words.size()), argv.data(), out, err) != 0) {
        m_error = QString::fromStdString(err.str()).trimmed();
        return std::nullopt;
    }
    return QByteArray::fromStdString(out.str());
}
