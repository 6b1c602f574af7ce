// A reload that reads only what changed must give what a full scan gives:
// one table of changes to the projects folders, each made after a cached
// scan, comparing the next cached scan with a fresh one and counting what the
// cache had to read.

#include "catalogue/ProjectCache.h"

#include "SolidJpeg.h"

#include "TestMain.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <functional>

namespace {

struct Home {
    QTemporaryDir dir;
    QString nights = dir.filePath(QStringLiteral("Orvane/Projects"));
    QString episodes = dir.filePath(QStringLiteral("Lunavo/Projects"));
    QString drive = dir.filePath(QStringLiteral("Volumes/Gig"));

    Home()
    {
        QDir().mkpath(nights);
        QDir().mkpath(episodes);
        QDir().mkpath(drive);
        for (int i = 0; i < 4; ++i)
            night(i, "Night " + QByteArray::number(i));
        episode(QStringLiteral("home.lunavo"), "home", dir.filePath(QStringLiteral("show")).toUtf8());
        episode(QStringLiteral("gig.lunavo"), "gig", drive.toUtf8());
        write(episodes + QStringLiteral("/gig.jpg"), thumbnailJpeg(Qt::blue));
        QDir().mkpath(dir.filePath(QStringLiteral("show")));
        age();
    }

    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    static QByteArray nightText(int i, const QByteArray& name)
    {
        return R"({"id":"n)" + QByteArray::number(i) + R"(","name":")" + name + R"(","modified":)"
            + QByteArray::number(1700000000000LL + i * 1000) + R"(,"thumb":")" + thumbnailJpeg(Qt::red).toBase64() + "\"}";
    }

    QString nightPath(int i) const { return nights + QStringLiteral("/n%1.meta.json").arg(i); }
    void night(int i, const QByteArray& name) { write(nightPath(i), nightText(i, name)); }

    void episode(const QString& file, const QByteArray& id, const QByteArray& folder)
    {
        write(episodes + QLatin1Char('/') + file, R"({"id":")" + id + R"(","name":")" + id + R"(","folder":")" + folder
                                                      + R"(","modified":"2025-03-01T18:30:00Z"})");
    }

    // Puts every file's and folder's modification time an hour back, as a
    // user's files are: a file of the last seconds is never trusted.
    void age() const { setTimes(dir.path(), -3600, true); }

    static void setTimes(const QString& path, int secondsFromNow, bool below = false)
    {
        timespec when{};
        clock_gettime(CLOCK_REALTIME, &when);
        when.tv_sec += secondsFromNow;
        const timespec times[2] = {when, when};
        QVERIFY(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
        if (!below)
            return;
        for (const QFileInfo& entry : QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            setTimes(entry.filePath(), secondsFromNow, entry.isDir());
    }

    static timespec modified(const QString& path)
    {
        struct stat info {};
        stat(QFile::encodeName(path).constData(), &info);
        return info.st_mtim;
    }

    static void setModified(const QString& path, timespec time)
    {
        const timespec times[2] = {time, time};
        QVERIFY(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
    }
};

using Change = std::function<void(Home&)>;

} // namespace

Q_DECLARE_METATYPE(Change)

class TestProjectCache : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cachedEqualsFull_data();
    void cachedEqualsFull();
    void stoppedScanKeepsWhatItRead();
};

void TestProjectCache::cachedEqualsFull_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<int>("listings"); // folders the cached scan lists again
    QTest::addColumn<int>("reads");    // files it reads again
    QTest::addColumn<int>("looks");    // files whose stamps it looks at
    QTest::addColumn<int>("lookedAfter"); // and at a reload once all is settled

    QTest::newRow("nothing") << Change([](Home&) {}) << 0 << 0 << 1 << 1;
    QTest::newRow("edit") << Change([](Home& home) {
        home.night(1, "Renamed night");
    }) << 0 << 1 << 2 << 1;
    QTest::newRow("edit keeping size and time") << Change([](Home& home) {
        // Only the change time tells: the writer put the old modification time back.
        const timespec before = Home::modified(home.nightPath(1));
        home.night(1, "Night X");
        Home::setModified(home.nightPath(1), before);
    }) << 0 << 1 << 2 << 1;
    QTest::newRow("touch without change") << Change([](Home& home) {
        Home::setTimes(home.nightPath(2), 0);
    }) << 0 << 1 << 2 << 1;
    QTest::newRow("replace by rename, same size and time") << Change([](Home& home) {
        const timespec before = Home::modified(home.nightPath(0));
        const QString temporary = home.nights + QStringLiteral("/n0.tmp");
        Home::write(temporary, Home::nightText(0, "Night Z"));
        Home::setModified(temporary, before);
        QVERIFY(QFile::remove(home.nightPath(0)));
        QVERIFY(QFile::rename(temporary, home.nightPath(0)));
    }) << 1 << 1 << 2 << 1;
    QTest::newRow("delete") << Change([](Home& home) {
        QVERIFY(QFile::remove(home.nightPath(3)));
    }) << 1 << 0 << 1 << 1;
    QTest::newRow("add") << Change([](Home& home) {
        home.night(7, "Night 7");
    }) << 1 << 1 << 2 << 1;
    QTest::newRow("grown since the read, time kept") << Change([](Home& home) {
        // The scan before read a file that was still being written (it was
        // left out); the rest arrived in the tick of the same time.
        const timespec before = Home::modified(home.nightPath(2));
        QFile file(home.nightPath(2));
        QVERIFY(file.open(QIODevice::Append));
        file.write("    ");
        file.close();
        Home::setModified(home.nightPath(2), before);
    }) << 0 << 1 << 2 << 1;
    QTest::newRow("drive goes") << Change([](Home& home) {
        QVERIFY(QDir(home.drive).removeRecursively());
    }) << 0 << 0 << 1 << 1;
    QTest::newRow("episode picture replaced") << Change([](Home& home) {
        Home::write(home.episodes + QStringLiteral("/gig.jpg"), thumbnailJpeg(Qt::yellow) + "   ");
        Home::setTimes(home.episodes + QStringLiteral("/gig.jpg"), -3600);
    }) << 0 << 1 << 2 << 1;
    QTest::newRow("episode picture added") << Change([](Home& home) {
        Home::write(home.episodes + QStringLiteral("/home.jpg"), thumbnailJpeg(Qt::green));
    }) << 1 << 1 << 1 << 0;
    QTest::newRow("episode picture broken") << Change([](Home& home) {
        Home::write(home.episodes + QStringLiteral("/gig.jpg"), thumbnailJpeg(Qt::blue).left(120));
    }) << 0 << 1 << 2 << 1;
    QTest::newRow("episode picture removed") << Change([](Home& home) {
        QVERIFY(QFile::remove(home.episodes + QStringLiteral("/gig.jpg")));
    }) << 1 << 0 << 2 << 2;
    QTest::newRow("the drives' folder goes") << Change([](Home& home) {
        QVERIFY(QDir(home.dir.filePath(QStringLiteral("Volumes"))).removeRecursively());
    }) << 0 << 0 << 1 << 1;
    QTest::newRow("the folder above replaced") << Change([](Home& home) {
        // The folder watched moves away with the one above it, which tells it
        // nothing; another takes its name, with copies of its files and one changed.
        const QString above = home.dir.filePath(QStringLiteral("Orvane"));
        const QString old = home.dir.filePath(QStringLiteral("Orvane old/Projects"));
        QVERIFY(QDir().rename(above, home.dir.filePath(QStringLiteral("Orvane old"))));
        QDir().mkpath(home.nights);
        for (const QString& name : QDir(old).entryList(QDir::Files)) {
            QVERIFY(QFile::copy(old + QLatin1Char('/') + name, home.nights + QLatin1Char('/') + name));
            Home::setModified(home.nights + QLatin1Char('/') + name, Home::modified(old + QLatin1Char('/') + name));
        }
        Home::write(home.nightPath(2), Home::nightText(2, "Night Y"));
    }) << 1 << 4 << 5 << 1;
    QTest::newRow("projects folder gone") << Change([](Home& home) {
        QVERIFY(QDir(home.nights).removeRecursively());
    }) << 0 << 0 << 1 << 1;
}

void TestProjectCache::cachedEqualsFull()
{
    QFETCH(Change, change);
    QFETCH(int, listings);
    QFETCH(int, reads);
    QFETCH(int, looks);
    QFETCH(int, lookedAfter);

    Home home;
    ProjectCache cache;
    const QList<Project> firstNights = cache.nights(home.nights);
    const QList<Project> firstEpisodes = cache.episodes(home.episodes);
    QCOMPARE(firstNights.size(), 4);
    QCOMPARE(firstEpisodes.size(), 2);
    const ProjectCache::Work before = cache.work();

    change(home);
    const QList<Project> nights = cache.nights(home.nights);
    const QList<Project> episodes = cache.episodes(home.episodes);

    QCOMPARE(nights, ProjectCache().nights(home.nights));
    QCOMPARE(episodes, ProjectCache().episodes(home.episodes));
    QCOMPARE(cache.work().listings - before.listings, listings);
    QCOMPARE(cache.work().reads - before.reads, reads);
    QCOMPARE(cache.work().looks - before.looks, looks);

    // Once the change is old enough to trust, nothing is read again.
    home.age();
    cache.nights(home.nights);
    cache.episodes(home.episodes);
    const ProjectCache::Work settled = cache.work();
    QCOMPARE(cache.nights(home.nights), nights);
    QCOMPARE(cache.episodes(home.episodes), episodes);
    QCOMPARE(cache.work().listings, settled.listings);
    QCOMPARE(cache.work().reads, settled.reads);
    // Where the file system reports changes, only the episode without a
    // picture is looked for again (it may have one now).
    QCOMPARE(cache.work().looks - settled.looks, lookedAfter);
}

void TestProjectCache::stoppedScanKeepsWhatItRead()
{
    Home home;
    ProjectCache cache;
    const std::atomic<bool> stop = true;
    QVERIFY(cache.nights(home.nights, &stop).isEmpty());
    QCOMPARE(cache.work().reads, 0);

    // A stopped scan forgets nothing it knew, nor what was reported changed:
    // what follows reads only the changed file.
    const QList<Project> full = cache.nights(home.nights);
    QCOMPARE(full.size(), 4);
    const int reads = cache.work().reads;
    home.night(0, "Changed");
    cache.nights(home.nights, &stop);
    QCOMPARE(cache.work().reads, reads);
    QCOMPARE(cache.nights(home.nights), ProjectCache().nights(home.nights));
    QCOMPARE(cache.work().reads - reads, 1);
}

VF_TEST_GUILESS_MAIN(TestProjectCache)
#include "TestProjectCache.moc"
