#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// The maker's release tool, run as the maker runs it: each call is one
// fenn-release command with the TEST-ONLY key of the local build.
class FennRelease {
public:
    FennRelease(QString program, QString keyFile);

    bool seal(const QString& bundle);
    // The manifest entry of the packed release.
    std::optional<QJsonObject> pack(const QString& bundle, const QString& url, int minMacOS, const QString& notes,
                                    const QString& zip);
    bool sign(const QString& manifest);

    // What went wrong last.
    QString error() const { return m_error; }

private:
    std::optional<QByteArray> run(const QStringList& arguments);

    QString m_program;
    QString m_keyFile;
    QString m_error;
};
