#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The folder where events wait to be sent: envelopes ready to go, and crash
// records that the next start turns into envelopes. Bounded: at most
// maxEnvelopes envelopes of at most maxEnvelopeBytes each and maxRecords
// records (each under ~520 KiB, see CrashHandler); the oldest go first.
class CrashQueue {
public:
    static constexpr int maxEnvelopes = 20;
    static constexpr int maxRecords = 10;
    static constexpr qint64 maxEnvelopeBytes = 256 * 1024;

    explicit CrashQueue(const QString& folder);

    const QString& folder() const { return m_folder; }
    bool usable() const;

    // False when it is too big or cannot be written.
    bool add(const QByteArray& envelope) const;
    // Paths, oldest first.
    QStringList envelopes() const;
    QStringList records() const;
    // Drops the oldest beyond the bounds, and records that were never finished.
    void trim() const;

private:
    QStringList names() const;
    QStringList files(bool (*wanted)(const QString&)) const;
    QString path(const QString& name) const;
    static bool isEnvelope(const QString& name);
    static bool isRecord(const QString& name);
    static bool isPartial(const QString& name);

    QString m_folder;
};
