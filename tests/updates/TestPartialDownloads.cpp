/*
 * Checks how PartialDownloads holds the bytes of a broken transfer in a cache folder, and when it
 * lets a later one go on from them. The tests build a store over a temporary folder of their own,
 * plant bytes through hold() and then call begin() again: the stored ETag coming back means the
 * transfer can resume, an empty answer means it starts over. Ages are set by hand through age(),
 * so the time limit is tested without waiting.
 */
#include "updates/PartialDownloads.h"

#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The size is fixed at 1000, the figure held bytes are measured against: 400 is a part of the
// release, 1000 leaves nothing to fetch.
Release release(const char* app, const char* version, const char* digest)
{
    Release r;
    r.version = version;
    r.url = std::string("https://localhost/releases/") + app + "-" + version + ".zip";
    r.sha256 = digest;
    r.size = 1000;
    return r;
}

// Bytes held for the release, as a broken transfer leaves them.
bool hold(const PartialDownloads& partials, const QString& id, const Release& r, qint64 size = 400)
{
    // Nothing here creates the cache folder, and QFile::open() won't either, so the store has to
    // have made it by the time the file is opened.
    partials.begin(id, r);
    QFile file(partials.fileFor(r));
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(size, 'x')) != size)
        return false;
    // QFile buffers what it writes. Closing puts the bytes on disk before keep() runs, so the file
    // has its full size from then on.
    file.close();
    // The quotes are part of the ETag as HTTP sends it, and begin() is expected to give them back
    // unchanged.
    partials.keep(id, r, "\"etag-1\"");
    return true;
}

bool age(const QString& path, const QDateTime& when)
{
    // setFileTime() needs an open file. ReadWrite leaves the bytes alone where WriteOnly would cut
    // them to nothing, but it would also create a missing file, so the file has to be planted
    // first.
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
}

} // namespace

class TestPartialDownloads : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void resumesOnlyWhatItHolds_data();
    void resumesOnlyWhatItHolds();
    void newestPerApp();
    void prune_data();
    void prune();
};

void TestPartialDownloads::resumesOnlyWhatItHolds_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("link");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("part of the release") << qint64(400) << false << QByteArray("\"etag-1\"");
    QTest::newRow("as large as the release") << qint64(1000) << false << QByteArray();
    QTest::newRow("nothing arrived") << qint64(0) << false << QByteArray();
    // The size is the one that resumes in the first row, so the link alone makes the difference.
    QTest::newRow("a symlink in its place") << qint64(400) << true << QByteArray();
}

void TestPartialDownloads::resumesOnlyWhatItHolds()
{
    QFETCH(qint64, size);
    QFETCH(bool, link);
    QFETCH(QByteArray, expected);
    QTemporaryDir cache;
    const PartialDownloads partials(cache.path());
    const Release orvane = release("Orvane", "2.1", "aa");
    QVERIFY(hold(partials, u"orvane"_s, orvane, size));
    if (link) {
        const QString elsewhere = cache.filePath(u"elsewhere"_s);
        // Only the bytes move away; following the link would still find 400 of them.
        QVERIFY(QFile::rename(partials.fileFor(orvane), elsewhere));
        QVERIFY(QFile::link(elsewhere, partials.fileFor(orvane)));
    }
    QCOMPARE(partials.begin(u"orvane"_s, orvane), expected);
    // What can't be resumed starts from nothing.
    if (expected.isEmpty())
        QVERIFY(!QFileInfo(partials.fileFor(orvane)).isSymLink() && !QFileInfo::exists(partials.fileFor(orvane)));
    // The same address with another digest is another release.
    Release other = orvane;
    other.sha256 = "bb";
    // The begin() before was for digest aa. The address and the app are the same here, so the
    // digest alone has to rule out a resume.
    QCOMPARE(partials.begin(u"orvane"_s, other), QByteArray());
}

void TestPartialDownloads::newestPerApp()
{
    QTemporaryDir cache;
    const PartialDownloads partials(cache.path());
    const Release older = release("Orvane", "2.1", "aa");
    const Release newer = release("Orvane", "2.2", "bb");
    const Release kestrum = release("Kestrum", "1.4", "cc");
    // Kestrum is held between the two Orvane releases: holding 2.2 has to drop 2.1 of the same app
    // and leave the other app's bytes alone.
    QVERIFY(hold(partials, u"orvane"_s, older));
    QVERIFY(hold(partials, u"kestrum"_s, kestrum));
    QVERIFY(hold(partials, u"orvane"_s, newer));
    QVERIFY(!QFileInfo::exists(partials.fileFor(older)));
    QCOMPARE(partials.begin(u"kestrum"_s, kestrum), QByteArray("\"etag-1\""));
    QCOMPARE(partials.begin(u"orvane"_s, newer), QByteArray("\"etag-1\""));
    // Two releases remain with two files each, the bytes and their record. Anything left of 2.1
    // would raise the count.
    QCOMPARE(QDir(cache.path() + u"/varnfenn/Downloads"_s).entryList(QDir::Files).size(), 4);
}

void TestPartialDownloads::prune_data()
{
    QTest::addColumn<bool>("offered");
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("kept");
    QTest::newRow("offered, recent") << true << 1 << false << true;
    QTest::newRow("no longer offered") << false << 1 << false << false;
    QTest::newRow("no longer offered, being installed") << false << 1 << true << true;
    QTest::newRow("older than a week") << true << 8 << false << false;
    QTest::newRow("older than a week, being installed") << true << 8 << true << true;
}

void TestPartialDownloads::prune()
{
    QFETCH(bool, offered);
    QFETCH(int, days);
    QFETCH(bool, busy);
    QFETCH(bool, kept);
    QTemporaryDir cache;
    const PartialDownloads partials(cache.path());
    const Release orvane = release("Orvane", "2.1", "aa");
    QVERIFY(hold(partials, u"orvane"_s, orvane));
    // One moment serves both for setting the ages and for prune(), so 8 days means exactly 8 days
    // however long the test takes.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QVERIFY(age(partials.fileFor(orvane), now.addDays(-days)));
    // Bytes of a dead run that left no record: kept a week like any other.
    const QString orphan = cache.path() + u"/varnfenn/Downloads/0123456789abcdef0123456789abcdef.part"_s;
    // The temporary QFile closes at the end of the statement and leaves an empty file behind.
    QVERIFY(QFile(orphan).open(QIODevice::WriteOnly));
    QVERIFY(age(orphan, now.addDays(-days)));

    Manifest list;
    if (offered)
        list.apps["orvane"] = orvane;
    // Kestrum stays listed in each row, so a row without Orvane tests an app missing from a list,
    // not an empty list.
    list.apps["kestrum"] = release("Kestrum", "1.4", "cc");
    // The callback says whether an app's bytes may go: false for Orvane while it is busy, which
    // keeps them even when they are 8 days old.
    partials.prune(list, now, [busy](const QString& id) { return !(busy && id == u"orvane"_s); });

    QCOMPARE(QFileInfo::exists(partials.fileFor(orvane)), kept);
    // Asked after the look at the file, because begin() clears away what it can't resume.
    QCOMPARE(partials.begin(u"orvane"_s, orvane).isEmpty(), !kept);
    // The orphan belongs to no app, so neither the list nor the busy flag counts for it: at 1 day
    // it stays, at 8 it goes.
    QCOMPARE(QFileInfo::exists(orphan), days < PartialDownloads::keepDays);
}

VF_TEST_GUILESS_MAIN(TestPartialDownloads)
#include "TestPartialDownloads.moc"
