/*
 * Checks how a Varn is described and found: the list built from a set of bundle identifiers, the
 * choice of one installed copy, the reading of that copy's values, and the icon when there is no
 * copy. The copies come from a FakeWorkspace, whose locations map an identifier to the paths
 * reported for it; a test fills it and hands it to the Varn. The tests pick their Varn by its
 * place in the list, so they depend on the order that catalogue() pins down.
 */
#include "catalogue/Varn.h"

#include "BundleMaker.h"
#include "FakeWorkspace.h"

#include "TestFamily.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

using TestFamily::ids;

} // namespace

class TestVarn : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void catalogue();
    // Qt Test calls this before url() and then runs url() once for each row.
    void url_data();
    void url();
    void anotherUsersBundleIsNotTheInstalledCopy();
    void info();
    void iconFallback();
};

void TestVarn::catalogue()
{
    const QList<Varn> all = Varn::all(ids);
    QCOMPARE(all.size(), 3);
    QCOMPARE(all[0].id, QStringLiteral("orvane"));
    QCOMPARE(all[1].id, QStringLiteral("kestrum"));
    QCOMPARE(all[2].id, QStringLiteral("lunavo"));
    QCOMPARE(all[0].color, 0xB9EE79u);
    QCOMPARE(all[2].minMacOS, 26);
    QCOMPARE(all[1].bundleIDs, ids.kestrum);
    QCOMPARE(Varn::named(all, QStringLiteral("lunavo"))->name, QStringLiteral("Lunavo"));
    // The lookup goes by id and minds case: the display name "Lunavo" finds nothing, though it
    // differs from the id in one letter only.
    QVERIFY(!Varn::named(all, QStringLiteral("Lunavo")));
    QVERIFY(qHash(all[0]) != qHash(all[1]));
}

// "current" is filed under the first of the two identifiers and "legacy" under the second; an
// empty "expected" means no copy is found.
void TestVarn::url_data()
{
    QTest::addColumn<QStringList>("current");
    QTest::addColumn<QStringList>("legacy");
    QTest::addColumn<QString>("expected");

    // The build folder is reported first, so order alone would pick it: lying in an Applications
    // folder counts for more.
    QTest::newRow("home Applications beats a build folder")
        << QStringList{QStringLiteral("/src/.build/Orvane.app"), QStringLiteral("/home/anna/Applications/Orvane.app")}
        << QStringList{} << QStringLiteral("/home/anna/Applications/Orvane.app");
    // Place also counts for more than identifier; the identifier decides only between copies equal
    // in place, as in the next row, where a subfolder of Applications qualifies too.
    QTest::newRow("legacy in Applications beats current on a disk image")
        << QStringList{QStringLiteral("/Volumes/Orvane/Orvane.app")}
        << QStringList{QStringLiteral("/Applications/Orvane.app")} << QStringLiteral("/Applications/Orvane.app");
    QTest::newRow("current before legacy, both in Applications")
        << QStringList{QStringLiteral("/Applications/New/Orvane.app")}
        << QStringList{QStringLiteral("/Applications/Orvane.app")} << QStringLiteral("/Applications/New/Orvane.app");
    QTest::newRow("workspace order among qualifying copies")
        << QStringList{QStringLiteral("/home/anna/Applications/Orvane.app"), QStringLiteral("/Applications/Orvane.app")}
        << QStringList{} << QStringLiteral("/home/anna/Applications/Orvane.app");
    QTest::newRow("a look-alike folder doesn't qualify")
        << QStringList{QStringLiteral("/ApplicationsOld/Orvane.app"), QStringLiteral("/opt/Orvane.app")}
        << QStringList{} << QStringLiteral("/ApplicationsOld/Orvane.app");
    // A copy in the Trash isn't even a last resort, in any of these three folder layouts.
    QTest::newRow("only in the Trash")
        << QStringList{QStringLiteral("/home/anna/.Trash/Orvane.app"),
                       QStringLiteral("/home/anna/.local/share/Trash/files/Orvane.app"),
                       QStringLiteral("/media/anna/Disk/.Trash-1000/files/Orvane.app")}
        << QStringList{} << QString();
    // The first path is inside /Applications as well, so the Trash has to be ruled out before
    // place is weighed.
    QTest::newRow("Trash skipped, next copy wins")
        << QStringList{QStringLiteral("/Applications/.Trash/Orvane.app"), QStringLiteral("/opt/Orvane.app")}
        << QStringList{} << QStringLiteral("/opt/Orvane.app");
    QTest::newRow("none") << QStringList{} << QStringList{} << QString();
}

void TestVarn::url()
{
    QFETCH(QStringList, current);
    QFETCH(QStringList, legacy);
    QFETCH(QString, expected);

    FakeWorkspace workspace;
    workspace.locations.insert(ids.orvane[0], current);
    workspace.locations.insert(ids.orvane[1], legacy);
    const Varn orvane = Varn::all(ids)[0];

    // value_or() turns "no copy" into the empty string that the rows use for it.
    QCOMPARE(orvane.url(workspace).value_or(QString()), expected);
}

// A system Applications folder that others can write may hold a bundle of
// theirs with the right identifier: it is not this user's installed copy.
void TestVarn::anotherUsersBundleIsNotTheInstalledCopy()
{
    if (::getuid() != 0)
        QSKIP("only root can give a bundle to another user");
    QTemporaryDir dir;
    // Both bundles lie in a folder named Applications, so place can't decide between them and only
    // the owner differs.
    const QString theirs = dir.filePath(QStringLiteral("Applications/Orvane.app"));
    const QString mine = dir.filePath(QStringLiteral("home/Applications/Orvane.app"));
    QVERIFY(QDir().mkpath(theirs));
    QVERIFY(QDir().mkpath(mine));
    QVERIFY(::chown(QFile::encodeName(theirs).constData(), 65534, 65534) == 0);
    FakeWorkspace workspace;
    const Varn orvane = Varn::all(ids)[0];

    // Theirs comes first and would win by order if its owner didn't matter.
    workspace.locations.insert(ids.orvane[0], {theirs, mine});
    QCOMPARE(orvane.url(workspace), std::optional(mine));
    workspace.locations.insert(ids.orvane[0], {theirs});
    QCOMPARE(orvane.url(workspace), std::nullopt);
}

void TestVarn::info()
{
    QTemporaryDir dir;
    QVariantMap values = BundleMaker::info(ids.kestrum[0], QStringLiteral("2.1"), QStringLiteral("57"));
    // The map holds one value per key, so this number takes the place of any text under it.
    values.insert(QStringLiteral("CFBundleShortVersionString"), 21);
    const QString bundle = BundleMaker::make(dir.path(), QStringLiteral("Kestrum"), values);

    FakeWorkspace workspace;
    const Varn kestrum = Varn::all(ids)[1];
    // Without a copy there is no bundle to read, so even a common key gives nothing.
    QVERIFY(!kestrum.info(workspace, QStringLiteral("CFBundleVersion")));

    workspace.locations.insert(ids.kestrum[0], {bundle});
    QCOMPARE(kestrum.info(workspace, QStringLiteral("CFBundleVersion")), QStringLiteral("57"));
    QVERIFY(!kestrum.info(workspace, QStringLiteral("CFBundleShortVersionString"))); // a number, not a text
    QVERIFY(!kestrum.info(workspace, QStringLiteral("NoSuchKey")));
}

void TestVarn::iconFallback()
{
    FakeWorkspace workspace;
    const Varn lunavo = Varn::all(ids)[2];
    const QImage icon = lunavo.icon(workspace, QStringLiteral(VF_SOURCE_DIR "/Resources"));
    QVERIFY(!icon.isNull());
    // A QColor made from a plain number is opaque, so a transparent middle would fail here too.
    QCOMPARE(icon.pixelColor(icon.width() / 2, icon.height() / 2), QColor(0x5B9BFF));

    QVERIFY(lunavo.icon(workspace, QStringLiteral("/nonexistent")).isNull());
}

VF_TEST_GUILESS_MAIN(TestVarn)
#include "TestVarn.moc"
