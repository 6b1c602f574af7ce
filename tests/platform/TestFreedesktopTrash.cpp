/*
 * Exercises moving an item into the desktop Trash, listing the Trash and forgetting a record,
 * against a real file system under a temporary folder. A TrashWorld at the top of a test body
 * redirects XDG_DATA_HOME and the working folder, so it must be built before the first
 * FreedesktopTrash call and outlive the last. The tests then look at both halves of a trashed
 * item: the payload in Trash/files and its .trashinfo record in Trash/info. The data functions
 * supply rows, and Qt Test runs the matching test once per row, each time with a new TrashWorld.
 */
#include "platform/linux/FreedesktopTrash.h"

#include "TestFiles.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using TestFiles::write;

// Sets or clears the immutable flag: even root can't move an entry out of an
// immutable folder. False where the file system has no such flag.
bool setImmutable(const QString& folder, bool on)
{
    // O_DIRECTORY makes the open fail for a path that isn't a folder, so the flag can't land on a
    // plain file by mistake.
    const int fd = open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    // The current flags are read first because the set call replaces the whole word: writing only
    // the immutable bit would drop the folder's other flags.
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
}

// Each test gets its own data folder and working folder, so the Trash is a
// temporary one and a trash into the working folder would show.
struct TrashWorld {
    // Declared first because data's initialiser already asks it for a path. It is also destroyed
    // last, after the destructor body has left the working folder inside it.
    QTemporaryDir dir;
    QString data = dir.filePath(QStringLiteral("data"));
    // The two previous values are captured by member initialisers, which run before the
    // constructor body changes the process-wide state they describe.
    QString previousFolder = QDir::currentPath();
    QByteArray previousData = qgetenv("XDG_DATA_HOME");

    TrashWorld()
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
        // The working folder has to exist or setCurrent would fail and leave the test in the old
        // one. The data folder is deliberately not made: some rows need it absent.
        QDir().mkpath(dir.filePath(QStringLiteral("cwd")));
        QDir::setCurrent(dir.filePath(QStringLiteral("cwd")));
    }
    ~TrashWorld()
    {
        // Leaves the temporary folder before dir removes it, so later tests don't run in a working
        // folder that no longer exists.
        QDir::setCurrent(previousFolder);
        qputenv("XDG_DATA_HOME", previousData);
    }
    // Where the payload lands when its name is still free in the Trash. A second item of the same
    // name gets another name, so this path keeps meaning the first.
    QString trashed(const QString& name) const { return data + QStringLiteral("/Trash/files/") + name; }
    QString info(const QString& name) const { return data + QStringLiteral("/Trash/info/") + name + QStringLiteral(".trashinfo"); }
};

} // namespace

class TestFreedesktopTrash : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with the one of the same name plus _data by name alone; renaming one
    // without the other leaves QFETCH with no row to read.
    void movesIntoTheTrash_data();
    void movesIntoTheTrash();
    void failureLeavesTheItem_data();
    void failureLeavesTheItem();
    void recordsTheGivenPlace_data();
    void recordsTheGivenPlace();
    void forgetsOnlyWhatWasTakenOut();
};

void TestFreedesktopTrash::movesIntoTheTrash_data()
{
    QTest::addColumn<bool>("dataFolderExists");
    QTest::addColumn<bool>("isBundle");
    QTest::newRow("bundle, Trash already there") << true << true;
    QTest::newRow("bundle, no data folder yet") << false << true;
    QTest::newRow("file, no data folder yet") << false << false;
}

void TestFreedesktopTrash::movesIntoTheTrash()
{
    QFETCH(bool, dataFolderExists);
    QFETCH(bool, isBundle);
    TrashWorld world;
    // Only Trash/files is made here, not Trash/info, so even the "already there" row needs the
    // record's folder created by the move.
    if (dataFolderExists)
        QVERIFY(QDir().mkpath(world.data + QStringLiteral("/Trash/files")));
    const QString name = isBundle ? QStringLiteral("Orvane.app") : QStringLiteral("notes.txt");
    const QString item = world.dir.filePath(QStringLiteral("Applications/") + name);
    // A bundle is a folder, made by writing one file inside it; a plain item is the file itself.
    // Both kinds then go through the same checks.
    write(isBundle ? item + QStringLiteral("/Contents/Info.plist") : item, "old");

    const Result<void> result = FreedesktopTrash().moveToTrash(item);
    QVERIFY2(result.ok(), qPrintable(result.ok() ? QString() : result.error().description));
    QVERIFY(!QFileInfo::exists(item));
    QVERIFY(QFileInfo::exists(world.trashed(name)));
    QFile info(world.info(name));
    QVERIFY(info.open(QIODevice::ReadOnly));
    const QByteArray text = info.readAll();
    QVERIFY(text.startsWith("[Trash Info]\n"));
    // The slash is excluded from the encoding, so the record keeps a readable absolute path with
    // only its other special characters escaped.
    QVERIFY(text.contains("Path=" + QUrl::toPercentEncoding(item, "/")));
    // A Trash path that had come out relative would have created its folders here, in the working
    // folder.
    QVERIFY(QDir(world.dir.filePath(QStringLiteral("cwd"))).isEmpty());

    // A second item of the same name keeps the first.
    write(isBundle ? item + QStringLiteral("/Contents/Info.plist") : item, "older");
    QVERIFY(FreedesktopTrash().moveToTrash(item).ok());
    // Counts rather than names the entries, since the test leaves open how the second one is
    // renamed. Without NoDotAndDotDot the folder's own two entries would be counted too.
    QCOMPARE(QDir(world.data + QStringLiteral("/Trash/files")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
}

void TestFreedesktopTrash::failureLeavesTheItem_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("item missing") << QStringLiteral("missing");
    // The data folder, Trash included, inside the item: it can't move into itself.
    QTest::newRow("Trash inside the item") << QStringLiteral("contains trash");
    QTest::newRow("folder that can't change") << QStringLiteral("locked");
}

void TestFreedesktopTrash::failureLeavesTheItem()
{
    QFETCH(QString, situation);
    TrashWorld world;
    QString item = world.dir.filePath(QStringLiteral("Applications/Orvane.app"));
    if (situation == QStringLiteral("contains trash")) {
        // The item becomes the temporary folder itself, so the move's destination, data/Trash,
        // lies within its source. The keep file makes the data folder exist and is looked for
        // afterwards.
        item = world.dir.path();
        write(world.data + QStringLiteral("/keep"), "x");
    } else if (situation != QStringLiteral("missing")) {
        write(item + QStringLiteral("/Contents/Info.plist"), "old");
    }
    // Taking an entry out of a folder needs write access to that folder, not to the entry, so it
    // is the parent that gets locked.
    const QString folder = QFileInfo(item).path();
    bool locked = false;
    if (situation == QStringLiteral("locked")) {
        // Root passes permission checks, so removing the write bit only works for other users. As
        // root the immutable flag stands in for it, and QSKIP leaves the test where the flag can't
        // be set.
        if (geteuid() != 0)
            locked = QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        else if (!setImmutable(folder, true))
            QSKIP("no way to lock a folder against root on this file system");
        else
            locked = true;
    }

    const Result<void> result = FreedesktopTrash().moveToTrash(item);
    // Unlocks before the first check: a failing QVERIFY returns at once, and a folder still locked
    // would keep the temporary folder from being removed.
    if (locked) {
        if (geteuid() != 0)
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        else
            setImmutable(folder, false);
    }
    QVERIFY(!result.ok());
    // The message has to name the item, so that a person can tell which one stayed where it was.
    QVERIFY2(result.error().description.contains(QFileInfo(item).fileName()), qPrintable(result.error().description));
    if (situation == QStringLiteral("missing"))
        return;
    // Checks a file deep in the item, not just its folder, so a half-done move would show. For
    // "contains trash" the item is the world's root, which puts the file at data/keep.
    QVERIFY(QFileInfo::exists(item + (situation == QStringLiteral("locked") ? QStringLiteral("/Contents/Info.plist")
                                                                           : QStringLiteral("/data/keep"))));
    // Also holds when no Trash folder was made, since a folder that doesn't exist lists no
    // entries.
    QVERIFY(QDir(world.data + QStringLiteral("/Trash/files")).isEmpty());
}

void TestFreedesktopTrash::recordsTheGivenPlace_data()
{
    QTest::addColumn<QString>("holder"); // the private folder the item is trashed from
    QTest::addColumn<QString>("place");  // the place its record is to name
    QTest::newRow("from a swap's staging folder")
        << QStringLiteral("Applications/.Orvane.app.0123456789abcdef") << QStringLiteral("Applications/Orvane.app");
    // The space and the percent sign must both be escaped: "My Apps/Orvane 100%.app" is recorded
    // as "My%20Apps/Orvane%20100%25.app". An unescaped percent sign would be misread when the path
    // is decoded.
    QTest::newRow("a place that needs escaping")
        << QStringLiteral("My Apps/.Orvane.app.new.old") << QStringLiteral("My Apps/Orvane 100%.app");
}

// The record names the app's own place, not the folder it was trashed from,
// and what the Trash lists reads it back; the desktop's restore goes by it.
void TestFreedesktopTrash::recordsTheGivenPlace()
{
    QFETCH(QString, holder);
    QFETCH(QString, place);
    TrashWorld world;
    const QString item = world.dir.filePath(holder + QStringLiteral("/Orvane.app"));
    const QString own = world.dir.filePath(place);
    write(item + QStringLiteral("/Contents/Info.plist"), "old");

    const FreedesktopTrash trash;
    const Result<void> result = trash.moveToTrash(item, own);
    QVERIFY2(result.ok(), qPrintable(result.ok() ? QString() : result.error().description));
    QVERIFY(!QFileInfo::exists(item));
    // The entry is named after the item that was moved, Orvane.app, even in the row whose recorded
    // place ends in "Orvane 100%.app".
    QFile info(world.info(QStringLiteral("Orvane.app")));
    QVERIFY(info.open(QIODevice::ReadOnly));
    const QByteArray text = info.readAll();
    QVERIFY2(text.contains("\nPath=" + QUrl::toPercentEncoding(own, "/") + "\n"), text.constData());
    QVERIFY2(!text.contains(QFile::encodeName(QFileInfo(holder).fileName())), text.constData());
    QVERIFY(text.contains("\nDeletionDate="));
    // Hidden files are listed too, so a temporary dot file left over from writing the record would
    // make the count 2.
    QCOMPARE(QDir(world.data + QStringLiteral("/Trash/info")).entryList(QDir::Files | QDir::Hidden).size(), 1);

    const QList<TrashedItem> items = trash.items();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first().path, world.trashed(QStringLiteral("Orvane.app")));
    // Compares with the plain path, so the escaping done on writing must be undone on reading.
    QCOMPARE(items.first().place, own);
    QVERIFY(items.first().deleted.isValid());
}

void TestFreedesktopTrash::forgetsOnlyWhatWasTakenOut()
{
    TrashWorld world;
    const QString item = world.dir.filePath(QStringLiteral("Applications/Orvane.app"));
    write(item + QStringLiteral("/Contents/Info.plist"), "old");
    const FreedesktopTrash trash;
    QVERIFY(trash.moveToTrash(item).ok());
    const QString trashed = world.trashed(QStringLiteral("Orvane.app"));

    // Still in the Trash: its record stays.
    trash.forget(trashed);
    QVERIFY(QFileInfo::exists(world.info(QStringLiteral("Orvane.app"))));
    QCOMPARE(trash.items().size(), 1);

    // Stands in for a restore done by another program: the payload goes back to its place while
    // the record stays behind.
    QVERIFY(QDir().rename(trashed, item));
    QCOMPARE(trash.items().size(), 0); // a record without its item is no item
    trash.forget(trashed);
    QVERIFY(!QFileInfo::exists(world.info(QStringLiteral("Orvane.app"))));
    // Forgetting removes the record alone; the item that was put back must not be touched.
    QVERIFY(QFileInfo::exists(item + QStringLiteral("/Contents/Info.plist")));
}

// The class is declared in a .cpp file, so the moc output for its Q_OBJECT must be included below,
// after the declaration.
VF_TEST_GUILESS_MAIN(TestFreedesktopTrash)
#include "TestFreedesktopTrash.moc"
