// End to end, as a screen-reader user: the real varnfenn window on a virtual
// X server with a session bus, read over AT-SPI (Qt's bridge) by a client of
// the Linux desktop's own (pyatspi), which finds Orvane's "Install" by name
// and presses it; the install happens, against the test's own maker's site.

#include "World.h"

#include "platform/BundleInfo.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <signal.h>

using namespace Qt::StringLiterals;

namespace {

// What the session needs of the desktop, each with the package that has it.
QString missingTool()
{
    const std::pair<QString, QString> tools[] = {
        {u"/usr/bin/xvfb-run"_s, u"xvfb"_s},
        {u"/usr/bin/dbus-run-session"_s, u"dbus-daemon"_s},
        {u"/usr/libexec/at-spi-bus-launcher"_s, u"at-spi2-core"_s},
        {u"/usr/bin/python3"_s, u"python3"_s},
    };
    for (const auto& [path, package] : tools) {
        if (!QFile::exists(path))
            return path + u" (package "_s + package + u')';
    }
    QProcess python;
    python.start(u"/usr/bin/python3"_s, {u"-c"_s, u"import pyatspi"_s});
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return u"pyatspi (package python3-pyatspi)"_s;
    return {};
}

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestScreenReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void installByItsAccessibleName()
    {
        if (const QString missing = missingTool(); !missing.isEmpty())
            QSKIP(qPrintable(u"the desktop's accessibility stack is not installed: "_s + missing));

        World world;
        QVERIFY(world.isValid());
        const SampleApp orvane{u"Orvane"_s, u"com.varnfenn.Orvane"_s, u"2.1"_s, u"210"_s};
        QVERIFY2(world.site().publish(u"orvane"_s, orvane), qPrintable(world.site().error()));
        QVERIFY2(world.site().writeManifest(u"2026-03-01T09:00:00Z"_s), qPrintable(world.site().error()));
        QVERIFY2(world.site().start(), qPrintable(world.site().error()));

        const QString log = world.root() + u"/session.log"_s;
        const QString system = world.systemApplications() + u"/Orvane.app"_s;
        const QString home = world.homeApplications() + u"/Orvane.app"_s;
        const QStringList arguments{QStringLiteral(VF_SOURCE_DIR "/tests/ui/screen-reader-session.sh"),
                                    QStringLiteral(VF_VARNFENN),
                                    QStringLiteral(VF_SOURCE_DIR "/tests/ui/press_install.py"),
                                    log,
                                    system,
                                    home};
        const qint64 session = world.start(u"/bin/sh"_s, arguments);
        QVERIFY(session > 0);

        // The session ends by itself once the app is in place (or the client gave up).
        QDeadlineTimer deadline(240000);
        // Waited for with the event loop running, which reaps the ended process.
        while (::kill(pid_t(session), 0) == 0 && !deadline.hasExpired())
            QTest::qWait(200);
        QVERIFY2(!deadline.hasExpired(), qPrintable(readAll(log)));

        const QString text = readAll(log);
        QVERIFY2(text.contains(u"found 'Install \u00B7 "_s) && text.contains(u"pressed"_s), qPrintable(text));
        const QString installed = QFile::exists(system + u"/Contents/Info.plist"_s) ? system : home;
        const auto info = BundleInfo::read(installed);
        QVERIFY2(info, qPrintable(text));
        QCOMPARE(info->version(), std::optional(u"2.1"_s));
    }
};

QTEST_GUILESS_MAIN(TestScreenReader)
#include "TestScreenReader.moc"
