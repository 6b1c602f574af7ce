/*
 * Logs through Qt's categories while a RunLog is alive, then reads back the files it left. Each
 * test ends the log's scope before it looks at the final contents, and works in a subfolder of its
 * own below one shared temporary folder, so the tests don't disturb each other.
 */
#include "app/RunLog.h"

#include "TestMain.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(ours, "varnfenn.test")
Q_LOGGING_CATEGORY(theirs, "qt.test")

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Only the permission bits are kept, without the file type. A path that can't be examined gives 0,
// which matches none of the expected modes.
mode_t mode(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// A line of the log is about 60 bytes with its time, process and category.
void say(int count, const char* word)
{
    for (int i = 0; i < count; ++i)
        qCInfo(ours) << word << i;
}

} // namespace

class TestRunLog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void keepsOnlyOurLinesPrivately();
    void staysWithinItsBound();
    void followsAnotherRunThatMovedItAside();

private:
    QTemporaryDir m_dir;
};

void TestRunLog::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Of several matching rules the last one wins, so this switches qt.test on. Its messages then
    // get past Qt's filter, and their absence from the file is the log's own doing.
    QLoggingCategory::setFilterRules(RunLog::rules() + u"\nqt.test.info=true"_s);
}

void TestRunLog::keepsOnlyOurLinesPrivately()
{
    const QString file = m_dir.filePath(u"private/state/varnfenn.log"_s);
    {
        const RunLog log({file});
        QVERIFY(log.written().isEmpty());
        qCInfo(theirs) << "not for the log";
        // The file isn't created until there is a line of ours to write.
        QVERIFY(!QFileInfo::exists(file));
        qCWarning(ours) << "the platform said no";
        QCOMPARE(log.written(), file);
    }
    const QByteArray text = contents(file);
    QVERIFY2(text.contains("warning varnfenn.test: the platform said no\n"), text.constData());
    QVERIFY(!text.contains("not for the log"));
    QCOMPARE(mode(file), mode_t(0600));
    QCOMPARE(mode(QFileInfo(file).path()), mode_t(0700));
}

void TestRunLog::staysWithinItsBound()
{
    const QString file = m_dir.filePath(u"bound/varnfenn.log"_s);
    {
        const RunLog log({file, false, nullptr, 1000});
        // About 12,000 bytes go into files of at most 1000, so the file is moved aside many times
        // and only the newest lines survive.
        say(200, "step");
    }
    const QByteArray now = contents(file);
    const QByteArray kept = contents(file + u".1"_s);
    QVERIFY2(now.size() <= 1000 && kept.size() <= 1000, QByteArray::number(now.size()) + " " + QByteArray::number(kept.size()));
    // A file is moved aside only when the next line no longer fits, so with lines of about 60
    // bytes it is nearly full by then.
    QVERIFY(kept.size() > 900);
    QVERIFY2(now.endsWith("step 199\n"), now.constData());
    // "step 1" also matches numbers such as 183, which is what the kept file holds by now.
    QVERIFY(kept.contains("step 1") && !kept.contains("step 199"));
}

// Two runs share the file: the other one moved it aside while this one still
// wrote to it; this one must not move the other's new file over the kept one.
void TestRunLog::followsAnotherRunThatMovedItAside()
{
    const QString file = m_dir.filePath(u"shared/varnfenn.log"_s);
    {
        const RunLog log({file, false, nullptr, 1000});
        say(1, "before");
        QVERIFY(QFile::rename(file, file + u".1"_s));
        QFile other(file);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("the other run's line\n");
        other.close();
        // Thirty lines are about 1800 bytes, more than the bound, so the log has to deal with a
        // full file here. Simply moving the path aside again would replace the kept file and lose
        // "before 0".
        say(30, "after");
    }
    QVERIFY2(contents(file + u".1"_s).contains("before 0"), contents(file + u".1"_s).constData());
    QVERIFY(contents(file).startsWith("the other run's line\n"));
    QVERIFY(contents(file).contains("after 29"));
}

VF_TEST_GUILESS_MAIN(TestRunLog)
#include "TestRunLog.moc"
