// The stamp of the last accepted update list under what can go wrong with
// its store: a value that reads oddly, a corrupt or unwritable file, another
// run recording a later stamp. None of them switches the older-list refusal off.

#include "PostedEvents.h"
#include "Rig.h"

#include "fennkit/Updates.h"

#include "TestFiles.h"
#include "TestMain.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using TestFiles::contents;

Manifest oneAppList(const std::string& issued)
{
    Release orvane{.version = "2.1", .build = "210", .url = "https://localhost/releases/Orvane-2.1.zip", .size = 10,
                   .sha256 = std::string(64, 'a'), .bundleID = "com.varnfenn.Orvane", .minMacOS = 14, .notes = "n"};
    return Manifest{.issued = issued, .apps = {{"orvane", orvane}}};
}

const QString older = u"The update list from localhost is older than one this Mac already had, so it is ignored."_s;

} // namespace

class TestUpdaterStamp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(site_.start()); }
    void init()
    {
        QVERIFY(site_.reset());
        rig_ = std::make_unique<Rig>(site_);
    }

    // A store that doesn't read as one text under the key takes no list:
    // read as "no stamp yet" it would take any older one.
    void oddStoreTakesNoList_data()
    {
        QTest::addColumn<QByteArray>("store");
        QTest::newRow("a list") << QByteArray("[General]\nmanifestIssued=2025-03-02T00:00:00Z, 2025-03-03T00:00:00Z\n");
        QTest::newRow("@Invalid()") << QByteArray("[General]\nmanifestIssued=@Invalid()\n");
        QTest::newRow("a byte array") << QByteArray("[General]\nmanifestIssued=@ByteArray(2025-03-02T00:00:00Z)\n");
        QTest::newRow("cut inside the key") << QByteArray("[General]\nmanifestIss");
        QTest::newRow("not text") << QByteArray("\xff\xfe\x00garbage", 10);
        QTest::newRow("section cut short") << QByteArray("[General\nmanifestIssued=2025-03-02T00:00:00Z\n");
    }

    void oddStoreTakesNoList()
    {
        QFETCH(QByteArray, store);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"preferences.ini"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(store);
        file.close();
        QSettings preferences(path, QSettings::IniFormat);
        Updater::Setup setup = rig_->setup();
        setup.preferences = &preferences;
        Updater updater(std::move(setup));
        site_.publish(oneAppList("2025-03-01T10:00:00Z"));

        QVERIFY(finish(updater.check()));

        QCOMPARE(updater.manifest(), std::nullopt);
        QCOMPARE(updater.problem(),
                 std::optional(u"Varn Fenn can't read its record of the last update list it took ("_s + path
                               + u"), so it can't tell whether the list from localhost is older and ignores it."_s));
        QVERIFY(updater.lastCheck().has_value());
        QCOMPARE(contents(path), store);
    }

    // A store that can't be written: the list is taken and the check says
    // the stamp wasn't recorded; this run still refuses older lists.
    void unwritableStoreKeepsTheStampForTheRun()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(u"not-a-folder"_s)); // no one, not even root, makes a file inside a file
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QSettings store(blocker.fileName() + u"/preferences.ini"_s, QSettings::IniFormat);
        Updater::Setup setup = rig_->setup();
        setup.preferences = &store;
        Updater updater(std::move(setup));

        site_.publish(oneAppList("2025-03-02T00:00:00Z"));
        QVERIFY(finish(updater.check()));
        QCOMPARE(updater.manifest()->issued, "2025-03-02T00:00:00Z");
        QCOMPARE(updater.problem(),
                 std::optional(u"The update list from localhost was taken, but Varn Fenn couldn't record it ("_s
                               + store.fileName() + u"), so after a restart an older list could be taken again."_s));

        site_.publish(oneAppList("2025-03-01T00:00:00Z"));
        QVERIFY(finish(updater.check()));
        QCOMPARE(updater.problem(), std::optional(older));
        QCOMPARE(updater.manifest()->issued, "2025-03-02T00:00:00Z");
    }

    // Another run (a --check beside the window) recorded a later stamp: this
    // one refuses what lies between, and never writes its own older one over it.
    void laterStampOfAnotherRunHolds()
    {
        auto updater = rig_->updater();
        site_.publish(oneAppList("2025-03-01T00:00:00Z"));
        QVERIFY(finish(updater->check()));
        QCOMPARE(updater->problem(), std::nullopt);

        QSettings other(rig_->preferences.fileName(), QSettings::IniFormat);
        other.setValue(u"manifestIssued"_s, u"2025-03-05T00:00:00Z"_s);
        other.sync();
        QCOMPARE(other.status(), QSettings::NoError);

        site_.publish(oneAppList("2025-03-03T00:00:00Z"));
        QVERIFY(finish(updater->check()));
        QCOMPARE(updater->problem(), std::optional(older));
        QSettings after(rig_->preferences.fileName(), QSettings::IniFormat);
        QCOMPARE(after.value(u"manifestIssued"_s).toString(), u"2025-03-05T00:00:00Z"_s);
    }

private:
    UpdateSite site_;
    std::unique_ptr<Rig> rig_;
};

VF_TEST_GUILESS_MAIN(TestUpdaterStamp)
#include "TestUpdaterStamp.moc"
