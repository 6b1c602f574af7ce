#include "updates/Relaunch.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// A bundle whose executable leaves a file named "started" beside the bundle.
QString makeBundle(const QString& folder, const QString& name)
{
    const QString bundle = folder + u'/' + name;
    const QString macos = bundle + u"/Contents/MacOS"_s;
    if (!QDir().mkpath(macos))
        return {};
    QFile run(macos + u"/run"_s);
    if (!run.open(QIODevice::WriteOnly))
        return {};
    run.write("#!/bin/sh\ntouch \"$(dirname \"$0\")/../../../started\"\n");
    run.close();
    run.setPermissions(run.permissions() | QFileDevice::ExeOwner);
    return bundle;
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

class TestRelaunch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void checksTheExecutableName_data();
    void checksTheExecutableName();
    void startsOnlyOnceTheOldProcessHasEnded();
    void startsASecondLaterWhenItHasAlreadyEnded_data();
    void startsASecondLaterWhenItHasAlreadyEnded();
};

// The old copy takes longer than a second to quit: the new one must wait for
// it, or it would meet the old one still running and end at once. The old
// process lives until the test ends it, so neither a fixed wait of the
// relaunch nor a slow machine can pass for waiting on it.
void TestRelaunch::checksTheExecutableName_data()
{
    QTest::addColumn<QString>("name"); // CFBundleExecutable
    QTest::addColumn<bool>("taken");
    QTest::newRow("the executable") << u"run"_s << true;
    QTest::newRow("a way out") << u"../../../outside/run"_s << false;
    QTest::newRow("a folder inside") << u"../Resources/run"_s << false;
    QTest::newRow("the folder itself") << u".."_s << false;
    QTest::newRow("none") << QString() << false;
    QTest::newRow("not there") << u"missing"_s << false;
    QTest::newRow("not executable") << u"data"_s << false;
}

void TestRelaunch::checksTheExecutableName()
{
    QFETCH(QString, name);
    QFETCH(bool, taken);
    QTemporaryDir folder;
    const QString bundle = makeBundle(folder.path(), u"Varn Fenn.app"_s);
    QVERIFY(!bundle.isEmpty());
    QFile data(bundle + u"/Contents/MacOS/data"_s);
    QVERIFY(data.open(QIODevice::WriteOnly));
    data.close();
    QVERIFY(QDir().mkpath(bundle + u"/Contents/Resources"_s));
    QVERIFY(QFile::copy(bundle + u"/Contents/MacOS/run"_s, bundle + u"/Contents/Resources/run"_s));
    QVERIFY(QDir().mkpath(folder.filePath(u"outside"_s)));
    QVERIFY(QFile::copy(bundle + u"/Contents/MacOS/run"_s, folder.filePath(u"outside/run"_s)));
    QFile plist(bundle + u"/Contents/Info.plist"_s);
    QVERIFY(plist.open(QIODevice::WriteOnly));
    plist.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                "<key>CFBundleIdentifier</key><string>com.varnfenn.VarnFenn</string>"
                "<key>CFBundleExecutable</key><string>" + name.toHtmlEscaped().toUtf8() + "</string></dict></plist>\n");
    plist.close();

    QCOMPARE(Relaunch::executableOf(bundle), taken ? std::optional(name) : std::nullopt);
}

void TestRelaunch::startsOnlyOnceTheOldProcessHasEnded()
{
    QTemporaryDir folder;
    const QString bundle = makeBundle(folder.path(), u"Varn Fenn.app"_s);
    QVERIFY(!bundle.isEmpty());
    QProcess old;
    old.start(u"sleep"_s, {u"600"_s});
    QVERIFY(old.waitForStarted());

    QVERIFY(QProcess::startDetached(u"/bin/sh"_s, Relaunch::shellArguments(bundle, u"run"_s, old.processId()),
                                    folder.path()));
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

void TestRelaunch::startsASecondLaterWhenItHasAlreadyEnded_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << u"Varn Fenn.app"_s;
    QTest::newRow("shell characters in the name") << u"Varn $(touch pwned) `touch pwned` \"q\" 'q'.app"_s;
}

void TestRelaunch::startsASecondLaterWhenItHasAlreadyEnded()
{
    QFETCH(QString, name);
    QTemporaryDir folder;
    const QString bundle = makeBundle(folder.path(), name);
    QVERIFY(!bundle.isEmpty());
    QProcess old;
    old.start(u"true"_s, {});
    QVERIFY(old.waitForStarted());
    const qint64 pid = old.processId();
    QVERIFY(old.waitForFinished(5000));

    QElapsedTimer clock;
    clock.start();
    QVERIFY(QProcess::startDetached(u"/bin/sh"_s, Relaunch::shellArguments(bundle, u"run"_s, pid), folder.path()));
    QVERIFY(appearsWithin(folder.filePath(u"started"_s), 5000));
    QVERIFY2(clock.elapsed() >= 900, qPrintable(u"started after %1 ms"_s.arg(clock.elapsed())));
    QVERIFY(!QFile::exists(folder.filePath(u"pwned"_s)));
}

QTEST_GUILESS_MAIN(TestRelaunch)
#include "TestRelaunch.moc"
