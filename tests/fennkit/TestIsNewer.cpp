/*
 * Checks when an offered release counts as newer than the installed one, and how version text
 * splits into numbers. The _data slots fill QtTest tables; isNewer and components then run once
 * per row and fetch the columns by name. The rows pin the order of decisions: with no installed
 * version the release is newer, otherwise versions are compared component by component, and builds
 * matter just between equal versions. Unreadable text counts as 0 in a version component, but
 * gives a false answer when it stands in a build that has to decide.
 */
#include "Metatypes.h"
#include "fennkit/Updates.h"
#include "fennkit/VersionText.h"

#include "TestMain.h"

#include <QTest>

class TestIsNewer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void isNewer_data();
    void isNewer();
    void components_data();
    void components();
};

namespace {

using Text = std::optional<std::string>;

// The argument order has to match the columns that isNewer_data adds. For the installed values
// nullopt means absent, while "" means present but empty; both have rows of their own.
void row(const char* name, const char* version, const char* build, Text installed, Text installedBuild, bool newer)
{
    QTest::newRow(name) << std::string(version) << std::string(build) << installed << installedBuild << newer;
}

} // namespace

void TestIsNewer::isNewer_data()
{
    QTest::addColumn<std::string>("version");
    QTest::addColumn<std::string>("build");
    QTest::addColumn<Text>("installed");
    QTest::addColumn<Text>("installedBuild");
    QTest::addColumn<bool>("newer");

    // Versions decide first.
    row("1.10 over 1.9", "1.10", "1", "1.9", "1", true);
    row("1.9 under 1.10", "1.9", "9", "1.10", "1", false);
    // The shorter version is padded with zeros: {2, 0} equals {2, 0, 0}, so the builds decide in
    // this row and the next two.
    row("2.0 vs 2.0.0, same build", "2.0", "57", "2.0.0", "57", false);
    row("2.0 vs 2.0.0, higher build", "2.0", "58", "2.0.0", "57", true);
    row("2.0.0 vs 2.0, lower build", "2.0.0", "56", "2.0", "57", false);
    row("1.2.1-beta over 1.2.0", "1.2.1-beta", "1", "1.2.0", "9", true);
    row("1.2.1-beta equals 1.2.1", "1.2.1-beta", "1", "1.2.1", "1", false);
    row("1.2.1-beta under 1.2.2", "1.2.1-beta", "9", "1.2.2", "1", false);
    row("leading letter counts 0", "v3.0", "9", "1.0", "1", false);
    row("installed leading letter counts 0", "0.1", "1", "v3.0", "1", true);
    row("empty pieces dropped", "1..2.", "1", ".1.2", "1", false);
    row("both versions empty, build decides", "", "58", "", "57", true);
    row("component beyond 64 bits counts 0", "99999999999999999999", "1", "1", "1", false);
    row("component at the 64-bit limit", "9223372036854775807", "1", "9223372036854775806", "1", true);
    // Numeric but not ASCII decimal: the whole run gives 0.
    row("Arabic-Indic digit counts 0", "\u0662.0", "1", "1.0", "1", false);
    // Reading just the ASCII 1 would give {1, 0} over {0, 9} and a true result; the expected false
    // shows that the mixed run gives 0 as a whole.
    row("ASCII then Arabic-Indic counts 0", "1\u0663.0", "1", "0.9", "1", false);
    row("3 and a half counts 0", "3\u00BD", "1", "2", "1", false);
    row("fullwidth digit counts 0", "\uFF12.0", "1", "1.0", "1", false);
    row("Roman numeral counts 0", "\u2167", "1", "1", "1", false);
    row("non-numeric rest ignored", "2\u00E9.1", "1", "2.0", "1", true);

    // Equal versions: the build decides.
    row("build 57 over 56", "2.0", "57", "2.0", "56", true);
    row("build 57 vs 57", "2.0", "57", "2.0", "57", false);
    row("build 57 vs 58", "2.0", "57", "2.0", "58", false);
    row("installed build missing", "2.0", "57", "2.0", std::nullopt, false);
    row("installed build empty", "2.0", "57", "2.0", "", false);
    row("installed build 56a", "2.0", "57", "2.0", "56a", false);
    row("release build empty", "2.0", "", "2.0", "56", false);
    row("release build 57b", "2.0", "57b", "2.0", "56", false);
    row("release build +57", "2.0", "+57", "2.0", "56", true);
    row("installed build +56", "2.0", "57", "2.0", "+56", true);
    row("negative builds", "2.0", "-5", "2.0", "-6", true);
    row("sign alone", "2.0", "+", "2.0", "1", false);
    row("two signs", "2.0", "+-57", "2.0", "1", false);
    row("build with spaces", "2.0", " 57", "2.0", "1", false);
    // One past the largest signed 64-bit value. Clamping to the limit would beat build 1, which
    // the expected false rules out.
    row("build beyond 64 bits", "2.0", "9223372036854775808", "2.0", "1", false);
    row("Arabic-Indic build", "2.0", "\u0665\u0667", "2.0", "1", false);

    // Nothing installed: any release is newer.
    row("no installed version", "0.0.1", "", std::nullopt, std::nullopt, true);
    // Neither "beta" nor "x" holds a usable number and an installed build is given, yet the absent
    // installed version alone settles the result.
    row("no installed version, odd release", "beta", "x", std::nullopt, "99", true);
}

void TestIsNewer::isNewer()
{
    QFETCH(std::string, version);
    QFETCH(std::string, build);
    QFETCH(Text, installed);
    QFETCH(Text, installedBuild);
    QFETCH(bool, newer);

    Release release;
    release.version = version;
    release.build = build;
    QCOMPARE(Updates::isNewer(release, installed, installedBuild), newer);
}

void TestIsNewer::components_data()
{
    QTest::addColumn<std::string>("version");
    QTest::addColumn<QList<qint64>>("expected");
    QTest::newRow("plain") << std::string("2.10.1") << QList<qint64> {2, 10, 1};
    QTest::newRow("suffixes") << std::string("3-beta.4rc1") << QList<qint64> {3, 4};
    QTest::newRow("empty pieces") << std::string(".1..2.") << QList<qint64> {1, 2};
    QTest::newRow("letters first") << std::string("a1.b") << QList<qint64> {0, 0};
    QTest::newRow("leading zeros") << std::string("007.0") << QList<qint64> {7, 0};
    QTest::newRow("sign is not numeric") << std::string("+1.-2") << QList<qint64> {0, 0};
    QTest::newRow("empty") << std::string() << QList<qint64> {};
    // The literal is split because the 2 would otherwise be read as part of the hex escape. The
    // bad byte ends the first number, so that 2 is dropped and {1, 3} remains.
    QTest::newRow("invalid UTF-8 stops the run") << std::string("1\xFF" "2.3") << QList<qint64> {1, 3};
}

void TestIsNewer::components()
{
    QFETCH(std::string, version);
    QFETCH(QList<qint64>, expected);
    const std::vector<std::int64_t> values = VersionText::components(version);
    // Copied into a QList so that both sides of the comparison have the same type; std::int64_t
    // and qint64 can be different types on some platforms.
    QCOMPARE(QList<qint64>(values.begin(), values.end()), expected);
}

VF_TEST_GUILESS_MAIN(TestIsNewer)
#include "TestIsNewer.moc"
