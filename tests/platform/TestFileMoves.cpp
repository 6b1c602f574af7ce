/*
 * Tries moving, exchanging, removing and copying on real files in temporary folders. A test builds
 * a small tree, makes the FileMoves call and then looks at both sides on disk: what arrived, and
 * what a failure must have left as it was. Where the machine lacks what a case needs, such as a
 * second file system, the case is skipped. The copy tests share makeBundle, whose locked folder
 * they open again at the end so that the temporary folder can be deleted.
 */
#include "platform/FileMoves.h"

#include "TestFiles.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestFiles::write;
using TestFiles::read;

// The folder's entries in the order its listing gives them, which is the
// order the copy walks them in.
QStringList listing(const QString& folder)
{
    QStringList names;
    // QDir would sort the names by default, which hides the very order wanted here. A folder that
    // can't be opened gives an empty list.
    if (DIR* dir = opendir(QFile::encodeName(folder).constData())) {
        while (const dirent* entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.append(QFile::decodeName(entry->d_name));
        }
        closedir(dir);
    }
    return names;
}

// A new folder holding a file and, listed after it, a fifo: a copy meets the
// fifo only once it has copied something, whatever order the file system
// lists in (creation order, newest first, or by a hash of the name).
bool fifoAfterAFile(const QString& folder)
{
    const QString file = folder + QStringLiteral("/copied-first");
    // Where listings follow creation, attempt 0 succeeds: file first, then fifo. Where the newest
    // comes first, attempt 0 fails and attempt 1 succeeds, as it writes the file anew after its
    // fifo. Where a hash decides, each attempt has a new fifo name and so a new chance.
    for (int attempt = 0; attempt < 64; ++attempt) {
        const QString name = QStringLiteral("pipe-%1").arg(attempt);
        const QByteArray pipe = QFile::encodeName(folder + QLatin1Char('/') + name);
        // Alternately the file before the fifo and after it.
        if (attempt % 2 == 0) {
            // Removed first so that the file gets a new place in the folder; writing over it would
            // keep the old one. The write of attempt 0 also makes the folder itself, which mkfifo
            // needs.
            QFile::remove(file);
            write(file, "copied before the fifo");
        }
        if (mkfifo(pipe.constData(), 0600) != 0)
            return false;
        if (attempt % 2 == 1) {
            QFile::remove(file);
            write(file, "copied before the fifo");
        }
        const QStringList names = listing(folder);
        if (names.indexOf(QStringLiteral("copied-first")) < names.indexOf(name))
            return true;
        // This fifo is listed before the file, so it must go, or a copy would meet it first in a
        // later attempt too.
        unlink(pipe.constData());
    }
    return false;
}

QString osText(int error)
{
    // Takes the system's own text for the code, so the checks don't depend on the language the
    // messages come in.
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

class TestFileMoves : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void move_data();
    void move();
    void exchange();
    void exchangeFailsAndChangesNothing();
    void removeStaysInside();
    void isWritable();
    void removeDeepTree();
    void identityFollowsRenames();
    void createPrivate();
    void shortCopyFails();
    void copyAcrossKeepsTheBundle_data();
    void copyAcrossKeepsTheBundle();
    void copyAcrossFailureLeavesTheSource();
};

void TestFileMoves::move_data()
{
    QTest::addColumn<QString>("existing");   // what is at the destination first: "", "file" or "folder"
    QTest::addColumn<int>("error");          // 0: the move succeeds
    QTest::newRow("free destination") << QString() << 0;
    // The source is a folder, and a plain rename of a folder onto a file fails with ENOTDIR. The
    // move is expected to say EEXIST for whatever is in the way.
    QTest::newRow("file in the way") << QStringLiteral("file") << EEXIST;
    QTest::newRow("folder in the way") << QStringLiteral("folder") << EEXIST;
}

void TestFileMoves::move()
{
    QFETCH(QString, existing);
    QFETCH(int, error);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("Orvane.app"));
    const QString destination = dir.filePath(QStringLiteral("Applications/Orvane.app"));
    write(source + QStringLiteral("/Contents/Info.plist"), "new");
    if (existing == QStringLiteral("file"))
        write(destination, "old");
    else if (existing == QStringLiteral("folder"))
        write(destination + QStringLiteral("/Contents/Info.plist"), "old");
    // With a free destination nothing has made the parent folder yet; in the other rows this
    // changes nothing.
    QDir().mkpath(dir.filePath(QStringLiteral("Applications")));

    const Result<void> moved = FileMoves::move(source, destination);
    if (error == 0) {
        QVERIFY(moved.ok());
        QCOMPARE(read(destination + QStringLiteral("/Contents/Info.plist")), QByteArray("new"));
        QVERIFY(!QFileInfo::exists(source));
    } else {
        QVERIFY(!moved.ok());
        QVERIFY2(moved.error().description.contains(osText(error)), qPrintable(moved.error().description));
        // The message must also name what was being moved, not only the reason.
        QVERIFY(moved.error().description.contains(QStringLiteral("Orvane.app")));
        // Nothing changed on either side.
        QCOMPARE(read(source + QStringLiteral("/Contents/Info.plist")), QByteArray("new"));
        QVERIFY(QFileInfo::exists(destination));
    }
}

void TestFileMoves::exchange()
{
    QTemporaryDir dir;
    const QString staged = dir.filePath(QStringLiteral(".Orvane.app.new"));
    const QString target = dir.filePath(QStringLiteral("Orvane.app"));
    write(staged + QStringLiteral("/version"), "2");
    write(target + QStringLiteral("/version"), "1");

    const Result<void> swapped = FileMoves::exchange(staged, target);
    // Only EINVAL leads to a skip; another error goes on to the check below and fails it.
    if (!swapped.ok() && swapped.error().description.contains(osText(EINVAL)))
        QSKIP("this file system can't exchange; callers fall back to moves");
    QVERIFY2(swapped.ok(), qPrintable(swapped.error().description));
    QCOMPARE(read(target + QStringLiteral("/version")), QByteArray("2"));
    QCOMPARE(read(staged + QStringLiteral("/version")), QByteArray("1"));
}

void TestFileMoves::exchangeFailsAndChangesNothing()
{
    QTemporaryDir dir;
    const QString staged = dir.filePath(QStringLiteral(".Orvane.app.new"));
    write(staged + QStringLiteral("/version"), "2");
    const QString missing = dir.filePath(QStringLiteral("Orvane.app"));

    // An exchange needs both sides. Falling back to a plain move here would succeed and take the
    // staged folder away, which the checks below would notice.
    const Result<void> swapped = FileMoves::exchange(staged, missing);
    QVERIFY(!swapped.ok());
    QVERIFY2(swapped.error().description.contains(osText(ENOENT)), qPrintable(swapped.error().description));
    QCOMPARE(read(staged + QStringLiteral("/version")), QByteArray("2"));
    QVERIFY(!QFileInfo::exists(missing));
}

void TestFileMoves::removeStaysInside()
{
    QTemporaryDir dir;
    const QString keep = dir.filePath(QStringLiteral("keep"));
    write(keep + QStringLiteral("/precious"), "mine");
    const QString tree = dir.filePath(QStringLiteral("work"));
    write(tree + QStringLiteral("/x/Orvane.app/Contents/MacOS/run"), "#!/bin/sh\n");
    // Both links lead out of the tree. Following the first would empty "keep", and following the
    // second would reach the file in it.
    QVERIFY(QFile::link(keep, tree + QStringLiteral("/x/to-folder")));
    QVERIFY(QFile::link(keep + QStringLiteral("/precious"), tree + QStringLiteral("/x/to-file")));
    // A read-only folder, as an archive may carry, goes too.
    QVERIFY(QFile::setPermissions(tree + QStringLiteral("/x/Orvane.app/Contents"),
                                  QFile::ReadOwner | QFile::ExeOwner));

    FileMoves::remove(tree);
    QVERIFY(!QFileInfo::exists(tree));
    QCOMPARE(read(keep + QStringLiteral("/precious")), QByteArray("mine"));

    // A symlink given itself is removed, not what it names; a missing path is no error.
    QVERIFY(QFile::link(keep, dir.filePath(QStringLiteral("link"))));
    FileMoves::remove(dir.filePath(QStringLiteral("link")));
    QVERIFY(!QFileInfo(dir.filePath(QStringLiteral("link"))).isSymLink());
    QCOMPARE(read(keep + QStringLiteral("/precious")), QByteArray("mine"));
    // Nothing is left to check afterwards: the call only has to return.
    FileMoves::remove(dir.filePath(QStringLiteral("never-there")));
}

// A tree deeper than the descriptors the process may hold, with a file and
// a folder closed to its owner on the way: all of it goes.
void TestFileMoves::removeDeepTree()
{
    QTemporaryDir dir;
    const QString tree = dir.filePath(QStringLiteral("deep"));
    QVERIFY(QDir().mkdir(tree));
    int folder = open(QFile::encodeName(tree).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(folder >= 0);
    // Far above the 64 descriptors allowed below, so a removal that held one open for each level
    // would run out on the way down.
    constexpr int depth = 400;
    for (int level = 0; level < depth; ++level) {
        const int file = openat(folder, "f", O_WRONLY | O_CREAT, 0600);
        QVERIFY(file >= 0);
        close(file);
        QCOMPARE(mkdirat(folder, "d", level == depth / 2 ? 0 : 0700), 0);
        if (level == depth / 2)
            QCOMPARE(fchmodat(folder, "d", 0700, 0), 0);
        const int next = openat(folder, "d", O_RDONLY | O_DIRECTORY);
        if (level == depth / 2)
            QCOMPARE(fchmodat(folder, "d", 0, 0), 0);
        // The parent is closed as soon as the child is open, so building the tree never holds more
        // than two descriptors.
        close(folder);
        QVERIFY(next >= 0);
        folder = next;
    }
    close(folder);

    rlimit saved {};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    // Only the soft limit is lowered. It may be raised again up to the hard one, whereas an
    // unprivileged process could not undo a lower hard limit.
    low.rlim_cur = 64;
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &low), 0);
    FileMoves::remove(tree);
    // Put back before the check, because a failing QVERIFY2 returns at once and would leave the
    // following tests with 64 descriptors.
    setrlimit(RLIMIT_NOFILE, &saved);
    QVERIFY2(!QFileInfo::exists(tree), "part of the tree stayed");
}

void TestFileMoves::identityFollowsRenames()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a"));
    const QString b = dir.filePath(QStringLiteral("b"));
    write(a + QStringLiteral("/v"), "1");
    write(b + QStringLiteral("/v"), "2");
    const QString first = FileMoves::identity(a);
    QVERIFY(!first.isEmpty());
    QVERIFY(first != FileMoves::identity(b));
    QVERIFY(FileMoves::exchange(a, b).ok());
    // The identity belongs to the folder, not to its path: what "a" was called by before the
    // exchange is now found at "b". A path with nothing there gives an empty string.
    QCOMPARE(FileMoves::identity(b), first);
    QCOMPARE(FileMoves::identity(dir.filePath(QStringLiteral("none"))), QString());
}

void TestFileMoves::createPrivate()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("work"));
    QVERIFY(FileMoves::createPrivate(folder).ok());
    // lstat doesn't follow a symlink, so this is the mode of what was made at the path itself.
    struct stat info {};
    QCOMPARE(lstat(QFile::encodeName(folder).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
    // Never a folder that was there before, whoever made it.
    QVERIFY(!FileMoves::createPrivate(folder).ok());
    // A link to a folder counts as something already there, even though the folder it names is
    // private.
    QVERIFY(QFile::link(folder, dir.filePath(QStringLiteral("link"))));
    QVERIFY(!FileMoves::createPrivate(dir.filePath(QStringLiteral("link"))).ok());
}

// A file that reads shorter than its size (as sysfs files do, 4,096 bytes
// listed, a few read) is no complete copy.
void TestFileMoves::shortCopyFails()
{
    const QString shorter = QStringLiteral("/sys/devices/system/cpu/online");
    // With 4,096 bytes listed and a few read, the test goes on. Where the file is missing its size
    // is 0, which is never more than what was read, so the test is skipped.
    if (QFileInfo(shorter).size() <= read(shorter).size())
        QSKIP("no file here reads shorter than its size");
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy"));
    const Result<void> copied = FileMoves::copy(shorter, copy);
    QVERIFY(!copied.ok());
    // The part already written must not stay behind, where it would pass for a whole copy.
    QVERIFY(!QFileInfo::exists(copy));
}

void TestFileMoves::isWritable()
{
    QTemporaryDir dir;
    QVERIFY(FileMoves::isWritable(dir.path()));
    // The parent is writable and the folder could be made, but a path with nothing there still
    // counts as not writable.
    QVERIFY(!FileMoves::isWritable(dir.filePath(QStringLiteral("missing"))));
    const QString file = dir.filePath(QStringLiteral("file"));
    write(file, "x");
    // A plain file stands where a folder would have to be.
    QVERIFY(!FileMoves::isWritable(file + QStringLiteral("/sub")));
}


namespace {

// A bundle with what a real one has: an executable, a symlink, a read-only folder.
QString makeBundle(const QString& folder)
{
    const QString bundle = folder + QStringLiteral("/Orvane.app");
    write(bundle + QStringLiteral("/Contents/MacOS/orvane"), "#!/bin/sh\n");
    // Gives 0705, with nothing for the group. Such an unusual mode can hardly come about by
    // default, so a copy that doesn't carry modes over is noticed.
    QFile::setPermissions(bundle + QStringLiteral("/Contents/MacOS/orvane"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    write(bundle + QStringLiteral("/Contents/Resources/Locked/note.txt"), "kept");
    // The target is relative to Contents, so the link still leads into the bundle after it has
    // moved.
    QFile::link(QStringLiteral("MacOS/orvane"), bundle + QStringLiteral("/Contents/run"));
    // Comes last: once the folder is read-only, note.txt could no longer be created in it.
    QFile::setPermissions(bundle + QStringLiteral("/Contents/Resources/Locked"), QFile::ReadOwner | QFile::ExeOwner);
    return bundle;
}

mode_t modeOf(const QString& path)
{
    // Stays all zero if lstat fails, so a missing path gives mode 0 and fails the comparison. The
    // mask keeps the set-user-ID, set-group-ID and sticky bits as well.
    struct stat info {};
    lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

} // namespace

// Both through copyAcross directly and through move when the temporary
// folder lies on another file system than the destination (tmpfs /dev/shm).
void TestFileMoves::copyAcrossKeepsTheBundle_data()
{
    QTest::addColumn<QString>("sourceRoot");
    QTest::newRow("same file system") << QString();
    QTest::newRow("another file system") << QStringLiteral("/dev/shm");
}

void TestFileMoves::copyAcrossKeepsTheBundle()
{
    QFETCH(QString, sourceRoot);
    QTemporaryDir target;
    const bool crossing = !sourceRoot.isEmpty();
    if (crossing && !QFileInfo(sourceRoot).isWritable())
        QSKIP("no second, writable file system here");
    QTemporaryDir source(crossing ? sourceRoot + QStringLiteral("/varnfenn-test-XXXXXX") : QString());
    QVERIFY(source.isValid());
    // Two paths are on the same file system when their device numbers agree. A different path
    // alone proves nothing, as /dev/shm and the temporary folder may share one.
    struct stat from {}, to {};
    QVERIFY(::stat(QFile::encodeName(source.path()).constData(), &from) == 0);
    QVERIFY(::stat(QFile::encodeName(target.path()).constData(), &to) == 0);
    if (crossing && from.st_dev == to.st_dev)
        QSKIP("the second folder is on the same file system here");
    // Guards the other row too: without a crossing, both folders must really be on one device.
    QCOMPARE(from.st_dev != to.st_dev, crossing);
    const QString bundle = makeBundle(source.path());
    const QString destination = target.filePath(QStringLiteral("Orvane.app"));

    // A rename can't cross file systems, so in the crossing row move has to get there by copying.
    // The other row calls copyAcross itself, as move would simply rename there.
    const Result<void> result = crossing ? FileMoves::move(bundle, destination) : FileMoves::copyAcross(bundle, destination);

    QVERIFY2(result.ok(), qPrintable(result.ok() ? QString() : result.error().description));
    // The source goes once the copy is complete, its read-only folder included.
    QVERIFY(!QFileInfo::exists(bundle));
    QCOMPARE(modeOf(destination + QStringLiteral("/Contents/MacOS/orvane")), mode_t(0705));
    QCOMPARE(modeOf(destination + QStringLiteral("/Contents/Resources/Locked")), mode_t(0500));
    // symLinkTarget resolves a relative target against the link's own folder. "MacOS/orvane"
    // therefore comes out under the destination, while a link rewritten to the old bundle would
    // not.
    QCOMPARE(QFileInfo(destination + QStringLiteral("/Contents/run")).symLinkTarget(),
             destination + QStringLiteral("/Contents/MacOS/orvane"));
    QCOMPARE(read(destination + QStringLiteral("/Contents/Resources/Locked/note.txt")), QByteArray("kept"));
    // Deleting note.txt takes write permission on its folder, which QTemporaryDir needs when it
    // cleans up.
    QFile::setPermissions(destination + QStringLiteral("/Contents/Resources/Locked"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestFileMoves::copyAcrossFailureLeavesTheSource()
{
    QTemporaryDir dir;
    const QString bundle = makeBundle(dir.path());
    // A fifo can't be copied: the copy fails halfway and must clean up after itself.
    QVERIFY(fifoAfterAFile(bundle + QStringLiteral("/Contents/Halfway")));
    const QString destination = dir.filePath(QStringLiteral("Copy.app"));

    const Result<void> result = FileMoves::copyAcross(bundle, destination);

    QVERIFY(!result.ok());
    QVERIFY(!result.error().description.isEmpty());
    // The cleanup may also meet a copy of the read-only folder, depending on the order of the
    // walk, and has to get rid of that as well.
    QVERIFY(!QFileInfo::exists(destination));
    // The source may be removed only after a complete copy, so here it must still be whole.
    QCOMPARE(read(bundle + QStringLiteral("/Contents/Resources/Locked/note.txt")), QByteArray("kept"));
    QFile::setPermissions(bundle + QStringLiteral("/Contents/Resources/Locked"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

VF_TEST_GUILESS_MAIN(TestFileMoves)
#include "TestFileMoves.moc"
