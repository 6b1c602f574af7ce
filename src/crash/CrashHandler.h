#pragma once

#include <QString>

// Catches fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) and
// std::terminate, and writes one crash record into the queue folder: the
// signal or the uncaught exception, the frame addresses, and the process's
// memory map so the next start can tell which image each address lies in.
// Everything the handlers need (the folder's descriptor, the file names, the
// buffers, an alternate stack) is prepared by install(); in a signal handler
// only async-signal-safe calls run. The record is written under a temporary
// name and renamed, so a half-written one is never read as a crash.
class CrashHandler {
public:
    static constexpr const char* recordSuffix = ".crash";

    // Arms the handlers for this process; false when the folder cannot be
    // opened. Only one folder is armed at a time; installing again re-arms.
    static bool install(const QString& folder, const QString& release);
    // Puts back the handlers that were there before.
    static void uninstall();
};
