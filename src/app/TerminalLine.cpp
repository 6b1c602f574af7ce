#include "app/TerminalLine.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Carriage return, then erase to the end of the line (ECMA-48 EL).
constexpr char eraseLine[] = "\r\x1b[K";

} // namespace

TerminalLine::TerminalLine(int fd, bool live) : m_fd(fd), m_live(live) {}

TerminalLine& TerminalLine::standardError()
{
    static TerminalLine line(STDERR_FILENO, ::isatty(STDERR_FILENO) == 1);
    return line;
}

void TerminalLine::show(const QString& text)
{
    if (!m_live)
        return;
    const QMutexLocker lock(&m_mutex);
    const QByteArray next = fitted(text);
    if (next == m_shown)
        return;
    m_shown = next;
    write(eraseLine + m_shown);
}

void TerminalLine::clear()
{
    if (!m_live)
        return;
    const QMutexLocker lock(&m_mutex);
    if (m_shown.isEmpty())
        return;
    m_shown.clear();
    write(eraseLine);
}

void TerminalLine::say(const QString& line)
{
    const QMutexLocker lock(&m_mutex);
    QByteArray bytes = line.toUtf8() + '\n';
    // One write, so the line and its redraw are never torn apart.
    if (!m_shown.isEmpty())
        bytes = eraseLine + bytes + m_shown;
    write(bytes);
}

void TerminalLine::aside(const std::function<void()>& write)
{
    const QMutexLocker lock(&m_mutex);
    if (!m_shown.isEmpty())
        this->write(eraseLine);
    write();
    if (!m_shown.isEmpty())
        this->write(eraseLine + m_shown);
}

int TerminalLine::columns() const
{
    winsize size{};
    if (::ioctl(m_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

QByteArray TerminalLine::fitted(const QString& text) const
{
    // One column short: a line that fills the last column wraps on some
    // terminals, and the next redraw would start a line too low.
    const int room = columns() - 1;
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (line.size() > room)
        line = line.left(qMax(0, room - 1)) + QChar(0x2026);
    return line.toUtf8();
}

void TerminalLine::write(const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // standard error gone: nothing else to tell
        written += n;
    }
}
