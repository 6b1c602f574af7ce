#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// One window per user: the first process listens on a local socket, later ones
// hand it their links and end. The socket lives in Linux's abstract namespace
// (no file to go stale), under a name made of the user id and the data folder.
// Anyone on the machine can connect to such a name, so each side checks that
// the other runs as the same user, and the listener takes nothing but a few
// short lines of text: each a link, or empty to ask for the window.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype maxLine = 4096;
    static constexpr int maxLines = 32;
    static constexpr int readTimeoutMs = 3000;

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // The name for this user and data folder.
    static QString name(const QString& dataFolder);

    // Gives the links (none: just "show the window") to the process listening
    // under the name; false when none listens, or it runs as another user.
    static bool handOver(const QString& name, const QStringList& links, int timeoutMs = 2000);

    // Starts listening; false when the name is taken.
    bool listen(const QString& name);

    // A line as the listener accepts it: the link, or nothing when the line is
    // not one (control characters, not a URL with a scheme).
    static std::optional<QString> acceptLine(const QByteArray& line);

Q_SIGNALS:
    void linkReceived(const QString& link);
    void showRequested();

private:
    void accept();
    void read(QLocalSocket* socket);

    QLocalServer* m_server;
};
