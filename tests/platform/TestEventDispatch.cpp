/*
 * Checks which event loop the threads of a process get, and what the programs it starts see of
 * that choice. The executable plays two parts: run plainly it is the test, and for each row it
 * starts itself again with "--report" and a file name. That child makes the choice, writes three
 * lines to the file and ends, and the test compares them. It takes a new process because Qt
 * settles on a dispatcher when the application object is made.
 */
#include "platform/Detached.h"
#include "platform/EventDispatch.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// The child side: a process that makes its choice as the program does, then
// writes which dispatcher its main thread and a later thread got, and what a
// program it starts sees of the choice.
int report(const QString& file)
{
    // Has to come before the QCoreApplication, which creates the main thread's dispatcher.
    EventDispatch::preferQts();
    int argc = 1;
    char name[] = "report";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QThread thread;
    thread.start();
    // start() returns before the new thread has made its dispatcher; until then this is null.
    while (!thread.eventDispatcher())
        QThread::yieldCurrentThread();
    const QString main = QString::fromLatin1(QCoreApplication::eventDispatcher()->metaObject()->className());
    const QString worker = QString::fromLatin1(thread.eventDispatcher()->metaObject()->className());
    thread.quit();
    thread.wait();

    const QString started = file + u".started"_s;
    // "${QT_NO_GLIB-unset}" tells a variable that is not set from an empty one. The rename makes
    // the file appear only once it is complete.
    if (!Detached::start(u"/bin/sh"_s, {u"-c"_s, u"printf %s \"${QT_NO_GLIB-unset}\" > \"$0.part\" && mv \"$0.part\" \"$0\""_s, started}))
        return 3;
    const QDeadlineTimer deadline(10000);
    while (!QFile::exists(started) && !deadline.hasExpired())
        QThread::msleep(10);
    // After a timeout the file is missing, and the child ends with 4.
    QFile in(started);
    if (!in.open(QIODevice::ReadOnly))
        return 4;
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return 5;
    out.write((main + u'\n' + worker + u'\n' + QString::fromUtf8(in.readAll())).toUtf8());
    return 0;
}

} // namespace

class TestEventDispatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void threadsAndStartedPrograms_data();
    void threadsAndStartedPrograms();
};

void TestEventDispatch::threadsAndStartedPrograms_data()
{
    QTest::addColumn<QString>("userValue"); // empty: not set
    QTest::addColumn<QString>("dispatcher");
    QTest::addColumn<QString>("startedSees");

    // Our choice: every thread takes Qt's own loop; programs we start keep GLib's.
    QTest::newRow("not set") << QString() << u"QEventDispatcherUNIX"_s << u"unset"_s;
    // The user's choice stands, and is handed on.
    QTest::newRow("set by the user") << u"1"_s << u"QEventDispatcherUNIX"_s << u"1"_s;
}

void TestEventDispatch::threadsAndStartedPrograms()
{
    QFETCH(QString, userValue);
    QFETCH(QString, dispatcher);
    QFETCH(QString, startedSees);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"report"_s);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Whatever the test itself was started with must not decide the outcome.
    environment.remove(u"QT_NO_GLIB"_s);
    environment.remove(u"QT_NO_THREADED_GLIB"_s);
    if (!userValue.isEmpty())
        environment.insert(u"QT_NO_GLIB"_s, userValue);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {u"--report"_s, file});
    // Longer than the child's own 10 seconds, so its exit code still arrives.
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);

    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(in.readAll()).split(u'\n');
    QCOMPARE(lines, (QStringList{dispatcher, dispatcher, startedSees}));
}

int main(int argc, char** argv)
{
    // Comes before the application object below, since report makes its own.
    if (argc == 3 && std::strcmp(argv[1], "--report") == 0)
        return report(QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    TestEventDispatch test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestEventDispatch.moc"
