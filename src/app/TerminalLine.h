#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <functional>

// Standard error as the command line shares it: permanent lines, and on a
// terminal one line redrawn in place beneath them (the progress). Lines may
// come from any thread; each is written whole.
class TerminalLine {
public:
    // fd: where to write. live: whether the redrawn line is drawn at all;
    // without it show() and clear() do nothing (a pipe or a file must not
    // fill up with redraws).
    TerminalLine(int fd, bool live);
    // Standard error, live when it is a terminal.
    static TerminalLine& standardError();

    bool live() const { return m_live; }
    // Draws the text in place of the redrawn line.
    void show(const QString& text);
    // Removes the redrawn line, leaving the cursor where it began.
    void clear();
    // Writes one permanent line; the redrawn line, if any, is drawn again below it.
    void say(const QString& line);
    // Lets someone else write (Qt's own message handler): the redrawn line
    // makes room first and comes back after.
    void aside(const std::function<void()>& write);

private:
    int columns() const;
    QByteArray fitted(const QString& text) const;
    void write(const QByteArray& bytes);

    int m_fd;
    bool m_live;
    QByteArray m_shown; // what the redrawn line holds now, fitted
    QMutex m_mutex;
};
