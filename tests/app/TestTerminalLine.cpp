/*
 * Runs a TerminalLine against the write end of a pipe and compares the exact bytes that come out.
 * Each row of writes_data() carries a function that makes the calls; writes() hands it to
 * written(), which builds the line, runs the function and returns what the pipe held. The live
 * flag decides whether progress and its escape sequences are written, or the said lines alone.
 */
#include "app/TerminalLine.h"

#include "TestMain.h"

#include <QTest>

#include <unistd.h>

#include <functional>

namespace {

// What the calls wrote, read back from a pipe.
QByteArray written(bool live, const std::function<void(TerminalLine&, int fd)>& calls)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return "no pipe";
    {
        // The inner scope destroys the line while the write end is still open, so whatever its
        // destructor might write is read too.
        TerminalLine line(ends[1], live);
        calls(line, ends[1]);
    }
    ::close(ends[1]);
    QByteArray bytes;
    char buffer[4096];
    ssize_t n;
    // read() returns 0 only once the write end is closed; before that the loop would block.
    while ((n = ::read(ends[0], buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
    ::close(ends[0]);
    return bytes;
}

} // namespace

using Calls = std::function<void(TerminalLine&, int fd)>;
Q_DECLARE_METATYPE(Calls)

class TestTerminalLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writes_data();
    void writes();
};

void TestTerminalLine::writes_data()
{
    QTest::addColumn<bool>("live");
    QTest::addColumn<Calls>("calls");
    QTest::addColumn<QByteArray>("expected");

    const Calls progress = [](TerminalLine& line, int) {
        line.show(QStringLiteral("Checking\u2026"));
        line.show(QStringLiteral("Checking\u2026")); // the same again: nothing to redraw
        line.say(QStringLiteral("a line"));
        line.show(QStringLiteral("Installing\u2026"));
        line.clear();
        line.clear(); // nothing left to clear
        line.say(QStringLiteral("the end"));
    };
    // say() erases the progress, writes its line and draws the progress again, so "Checking"
    // stands twice. After clear() nothing is drawn, so "the end" has no erase before it.
    QTest::newRow("terminal") << true << progress
                              << QByteArray("\r\x1b[KChecking\xe2\x80\xa6"
                                            "\r\x1b[Ka line\nChecking\xe2\x80\xa6"
                                            "\r\x1b[KInstalling\xe2\x80\xa6"
                                            "\r\x1b[K"
                                            "the end\n");
    QTest::newRow("pipe: the lines only") << false << progress << QByteArray("a line\nthe end\n");

    // Not a terminal, so 80 columns: 79 characters at most, the last an ellipsis.
    QTest::newRow("too long for the line")
        << true << Calls([](TerminalLine& line, int) { line.show(QString(100, QLatin1Char('x'))); })
        << QByteArray("\r\x1b[K") + QByteArray(78, 'x') + "\xe2\x80\xa6";
    QTest::newRow("someone else writes aside")
        << true << Calls([](TerminalLine& line, int fd) {
               line.show(QStringLiteral("step"));
               // Writes to the descriptor directly, past the line, so the expected bytes show what
               // aside() adds around it.
               line.aside([fd] { QCOMPARE(::write(fd, "qt says\n", 8), ssize_t(8)); });
           })
        << QByteArray("\r\x1b[Kstep\r\x1b[Kqt says\n\r\x1b[Kstep");
}

void TestTerminalLine::writes()
{
    QFETCH(bool, live);
    QFETCH(Calls, calls);
    QFETCH(QByteArray, expected);
    QCOMPARE(written(live, calls), expected);
}

VF_TEST_GUILESS_MAIN(TestTerminalLine)
#include "TestTerminalLine.moc"
