// The owner-only atomic write: mode, replacement, symlinks, and what is left
// behind when a step fails.

#include "alerts/WriteOwnerOnly.h"

#include "TestFiles.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using TestFiles::put;
using TestFiles::contents;

// System adds entries such as broken symlinks and pipes, which QDir would otherwise leave out.
// Sorting by name lets two listings be compared directly.
QStringList everything(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Gives 0 when the entry cannot be read, which never equals the 0600 the tests expect. lstat()
// keeps a symlink from passing with the mode of its target.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

bool isSymlink(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Restores what a row changed in the process, whatever the row's outcome.
struct Restore {
    mode_t mask;
    rlimit size {};
    // QVERIFY and QCOMPARE return from the test function when they fail, so the restoring sits in
    // a destructor, which runs on that way out too.
    ~Restore()
    {
        ::umask(mask);
        ::setrlimit(RLIMIT_FSIZE, &size);
        std::signal(SIGXFSZ, SIG_DFL);
    }
};

Restore saved()
{
    // The umask can be read only by setting it, so 022 goes in for a moment and the old value is
    // put back on the next line.
    Restore r{::umask(022)};
    ::umask(r.mask);
    ::getrlimit(RLIMIT_FSIZE, &r.size);
    // If returning makes a copy, the extra destructor merely sets the values that are in force
    // anyway.
    return r;
}

enum class Failure { ParentIsFile, ReadOnlyFolder, WriteFails, RenameFails };

} // namespace

// Lets Qt Test carry the enum in a data column, which addColumn and QFETCH need.
Q_DECLARE_METATYPE(Failure)

class TestWriteOwnerOnly : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ownerOnlyWhateverTheUmask_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<bool>("existing");
        QTest::newRow("umask 000, new file") << 0000 << false;
        QTest::newRow("umask 022, new file") << 0022 << false;
        QTest::newRow("umask 077, new file") << 0077 << false;
        // Creating a file with mode 0600 under this mask gives 0600 & ~0277 = 0400. The expected
        // 0600 therefore can't come from the creation mode alone.
        QTest::newRow("umask 277 would leave it unwritable") << 0277 << false;
        QTest::newRow("umask 022, replacing a 0644 file") << 0022 << true;
    }

    void ownerOnlyWhateverTheUmask()
    {
        QFETCH(int, mask);
        QFETCH(bool, existing);
        // Must be taken before the umask changes below, or the changed mask would be the one
        // restored.
        const Restore restore = saved();
        QTemporaryDir dir;
        const QString path = dir.filePath(u"notify.json"_s);
        if (existing) {
            // If the file were overwritten in place without being cut, the tail of this longer
            // text would remain after the new bytes.
            QVERIFY(put(path, "old contents, longer than the new ones"));
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        }
        ::umask(static_cast<mode_t>(mask));

        QVERIFY(writeOwnerOnly("{\"token\":\"x\"}", path).ok());

        QCOMPARE(contents(path), QByteArray("{\"token\":\"x\"}"));
        QCOMPARE(modeOf(path), mode_t(0600));
        QCOMPARE(everything(dir.path()), QStringList{u"notify.json"_s});
    }

    void symlinkIsReplacedNotFollowed_data()
    {
        // The dangling link points into a folder that exists, so a write that followed it would
        // create the victim file. The test checks that it is still missing.
        QTest::addColumn<bool>("dangling");
        QTest::newRow("link to a file elsewhere") << false;
        QTest::newRow("link to nothing") << true;
    }

    void symlinkIsReplacedNotFollowed()
    {
        QFETCH(bool, dangling);
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.filePath(u"victim"_s);
        if (!dangling)
            QVERIFY(put(victim, "must stay"));
        const QString path = dir.filePath(u"notify.json"_s);
        QVERIFY(QFile::link(victim, path));

        QVERIFY(writeOwnerOnly("new", path).ok());

        QVERIFY(!isSymlink(path));
        QCOMPARE(contents(path), QByteArray("new"));
        QCOMPARE(modeOf(path), mode_t(0600));
        if (dangling)
            QVERIFY(!QFileInfo::exists(victim));
        else
            QCOMPARE(contents(victim), QByteArray("must stay"));
    }

    void failureLeavesNothingBehind_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<int>("expected");
        // The expected values are errno codes. Each setup makes a different step fail, and the
        // code shows which step it was.
        QTest::newRow("parent is a file: open fails") << Failure::ParentIsFile << ENOTDIR;
        QTest::newRow("read-only folder: open fails") << Failure::ReadOnlyFolder << EACCES;
        QTest::newRow("file size limit: write fails") << Failure::WriteFails << EFBIG;
        QTest::newRow("a folder in the way: rename fails") << Failure::RenameFails << EISDIR;
    }

    void failureLeavesNothingBehind()
    {
        QFETCH(Failure, failure);
        QFETCH(int, expected);
        const Restore restore = saved();
        QTemporaryDir dir;
        QString folder = dir.path();
        QString path = dir.filePath(u"notify.json"_s);
        const QByteArray old = "the old file";
        // 64 KiB is far beyond the 1,024-byte limit set in the WriteFails case.
        const QByteArray bytes(64 * 1024, 'x');

        switch (failure) {
        case Failure::ParentIsFile:
            QVERIFY(put(dir.filePath(u"plain"_s), "a file"));
            path = dir.filePath(u"plain/notify.json"_s);
            break;
        case Failure::ReadOnlyFolder:
            QVERIFY(put(path, old));
            // 0500 still allows listing and entering the folder, but no new entry can be created
            // in it.
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0500) == 0);
            // Permission bits do not hold root back, so the write would succeed. The mode goes
            // back to 0700 before QSKIP, which leaves the function at once.
            if (::access(QFile::encodeName(folder).constData(), W_OK) == 0) {
                ::chmod(QFile::encodeName(folder).constData(), 0700);
                QSKIP("this user may write into a read-only folder (root); the other rows cover the failures");
            }
            break;
        case Failure::WriteFails:
            QVERIFY(put(path, old));
            {
                // Writes past the limit fail with EFBIG instead of killing the process.
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit small = restore.size;
                // Only the soft limit is lowered. A process may raise that again up to its hard
                // limit without privileges, and the restoring depends on this.
                small.rlim_cur = 1024;
                QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
            }
            break;
        case Failure::RenameFails:
            // The target itself becomes a folder, so a temporary file can be written beside it,
            // but renaming a file over a folder fails with EISDIR.
            QVERIFY(QDir().mkpath(path));
            QVERIFY(put(path + u"/inside"_s, old));
            break;
        }
        // Taken after the setup, so any difference later comes from the write itself.
        const QStringList before = everything(folder);

        // Folder mode and size limit are put back before the first check. A failing check returns
        // at once, and Restore does not know about the folder, which QTemporaryDir must be able to
        // empty.
        const Result<void> written = writeOwnerOnly(bytes, path);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        // Holds the limit saved at the start, whatever it was, not necessarily an unlimited one.
        const rlimit unlimited = restore.size;
        ::setrlimit(RLIMIT_FSIZE, &unlimited);

        QVERIFY(!written);
        QCOMPARE(written.error().description, QString::fromLocal8Bit(std::strerror(expected)));
        QCOMPARE(everything(folder), before);
        // A write that stops partway must not have touched the old file, not even with the first
        // 1,024 bytes that the limit allows.
        if (failure == Failure::WriteFails)
            QCOMPARE(contents(path), old);
    }
};

VF_TEST_GUILESS_MAIN(TestWriteOwnerOnly)
#include "TestWriteOwnerOnly.moc"
