/*
 * Reads a crash record's text back and turns it into a fatal event. parse() cuts the text at the
 * "maps" line, reads the fields before it line by line and gives the rest to ProcessMaps.
 * toEvent() then works on the parsed values, resolving each frame address with both the crashed
 * process's map and the current one.
 */
#include "crash/CrashRecord.h"

#include "crash/Symbols.h"


#include <csignal>
#include <cstring>
#include <cxxabi.h>
#include <memory>

namespace {

// Must equal the first line writeRecord() puts down in CrashHandler.cpp, or parse() rejects every
// record.
const QByteArray magic = "varnfenn-crash-record 1";

QString signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return QStringLiteral("SIGSEGV");
    case SIGBUS: return QStringLiteral("SIGBUS");
    case SIGILL: return QStringLiteral("SIGILL");
    case SIGFPE: return QStringLiteral("SIGFPE");
    case SIGABRT: return QStringLiteral("SIGABRT");
    default: return QStringLiteral("signal %1").arg(signal);
    }
}

// "St13runtime_error" becomes "std::runtime_error"; a name that cannot be demangled comes back
// unchanged. The runtime allocates the result with malloc, hence std::free as the deleter.
QString demangled(const QString& mangled)
{
    int status = -1;
    const QByteArray bytes = mangled.toUtf8();
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(bytes.constData(), nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? QString::fromUtf8(name.get()) : mangled;
}

// "0x2a" gives 42; text without the prefix, or with bad digits, gives 0.
quint64 hexValue(const QByteArray& text)
{
    return text.startsWith("0x") ? text.mid(2).toULongLong(nullptr, 16) : 0;
}

} // namespace

std::optional<CrashRecord> CrashRecord::parse(const QByteArray& text)
{
    // The first match is the real header, since the handler replaces line breaks inside values
    // with spaces.
    const qsizetype mapsAt = text.indexOf("\nmaps\n");
    if (!text.startsWith(magic + '\n') || mapsAt < 0)
        return std::nullopt;
    CrashRecord record;
    const QList<QByteArray> lines = text.left(mapsAt).split('\n');
    for (const QByteArray& line : lines.mid(1)) {
        // Only the first space separates, so "what no such file" keeps "no such file" whole. Keys
        // not listed below, such as "pid", are skipped.
        const qsizetype space = line.indexOf(' ');
        const QByteArray key = line.left(space);
        const QByteArray value = space < 0 ? QByteArray() : line.mid(space + 1);
        if (key == "kind")
            record.kind = QString::fromUtf8(value);
        else if (key == "release")
            record.release = QString::fromUtf8(value);
        else if (key == "time")
            record.time = value.toLongLong();
        else if (key == "tid")
            record.tid = value.toLongLong();
        else if (key == "signal")
            record.signal = value.toInt();
        else if (key == "code")
            record.code = value.toInt();
        else if (key == "address")
            record.address = hexValue(value);
        else if (key == "ip")
            record.ip = hexValue(value);
        else if (key == "type")
            record.exceptionType = QString::fromUtf8(value);
        else if (key == "what")
            record.exceptionWhat = QString::fromUtf8(value);
        else if (key == "frame")
            record.frames.append(hexValue(value));
    }
    // toEvent() treats every kind but "signal" as terminate, so an unknown one must stop here.
    if (record.kind != QStringLiteral("signal") && record.kind != QStringLiteral("terminate"))
        return std::nullopt;
    // 6 is the length of "\nmaps\n", both line breaks included.
    record.maps = ProcessMaps::parse(text.mid(mapsAt + 6));
    return record;
}

CrashEvent CrashRecord::toEvent(const ProcessMaps& current) const
{
    CrashEvent event = CrashEvent::make(QStringLiteral("fatal"));
    if (time > 0)
        event.timestamp = QDateTime::fromSecsSinceEpoch(time, Qt::UTC);
    event.release = release;

    // The handler's own frames come before the faulting instruction's.
    qsizetype first = 0;
    // With the faulting address third in the list, `first` becomes 2 and the two frames before it
    // are dropped. When it is absent or unknown, all frames stay.
    if (ip != 0) {
        const qsizetype at = frames.indexOf(ip);
        first = at >= 0 ? at : 0;
    }
    CrashEvent::Stacktrace stacktrace;
    for (qsizetype i = first; i < frames.size(); ++i) {
        // Only the faulting instruction's address is exact; the others are return addresses, which
        // point just past their call.
        const bool exact = ip != 0 && i == first && frames[i] == ip;
        // Prepending reverses the captured order: the outermost caller ends up first, the crashing
        // frame last.
        stacktrace.frames.prepend(Symbols::frame(frames[i], exact, maps, current));
    }

    CrashEvent::Exception exception;
    if (kind == QStringLiteral("signal")) {
        exception.type = signalName(signal);
        exception.value = QStringLiteral("Fatal signal %1 (%2), code %3, at address 0x%4")
                              .arg(signalName(signal), QString::fromUtf8(strsignal(signal)))
                              .arg(code)
                              .arg(address, 0, 16);
        exception.mechanism = QStringLiteral("signalhandler");
        exception.signal = signal;
        exception.signalCode = code;
    } else {
        // No type means terminate ran without an exception, and the value below follows the same
        // test. A type with an empty value is an exception that carried no message.
        exception.type = exceptionType.isEmpty() ? QStringLiteral("std::terminate") : demangled(exceptionType);
        exception.value = exceptionType.isEmpty() ? QStringLiteral("terminate called without an active exception")
                                                  : exceptionWhat;
        exception.mechanism = QStringLiteral("terminate");
    }
    exception.stacktrace = stacktrace;
    event.exceptions = {exception};

    // The record holds the stack of one thread, the one that ran the handler, so that is the only
    // thread reported.
    CrashEvent::Thread thread;
    thread.id = tid;
    thread.crashed = true;
    thread.current = true;
    event.threads = {thread};
    event.debugImages = maps.images();
    return event;
}
