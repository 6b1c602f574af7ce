#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running copy per app: a second launch hands its URL to the first one
// and leaves, as a project opened from Varn Fenn lands in the open window.
class UrlChannel : public QObject {
    Q_OBJECT

public:
    // name: unique per app and user (the bundle identifier and the runtime folder).
    explicit UrlChannel(const QString& name, QObject* parent = nullptr);

    // Gives the URL (maybe empty) to a running copy; false when none answered.
    bool handOver(const QString& url) const;
    // Becomes the running copy.
    bool listen();

Q_SIGNALS:
    void urlReceived(const QString& url);

private:
    void accept();

    QString m_name;
    QLocalServer* m_server;
};
