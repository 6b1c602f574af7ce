// Where new apps go, and which bundles count as this user's: a system
// Applications folder that other users can write is left to them.

#include "platform/Places.h"

#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Used as owner and group alike in the chown calls below. It has to differ from the uid running
// the tests, or the folder would still count as this user's.
constexpr uid_t nobody = 65534;

} // namespace

class TestPlaces : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void installFolder_data()
    {
        QTest::addColumn<QString>("mode"); // of the system folder; "missing" for none
        QTest::addColumn<bool>("byAnotherUser");
        QTest::addColumn<bool>("system"); // whether the system folder is used
        QTest::newRow("private to its owner") << u"0755"_s << false << true;
        QTest::newRow("group can write") << u"0775"_s << false << false;
        QTest::newRow("anyone can write") << u"0777"_s << false << false;
        // The sticky bit stops others from removing entries they don't own, but they can still add
        // some, so the answer is the same as for 0777.
        QTest::newRow("anyone can write, sticky") << u"1777"_s << false << false;
        QTest::newRow("missing") << u"missing"_s << false << false;
        // Same mode as the first row, so only the owner can turn the answer.
        QTest::newRow("another user's") << u"0755"_s << true << false;
    }

    void installFolder()
    {
        QFETCH(QString, mode);
        QFETCH(bool, byAnotherUser);
        QFETCH(bool, system);
        if (byAnotherUser && ::getuid() != 0)
            QSKIP("only root can give a folder to another user");
        QTemporaryDir dir;
        // Neither folder exists yet; the "missing" row simply leaves it that way.
        const Places places{.home = dir.filePath(u"home"_s), .applications = dir.filePath(u"Applications"_s)};
        if (mode != u"missing") {
            QVERIFY(QDir().mkpath(places.applications));
            const QByteArray path = QFile::encodeName(places.applications);
            if (byAnotherUser)
                QVERIFY(::chown(path.constData(), nobody, nobody) == 0);
            // Set explicitly because the umask trims what mkpath creates: 022 would turn 0777 into
            // 0755. The text is read as octal, so the leading 1 of "1777" arrives as the sticky
            // bit.
            QVERIFY(::chmod(path.constData(), mode_t(mode.toUInt(nullptr, 8))) == 0);
        }
        QCOMPARE(places.installFolder(), system ? places.applications : places.homeApplications());
    }

    void ownedByAnotherUser()
    {
        QTemporaryDir dir;
        const QString mine = dir.filePath(u"Mine.app"_s);
        QVERIFY(QDir().mkpath(mine));
        QVERIFY(!Places::ownedByAnotherUser(mine));
        // A path with nothing at it belongs to nobody else.
        QVERIFY(!Places::ownedByAnotherUser(dir.filePath(u"Missing.app"_s)));
        // Skipping only here lets an ordinary user still run the checks above.
        if (::getuid() != 0)
            QSKIP("only root can give a folder to another user");
        const QString theirs = dir.filePath(u"Theirs.app"_s);
        QVERIFY(QDir().mkpath(theirs));
        QVERIFY(::chown(QFile::encodeName(theirs).constData(), nobody, nobody) == 0);
        QVERIFY(Places::ownedByAnotherUser(theirs));
        // A link of this user's to it leads to theirs all the same.
        const QString link = dir.filePath(u"Link.app"_s);
        QVERIFY(QFile::link(theirs, link));
        QVERIFY(Places::ownedByAnotherUser(link));
    }
};

VF_TEST_GUILESS_MAIN(TestPlaces)
#include "TestPlaces.moc"
