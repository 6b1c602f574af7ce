/*
 * Feeds argument lists to LaunchOptions::parse() and checks what comes out: the kind of run, the
 * install target and the snapshot size. Each test function takes its rows from the _data()
 * function of the same name. The argument lists are plain strings, so no window opens and nothing
 * is installed. Absent values are turned into empty ones before the comparison, so one column can
 * serve both cases.
 */
#include "app/LaunchOptions.h"

#include "TestMain.h"

#include <QTest>

using Run = LaunchOptions::Run;

class TestLaunchOptions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void run_data();
    void run();
    void size_data();
    void size();
};

void TestLaunchOptions::run_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The enum travels as an int, which Qt Test can store and print without registering the type.
    QTest::addColumn<int>("run");
    QTest::addColumn<QString>("install");

    const QString program = QStringLiteral("/Applications/Varn Fenn.app/Contents/MacOS/varnfenn");
    QTest::newRow("nothing") << QStringList{program} << int(Run::Window) << QString();
    // --check wins although --list comes first, so the order of the arguments does not decide
    // between them.
    QTest::newRow("check and list") << QStringList{program, QStringLiteral("--list"), QStringLiteral("--check")}
                                    << int(Run::Check) << QString();
    QTest::newRow("install alone") << QStringList{program, QStringLiteral("--install=kestrum")} << int(Run::Check)
                                   << QStringLiteral("kestrum");
    QTest::newRow("first install counts")
        << QStringList{program, QStringLiteral("--install=orvane"), QStringLiteral("--install=lunavo")}
        << int(Run::Check) << QStringLiteral("orvane");
    // An empty target still makes this a check run. The install column cannot tell an empty value
    // from an absent one, so the kind of run is what shows that the option was noticed.
    QTest::newRow("empty install") << QStringList{program, QStringLiteral("--install=")} << int(Run::Check) << QString();
    QTest::newRow("list") << QStringList{program, QStringLiteral("--list")} << int(Run::List) << QString();
    QTest::newRow("exact match only") << QStringList{program, QStringLiteral("--listing"), QStringLiteral("--check=1")}
                                      << int(Run::Window) << QString();
    // The first argument, normally the program's path, is examined like the others.
    QTest::newRow("program path counts") << QStringList{QStringLiteral("--list")} << int(Run::List) << QString();
    QTest::newRow("snapshot is a window run")
        << QStringList{program, QStringLiteral("--snapshot=a.png")} << int(Run::Window) << QString();
}

void TestLaunchOptions::run()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, run);
    QFETCH(QString, install);

    const LaunchOptions options = LaunchOptions::parse(arguments);
    QCOMPARE(int(options.run()), run);
    QCOMPARE(options.install.value_or(QString()), install);
}

void TestLaunchOptions::size_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QSizeF>("size");

    QTest::newRow("plain") << QStringLiteral("1100x780") << QSizeF(1100, 780);
    // In these rows empty pieces between the x's do not count, nor does a word such as "abc"
    // further down. What matters is that exactly two numbers remain: "1x2x3" has three and gives
    // no size.
    QTest::newRow("trailing x") << QStringLiteral("1200x800x") << QSizeF(1200, 800);
    QTest::newRow("double x") << QStringLiteral("1200xx800") << QSizeF(1200, 800);
    QTest::newRow("fractions") << QStringLiteral("880.5x600") << QSizeF(880.5, 600);
    // A default QSizeF is -1 by -1, so it cannot be confused with a size that was really given.
    QTest::newRow("one number") << QStringLiteral("1200") << QSizeF();
    QTest::newRow("capital X") << QStringLiteral("1200X800") << QSizeF();
    QTest::newRow("three numbers") << QStringLiteral("1x2x3") << QSizeF();
    QTest::newRow("a word dropped") << QStringLiteral("1200xabcx800") << QSizeF(1200, 800);
}

void TestLaunchOptions::size()
{
    QFETCH(QString, value);
    QFETCH(QSizeF, size);
    // The second --size must be ignored even when the first one is unusable: for "1200" the result
    // is no size, not 1 by 1.
    const LaunchOptions options =
        LaunchOptions::parse({QStringLiteral("varnfenn"), QStringLiteral("--size=") + value,
                              QStringLiteral("--size=1x1")});
    QCOMPARE(options.snapshotSize().value_or(QSizeF()), size);
}

VF_TEST_GUILESS_MAIN(TestLaunchOptions)
#include "TestLaunchOptions.moc"
