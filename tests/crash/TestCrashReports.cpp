// The start decision, the release name, the test event's text and the
// options the client starts with.

#include "crash/CrashReports.h"

#include "TestMain.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Calls the CrashReports functions directly, with arguments, environment, version and home folder
// handed in as values, so no result depends on the machine the test runs on. Three of the tests
// are tables of inputs and expected results; options() goes further, takes the hook out of the
// options it gets back and runs it on an event. TestRealCrash plays the same start decision with
// real processes. The declaration here lets a Decision be a column of a test table, and it has to
// stand before the first use of that column.
Q_DECLARE_METATYPE(CrashReports::Decision)

namespace {

// Starts from an empty environment, so a variable set in the shell cannot leak in. Each pair is
// split at its first equals sign: "A=b=c" gives A the value "b=c", and "OV_REPORT=" gives a
// variable that is set but empty.
QProcessEnvironment environment(const QStringList& pairs)
{
    QProcessEnvironment env;
    for (const QString& pair : pairs)
        env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    return env;
}

} // namespace

class TestCrashReports : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decide_data();
    void decide();
    void release_data();
    void release();
    void testMessage_data();
    void testMessage();
    void options();
};

// The rule behind the rows: an argument that begins with -- turns reporting off, unless OV_REPORT
// is exactly "1". OV_REPORT_TEST, again exactly "1", turns On into OnWithTest but does not lift an
// Off by itself.
void TestCrashReports::decide_data()
{
    using D = CrashReports::Decision;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<D>("decision");

    const QString program = u"/Applications/Varn Fenn.app/Contents/MacOS/varnfenn"_s;
    QTest::newRow("ordinary launch") << QStringList{program} << QStringList{} << D::On;
    QTest::newRow("check with OV_REPORT 1") << QStringList{program, u"--check"_s} << QStringList{u"OV_REPORT=1"_s}
                                            << D::On;
    QTest::newRow("install with OV_REPORT yes") << QStringList{program, u"--install=orvane"_s}
                                                << QStringList{u"OV_REPORT=yes"_s} << D::Off;
    QTest::newRow("OV_REPORT yes, no option") << QStringList{program} << QStringList{u"OV_REPORT=yes"_s} << D::On;
    // OV_REPORT can only lift the Off that an option causes; a 0 does not switch an ordinary
    // launch off.
    QTest::newRow("OV_REPORT 0, no option") << QStringList{program} << QStringList{u"OV_REPORT=0"_s} << D::On;
    QTest::newRow("snapshot with the test only") << QStringList{program, u"--snapshot=a.png"_s}
                                                 << QStringList{u"OV_REPORT_TEST=1"_s} << D::Off;
    QTest::newRow("snapshot with both") << QStringList{program, u"--snapshot=a.png"_s}
                                        << QStringList{u"OV_REPORT=1"_s, u"OV_REPORT_TEST=1"_s} << D::OnWithTest;
    QTest::newRow("list") << QStringList{program, u"--list"_s} << QStringList{} << D::Off;
    QTest::newRow("unknown -- option") << QStringList{program, u"--whatever"_s} << QStringList{} << D::Off;
    QTest::newRow("bare --") << QStringList{program, u"--"_s} << QStringList{} << D::Off;
    // The first entry gets no special treatment: a program path that itself begins with -- counts
    // as an option.
    QTest::newRow("program path with --") << QStringList{u"--varnfenn"_s} << QStringList{} << D::Off;
    QTest::newRow("option after others") << QStringList{program, u"x"_s, u"-p"_s, u"--phone"_s} << QStringList{}
                                         << D::Off;
    // Only two dashes at the very start of an argument count, so neither one dash nor the dashes
    // inside "a--b" matter.
    QTest::newRow("single dash") << QStringList{program, u"-psn_0_1"_s} << QStringList{} << D::On;
    QTest::newRow("dashes inside") << QStringList{program, u"a--b"_s} << QStringList{} << D::On;
    QTest::newRow("test event") << QStringList{program} << QStringList{u"OV_REPORT_TEST=1"_s} << D::OnWithTest;
    QTest::newRow("OV_REPORT true") << QStringList{program, u"--check"_s} << QStringList{u"OV_REPORT=true"_s}
                                    << D::Off;
    // The value is compared untrimmed, so a space on either side of the 1 makes it a different
    // value.
    QTest::newRow("OV_REPORT space 1") << QStringList{program, u"--check"_s} << QStringList{u"OV_REPORT= 1"_s}
                                       << D::Off;
    QTest::newRow("OV_REPORT 1 space") << QStringList{program, u"--check"_s} << QStringList{u"OV_REPORT=1 "_s}
                                       << D::Off;
    QTest::newRow("OV_REPORT empty") << QStringList{program, u"--check"_s} << QStringList{u"OV_REPORT="_s} << D::Off;
    QTest::newRow("OV_REPORT_TEST yes") << QStringList{program} << QStringList{u"OV_REPORT_TEST=yes"_s} << D::On;
    QTest::newRow("OV_REPORT_TEST empty") << QStringList{program} << QStringList{u"OV_REPORT_TEST="_s} << D::On;
    // Compared as text, not as a number: "01" is not "1".
    QTest::newRow("OV_REPORT_TEST 01") << QStringList{program} << QStringList{u"OV_REPORT_TEST=01"_s} << D::On;
    // The list may be empty, so the decision must not count on a program path being there.
    QTest::newRow("no arguments at all") << QStringList{} << QStringList{} << D::On;
}

void TestCrashReports::decide()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(CrashReports::Decision, decision);
    // The local variable from QFETCH hides the helper of the same name; the leading :: reaches the
    // function.
    QCOMPARE(CrashReports::decide(arguments, ::environment(environment)), decision);
}

void TestCrashReports::release_data()
{
    QTest::addColumn<std::optional<QString>>("version");
    QTest::addColumn<QString>("release");
    QTest::newRow("version") << std::optional<QString>(u"2.3.1"_s) << u"varnfenn@2.3.1"_s;
    QTest::newRow("none") << std::optional<QString>() << u"varnfenn@dev"_s;
    // Only an absent version becomes "dev". One that is present but empty is used as it is and
    // leaves nothing after the @.
    QTest::newRow("empty text") << std::optional<QString>(QString()) << u"varnfenn@"_s;
}

void TestCrashReports::release()
{
    QFETCH(std::optional<QString>, version);
    QFETCH(QString, release);
    QCOMPARE(CrashReports::release(version), release);
}

// The text joins the bundle ID, or "dev" without one, and the home folder with /x added. It thus
// carries a path on purpose: if the scrub works, the user's name in it has become ~ by the time it
// arrives, which TestRealCrash checks.
void TestCrashReports::testMessage_data()
{
    QTest::addColumn<std::optional<QString>>("bundleID");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("text");
    QTest::newRow("bundle") << std::optional<QString>(u"com.varnfenn.VarnFenn"_s) << u"/Users/anna"_s
                            << u"GlitchTip test from com.varnfenn.VarnFenn /Users/anna/x"_s;
    QTest::newRow("no bundle") << std::optional<QString>() << u"/home/anna"_s
                               << u"GlitchTip test from dev /home/anna/x"_s;
}

void TestCrashReports::testMessage()
{
    QFETCH(std::optional<QString>, bundleID);
    QFETCH(QString, home);
    QFETCH(QString, text);
    QCOMPARE(CrashReports::testMessage(bundleID, home), text);
}

void TestCrashReports::options()
{
    CrashReports::Setup setup;
    setup.dsn = u"https://5e1f7c0a9b3d4e2f8a6c1b0d9e8f7a6b@localhost:47443/1"_s;
    setup.version = u"1.4"_s;
    // Lies outside /home and /Users, so the fixed roots alone would not cut it; the folder has to
    // reach the scrub through the setup.
    setup.homeFolder = u"/srv/people/anna"_s;
    setup.loginName = u"anna"_s;
    setup.queueFolder = u"/q"_s;
    setup.extraCaPem = "PEM";
    const CrashOptions o = CrashReports::options(setup);
    QCOMPARE(o.dsn, setup.dsn);
    QCOMPARE(o.release, u"varnfenn@1.4"_s);
    // From here on the switches for data beyond the crash itself: all of them are off, and no
    // breadcrumbs are kept.
    QCOMPARE(o.sendDefaultPii, false);
    QCOMPARE(o.maxBreadcrumbs, 0);
    QCOMPARE(o.enableAutoSessionTracking, false);
    QCOMPARE(o.enableCaptureFailedRequests, false);
    QCOMPARE(o.enableNetworkBreadcrumbs, false);
    QCOMPARE(o.enableNetworkTracking, false);
    QCOMPARE(o.queueFolder, u"/q"_s);
    QCOMPARE(o.extraCaPem, QByteArray("PEM"));
    QVERIFY(o.captureCrashes);

    // The hook is the scrub, with this home folder and login name.
    QVERIFY(o.beforeSend);
    CrashEvent event;
    event.serverName = u"host"_s;
    // One path for each way a name is found: the first lies in the home folder given above, the
    // second is cut only because its component equals the login name, the third only by the fixed
    // root /Users.
    event.message = CrashEvent::Message{u"GlitchTip test from dev /srv/people/anna/x /mnt/anna/y /Users/bo"_s, u"t"_s,
                                        {u"p"_s}};
    CrashEvent& out = o.beforeSend(event);
    // The hook changes the event in place and hands back the same object, not a copy.
    QCOMPARE(&out, &event);
    QVERIFY(!event.serverName);
    QCOMPARE(event.message->formatted, u"GlitchTip test from dev /srv/people/~/x /mnt/~/y /Users/~"_s);
    QVERIFY(!event.message->message);
}

VF_TEST_GUILESS_MAIN(TestCrashReports)
#include "TestCrashReports.moc"
