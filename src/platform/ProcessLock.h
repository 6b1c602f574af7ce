#pragma once

#include "platform/Result.h"

#include <QString>

#include <optional>

// A lock that one process holds at a time, by a file's name. The system
// drops it when the holder ends in any way (a kill, a crash), so a lock that
// can be taken proves that its last holder is gone.
class ProcessLock {
public:
    // The lock of that file (created when missing, mode 0600); nothing when
    // another process holds it, an error when the file can't be opened.
    static Result<std::optional<ProcessLock>> tryTake(const QString& path);

    ProcessLock(ProcessLock&& other) noexcept;
    ProcessLock& operator=(ProcessLock&& other) noexcept;
    ~ProcessLock();

private:
    explicit ProcessLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};
