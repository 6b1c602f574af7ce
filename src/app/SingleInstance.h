#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// One window per user: the first process listens on a local socket, later ones
// hand it their links and end. The socket is a file in a folder of the user's
// own (mode 0700) in the runtime folder, so no one else can take its name
// first or reach it; never in the abstract namespace, where anyone could. A
// socket left by a process that died is replaced. Each side still checks that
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

    // The folder for this user's endpoints: "varnfenn" in $XDG_RUNTIME_DIR
    // when that is the user's own and private, else "varnfenn-<uid>" in the
    // temporary folder; made with mode 0700. Empty when neither is safe.
    static QString folder();

    // The socket's path for this user and data folder; empty when there is
    // no safe folder (then there is no single instance).
    static QString name(const QString& dataFolder);

    // Gives the links (none: just "show the window") to the process listening
    // under the name; false when none listens, or it runs as another user.
    static bool handOver(const QString& name, const QStringList& links, int timeoutMs = 2000);

    // Starts listening; false when a live listener has the name. A socket
    // that no one listens on any more is replaced.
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
