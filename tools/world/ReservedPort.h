#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

// A loopback port that is ours for as long as this object lives: a socket
// bound to 127.0.0.1 that never listens. A connection to it is refused, the
// kernel gives the port to nobody else, and a fenn-site started with
// --share-port binds it too and answers there. So a test can name its site's
// address before the site runs, and an address with no site stays so, even
// with a demo or another test's site running beside it.
class ReservedPort {
public:
    ReservedPort();
    ~ReservedPort();
    ReservedPort(const ReservedPort&) = delete;
    ReservedPort& operator=(const ReservedPort&) = delete;

    bool isValid() const { return port_ > 0; }
    int port() const { return port_; }
    // https://localhost:PORT, the form the program's site address takes.
    QUrl url() const;
    // Tells a development build of varnfenn that its site, and where its crash
    // reports go, is this port (never the port the build names).
    void pointProgramAt(QProcessEnvironment& environment) const;
    // The reason when it is not valid.
    QString error() const { return error_; }

private:
    int fd_ = -1;
    int port_ = 0;
    QString error_;
};
