// The window run of the real program, head-less on the offscreen platform in
// a home of its own: pictures of the window and of the sheet, and one window
// per user, to which a later launch hands its link and ends.

#include "app/SingleInstance.h"

#include "ReservedPort.h"

#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QColor bg0(11, 11, 12);

// A user's machine in a temporary folder, and the program run in it.
struct Machine {
    QTemporaryDir dir;
    // The updater's site: an address of this machine's own where nothing answers.
    ReservedPort site;

    QString home() const { return dir.filePath(u"home"_s); }
    QString data() const { return home() + u"/.local/share"_s; }
    QString alertLog() const { return dir.filePath(u"alerts.log"_s); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, home());
        env.insert(u"XDG_DATA_HOME"_s, data());
        env.insert(u"XDG_CONFIG_HOME"_s, home() + u"/.config"_s);
        env.insert(u"XDG_CACHE_HOME"_s, home() + u"/.cache"_s);
        env.insert(u"XDG_RUNTIME_DIR"_s, dir.filePath(u"run"_s));
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"VARNFENN_SYSTEM_APPLICATIONS"_s, dir.filePath(u"Applications"_s));
        env.insert(u"VARNFENN_ALERT_ANSWER"_s, u"Not now"_s);
        env.insert(u"VARNFENN_ALERT_LOG"_s, alertLog());
        site.pointProgramAt(env);
        return env;
    }

    Machine()
    {
        QDir().mkpath(home());
        QDir().mkpath(dir.filePath(u"run"_s));
        QFile::setPermissions(dir.filePath(u"run"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void start(QProcess& process, const QStringList& arguments, const QString& workingFolder = {}) const
    {
        process.setProcessEnvironment(environment());
        process.setWorkingDirectory(workingFolder.isEmpty() ? dir.path() : workingFolder);
        process.start(QStringLiteral(VF_VARNFENN), arguments);
    }

    // Runs to the end; the exit status, or -1 when it didn't end in time.
    int run(const QStringList& arguments, const QString& workingFolder = {}, QByteArray* output = nullptr) const
    {
        QProcess process;
        start(process, arguments, workingFolder);
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        if (output)
            *output = process.readAllStandardOutput();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // The program's endpoint, as it works it out with this machine's runtime folder.
    QString endpoint() const
    {
        const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath(u"run"_s)));
        const QString name = SingleInstance::name(data());
        qputenv("XDG_RUNTIME_DIR", before);
        return name;
    }

    QByteArray alerts() const
    {
        QFile file(alertLog());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

bool waitForListener(const QString& name, int timeoutMs = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(200)) {
            probe.write("\n"); // only asks for the window
            probe.waitForBytesWritten(500);
            return true;
        }
        QTest::qWait(100);
    }
    return false;
}

} // namespace

class TestWindowRun : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void snapshotOfTheWindow_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("1200x800") << u"--size=1200x800"_s << QSize(1200, 800);
        QTest::newRow("trailing x") << u"--size=1200x800x"_s << QSize(1200, 800);
        QTest::newRow("double x") << u"--size=1200xx800"_s << QSize(1200, 800);
        QTest::newRow("one number: the window's own size") << u"--size=1200"_s << QSize(1100, 780);
        QTest::newRow("capital X: the window's own size") << u"--size=1200X800"_s << QSize(1100, 780);
        QTest::newRow("no size") << QString() << QSize(1100, 780);
        QTest::newRow("under the minimum") << u"--size=500x300"_s << QSize(880, 600);
    }

    void snapshotOfTheWindow()
    {
        QFETCH(QString, size);
        QFETCH(QSize, pixels);
        Machine machine;
        QStringList arguments{u"--snapshot=out.png"_s};
        if (!size.isEmpty())
            arguments.append(size);
        QByteArray output;
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(machine.run(arguments, {}, &output), 0);
        QVERIFY(timer.elapsed() >= 1500);
        QCOMPARE(output, QByteArray()); // the window run says nothing on standard output
        const QImage picture(machine.dir.filePath(u"out.png"_s));
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.size(), pixels); // the offscreen platform's pixel ratio is 1
        // The page's background, away from everything drawn on it: under the
        // header bar, and in the page's left margin down to the window's edge.
        QCOMPARE(picture.pixelColor(pixels.width() / 2, 62), bg0);
        QCOMPARE(picture.pixelColor(10, pixels.height() / 2), bg0);
        QCOMPARE(picture.pixelColor(10, pixels.height() - 2), bg0);
    }

    void snapshotWithPhonePicturesTheSheet()
    {
        Machine machine;
        QCOMPARE(machine.run({u"--snapshot=sheet.png"_s, u"--size=1200x800"_s, u"--phone"_s}), 0);
        const QImage picture(machine.dir.filePath(u"sheet.png"_s));
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.width(), 560);
        QVERIFY(picture.height() > 150 && picture.height() < 800);
        QCOMPARE(picture.pixelColor(10, picture.height() / 2), bg0);
    }

    void relativePathLandsInTheWorkingFolder()
    {
        Machine machine;
        const QString folder = machine.dir.filePath(u"work"_s);
        QVERIFY(QDir().mkpath(folder + u"/pictures"_s));
        QCOMPARE(machine.run({u"--snapshot=pictures/window.png"_s}, folder), 0);
        QVERIFY(QFile::exists(folder + u"/pictures/window.png"_s));
        QVERIFY(!QFile::exists(machine.dir.filePath(u"pictures/window.png"_s)));
    }

    void unwritablePathStillQuits()
    {
        Machine machine;
        QCOMPARE(machine.run({u"--snapshot=no/such/folder/x.png"_s}), 0);
        QVERIFY(!QFile::exists(machine.dir.filePath(u"no/such/folder/x.png"_s)));
    }

    void laterLaunchesHandTheirLinksOver()
    {
        Machine machine;
        QProcess first;
        machine.start(first, {});
        const QString name = machine.endpoint();
        QVERIFY2(waitForListener(name), first.readAllStandardError().constData());

        // A second launch with a link hands it over and ends at once.
        QCOMPARE(machine.run({u"varnfenn://update?app=orvane"_s}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(machine.alerts().contains("Update Orvane?\n"), 10000);
        QVERIFY(machine.alerts().contains("Varn Fenn installs the newest Orvane from localhost."));

        // Garbage on the socket changes nothing.
        const QByteArray before = machine.alerts();
        {
            QLocalSocket socket;
            socket.connectToServer(name);
            QVERIFY(socket.waitForConnected(2000));
            socket.write(QByteArray("\x00\xff\xfe\x01 garbage\nvarnfenn://update?app=\xc3\x28\n", 32)
                         + QByteArray(70000, 'z'));
            socket.waitForBytesWritten(2000);
            // The overlong line ends the connection: the program has read it all.
            QVERIFY(socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(10000));
        }

        // And links that name no app of the family ask nothing.
        QCOMPARE(machine.run({u"varnfenn://update?app=paint"_s, u"varnfenn://Update?app=kestrum"_s}), 0);
        // Still the one window, still listening; links are asked about in turn,
        // so the garbage and the foreign links, had they asked anything, would
        // stand before this one.
        QCOMPARE(machine.run({u"varnfenn://update?app=lunavo"_s}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(machine.alerts().contains("Update Lunavo?\n"), 10000);
        QVERIFY2(machine.alerts().startsWith(before + "Update Lunavo?\n"), machine.alerts().constData());
        QVERIFY(!machine.alerts().contains("Kestrum"));
        // A launch without a link only brings the window forward.
        QCOMPARE(machine.run({}), 0);
        QCOMPARE(first.state(), QProcess::Running);

        first.terminate();
        QVERIFY(first.waitForFinished(10000));
    }

    void snapshotsDoNotTalkToTheWindow()
    {
        Machine machine;
        QProcess first;
        machine.start(first, {});
        QVERIFY(waitForListener(machine.endpoint()));
        // A picture is taken of a window of its own, even with a window open:
        // the whole window at its own size, not a hand-over that ends at once.
        QCOMPARE(machine.run({u"--snapshot=mine.png"_s, u"--size=1200x800"_s}), 0);
        const QImage picture(machine.dir.filePath(u"mine.png"_s));
        QCOMPARE(picture.size(), QSize(1200, 800));
        QCOMPARE(picture.pixelColor(10, picture.height() / 2), bg0);
        // The open window kept its place and its listener.
        QCOMPARE(first.state(), QProcess::Running);
        QVERIFY(waitForListener(machine.endpoint(), 2000));
        first.terminate();
        QVERIFY(first.waitForFinished(10000));
    }
};

VF_TEST_GUILESS_MAIN(TestWindowRun)
#include "TestWindowRun.moc"
