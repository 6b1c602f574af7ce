#include "platform/Detached.h"

#include "TestMain.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// A program that leaves a file named "started" beside itself.
QString makeProgram(const QString& folder, const QString& name)
{
    const QString path = folder + u'/' + name;
    QFile run(path);
    if (!run.open(QIODevice::WriteOnly))
        return {};
    run.write("#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n");
    run.close();
    run.setPermissions(run.permissions() | QFileDevice::ExeOwner);
    return path;
}

bool appearsWithin(const QString& path, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!QFile::exists(path)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

} // namespace

class TestDetached : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void holdsNoneOfOurChannels();
    void startAfterWaitsForTheProcessToEnd();
    void startAfterASecondWhenItHasAlreadyEnded_data();
    void startAfterASecondWhenItHasAlreadyEnded();
};

// A relaunched copy that inherited the pipe a parent read from died (SIGPIPE)
// at its first line of output once this process had ended.
void TestDetached::holdsNoneOfOurChannels()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString report = dir.filePath(u"report"_s);
    const QString done = dir.filePath(u"done"_s);
    // What the started shell's own input, output and error are, and where it runs.
    const QString script = u"channels=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2); "
                           "printf '%s\\n%s\\n' \"$channels\" \"$(pwd)\" > \"$0\"; : > \"$1\""_s;
    QVERIFY(Detached::start(u"/bin/sh"_s, {u"-c"_s, script, report, done}, dir.path()));

    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(done), 10000);
    QFile file(report);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).trimmed().split(u'\n');
    QCOMPARE(lines, (QStringList{u"/dev/null"_s, u"/dev/null"_s, u"/dev/null"_s, dir.path()}));
}

// A relaunched copy whose old one takes longer than a second to quit must
// wait for it, or it would meet the old one still running and end at once.
// The old process lives until the test ends it, so neither a fixed wait of
// the relaunch nor a slow machine can pass for waiting on it.
void TestDetached::startAfterWaitsForTheProcessToEnd()
{
    QTemporaryDir folder;
    const QString program = makeProgram(folder.path(), u"run"_s);
    QVERIFY(!program.isEmpty());
    QProcess old;
    old.start(u"sleep"_s, {u"600"_s});
    QVERIFY(old.waitForStarted());

    QVERIFY(Detached::startAfter(old.processId(), program));
    // Three times the second it waits at the least: nothing may start yet.
    QThread::msleep(3000);
    QVERIFY2(!QFile::exists(folder.filePath(u"started"_s)), "started while the old process still ran");
    old.terminate();
    QVERIFY(old.waitForFinished(5000));
    QElapsedTimer sinceTheEnd;
    sinceTheEnd.start();
    QVERIFY2(appearsWithin(folder.filePath(u"started"_s), 10000), "not started after the old process ended");
    // It looks ten times a second; the rest leaves room for a busy machine.
    QVERIFY2(sinceTheEnd.elapsed() < 2000, qPrintable(u"started %1 ms after the end"_s.arg(sinceTheEnd.elapsed())));
}

void TestDetached::startAfterASecondWhenItHasAlreadyEnded_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << u"Varn Fenn"_s;
    QTest::newRow("shell characters in the name") << u"Varn $(touch pwned) `touch pwned` \"q\" 'q'"_s;
}

void TestDetached::startAfterASecondWhenItHasAlreadyEnded()
{
    QFETCH(QString, name);
    QTemporaryDir folder;
    const QString program = makeProgram(folder.path(), name);
    QVERIFY(!program.isEmpty());
    QProcess old;
    old.start(u"true"_s, {});
    QVERIFY(old.waitForStarted());
    const qint64 pid = old.processId();
    QVERIFY(old.waitForFinished(5000));

    QElapsedTimer clock;
    clock.start();
    QVERIFY(Detached::startAfter(pid, program));
    QVERIFY(appearsWithin(folder.filePath(u"started"_s), 5000));
    QVERIFY2(clock.elapsed() >= 900, qPrintable(u"started after %1 ms"_s.arg(clock.elapsed())));
    QVERIFY(!QFile::exists(folder.filePath(u"pwned"_s)));
}

VF_TEST_GUILESS_MAIN(TestDetached)
#include "TestDetached.moc"
