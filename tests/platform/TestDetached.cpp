#include "platform/Detached.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestDetached : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void holdsNoneOfOurChannels();
};

// A relaunched copy that inherited the pipe a parent read from died (SIGPIPE)
// at its first line of output once this process had ended.
void TestDetached::holdsNoneOfOurChannels()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString report = dir.filePath(u"report"_s);
    const QString done = dir.filePath(u"done"_s);
    // What the started shell's own input, output and error are, and where it runs.
    const QString script = u"channels=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2); "
                           "printf '%s\\n%s\\n' \"$channels\" \"$(pwd)\" > \"$0\"; : > \"$1\""_s;
    QVERIFY(Detached::start(u"/bin/sh"_s, {u"-c"_s, script, report, done}, dir.path()));

    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(done), 10000);
    QFile file(report);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).trimmed().split(u'\n');
    QCOMPARE(lines, (QStringList{u"/dev/null"_s, u"/dev/null"_s, u"/dev/null"_s, dir.path()}));
}

QTEST_GUILESS_MAIN(TestDetached)
#include "TestDetached.moc"
