#pragma once

#include "crash/CrashEvent.h"
#include "crash/ProcessMaps.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// A crash record as CrashHandler writes it, read back at the next start and
// turned into the event that reports it.
struct CrashRecord {
    QString kind; // "signal" or "terminate"
    QString release;
    qint64 time = 0;
    qint64 tid = 0;
    int signal = 0;
    int code = 0;
    quint64 address = 0;
    quint64 ip = 0;
    QString exceptionType; // mangled, as the runtime names it
    QString exceptionWhat;
    QList<quint64> frames; // innermost first, as captured
    ProcessMaps maps;

    // Nothing when the text is not a record.
    static std::optional<CrashRecord> parse(const QByteArray& text);

    // A fatal event with one exception and its stack, symbolised where the
    // crashed images are also loaded in `current`.
    CrashEvent toEvent(const ProcessMaps& current) const;
};
