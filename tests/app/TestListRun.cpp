#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString fixture = QStringLiteral(VF_FIXTURES_DIR "/list-home");

QByteArray jpeg(QColor color)
{
    QImage image(160, 90, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Copies the fixture home, putting the real home path and a real thumbnail in
// place of their placeholders.
bool makeHome(const QString& home)
{
    const QByteArray thumb = jpeg(QColor(0xB9EE79)).toBase64();
    QDirIterator it(fixture, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        QByteArray bytes = readAll(source);
        bytes.replace("@HOME@", home.toUtf8()).replace("@THUMB@", thumb);
        if (!writeAll(home + source.mid(fixture.size()), bytes))
            return false;
    }
    return writeAll(home + QStringLiteral("/.local/share/Lunavo/Projects/pilot.jpg"), jpeg(QColor(0x5B9BFF)));
}

} // namespace

class TestListRun : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void printsTheFixtureHome();
};

void TestListRun::printsTheFixtureHome()
{
    QTemporaryDir dir;
    const QString home = QDir(dir.path()).canonicalPath() + QStringLiteral("/anna");
    QVERIFY(makeHome(home));

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("VARNFENN_SYSTEM_APPLICATIONS"), home + QStringLiteral("/no-system-apps"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VF_VARNFENN), {QStringLiteral("--list")});
    QVERIFY(process.waitForFinished(30000));

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardError(), QByteArray());
    const QByteArray expected = readAll(fixture + QStringLiteral(".expected")).replace("@HOME@", home.toUtf8());
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(expected));
}

QTEST_GUILESS_MAIN(TestListRun)
#include "TestListRun.moc"
