/*
 * Starts the program as a child process in a temporary home and compares its exit status, exit
 * code and output with what is expected. The two fixture tests first let makeHome write a home
 * from the template folder, then run the list as text or as JSON; both are held against the same
 * .expected file, with the home's path filled in at run time. The last test is driven by rows of
 * arguments, output and exit code, and its home starts empty. Each process is waited for before
 * its output is read.
 */
#include "ReservedPort.h"

#include "platform/BundleInfo.h"
#include "platform/AppBundle.h"

#include "SchemaCheck.h"
#include "SolidJpeg.h"

#include "TestMain.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// There is no slash at the end: makeHome cuts this prefix off source paths and needs the rest to
// start with one, and adding ".expected" names a file beside the folder, not one in it.
const QString fixture = QStringLiteral(VF_FIXTURES_DIR "/list-home");

QByteArray jpeg(QColor color)
{
    return solidJpeg(QSize(160, 90), color);
}

// A file that can't be opened reads as empty, so a lost fixture shows up as a failed comparison,
// not as an error of its own.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    // QFile doesn't create folders, so the parents come first. If that fails, opening the file
    // fails too and the caller gets false.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Copies the fixture home, putting the real home path, a real thumbnail and
// one cut before its picture data in place of their placeholders.
bool makeHome(const QString& home)
{
    const QByteArray whole = jpeg(QColor(0xB9EE79));
    const QByteArray thumb = whole.toBase64();
    // FF DA is the JPEG start-of-scan marker. What stays before it is the headers, which give the
    // picture's size, and none of its compressed data.
    const QByteArray cut = whole.left(whole.indexOf(QByteArray("\xff\xda", 2))).toBase64();
    // Without QDir::Hidden the iterator would pass over dot files and everything below dot folders
    // such as .local.
    QDirIterator it(fixture, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        QByteArray bytes = readAll(source);
        // The order of the replacements doesn't matter: @THUMB@ can't match inside @CUT_THUMB@,
        // where an underscore and not an @ stands before THUMB, and base64 text holds no @.
        bytes.replace("@HOME@", home.toUtf8()).replace("@THUMB@", thumb).replace("@CUT_THUMB@", cut);
        // Only the part after the fixture folder is kept, so fixture/.local/x becomes
        // home/.local/x.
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
    void printsTheFixtureHomeAsJson();
    void otherRuns_data();
    void otherRuns();
};

void TestListRun::printsTheFixtureHome()
{
    QTemporaryDir dir;
    // The canonical path has no symbolic links in it. Were the temporary folder reached through
    // one, a path that the program resolves would differ from the one put into the expected text.
    const QString home = QDir(dir.path()).canonicalPath() + QStringLiteral("/anna");
    QVERIFY(makeHome(home));

    QProcess process;
    // A process given an environment gets that one alone, so this starts from the current one and
    // replaces only what must differ.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("VARNFENN_SYSTEM_APPLICATIONS"), home + QStringLiteral("/no-system-apps"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VF_VARNFENN), {QStringLiteral("--list")});
    // This is false when the program couldn't be started as well as when it runs longer than 30
    // seconds.
    QVERIFY(process.waitForFinished(30000));

    // The exit code means something only after a normal exit, so the status is checked first.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    // Even a single warning on standard error fails the test.
    QCOMPARE(process.readAllStandardError(), QByteArray());
    const QByteArray expected = readAll(fixture + QStringLiteral(".expected")).replace("@HOME@", home.toUtf8());
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(expected));
}

// The same home with --json: a document the schema accepts, holding all that
// the lines say (written back as lines, they are the lines).
void TestListRun::printsTheFixtureHomeAsJson()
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
    process.start(QStringLiteral(VF_VARNFENN), {QStringLiteral("--json"), QStringLiteral("--list")});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardError(), QByteArray());

    const QByteArray out = process.readAllStandardOutput();
    const QString invalid = schemaErrors(out);
    // On failure the message holds the schema's complaints followed by the whole document.
    QVERIFY2(invalid.isEmpty(), qPrintable(invalid + QString::fromUtf8(out)));
    const QJsonObject root = QJsonDocument::fromJson(out).object();
    QCOMPARE(root.value(QStringLiteral("run")).toString(), QStringLiteral("list"));
    QStringList lines;
    for (const QJsonValue app : root.value(QStringLiteral("apps")).toArray()) {
        // isNull() is true for an explicit null only. A key that is absent gives an undefined
        // value, which would come out as "? at " and fail the comparison. A copy whose version is
        // null or absent is written with "?" in its place.
        const QJsonValue copy = app[QStringLiteral("installed")];
        lines.append(app[QStringLiteral("name")].toString() + QLatin1Char(' ')
                     + (copy.isNull() ? QStringLiteral("not installed")
                                      : copy[QStringLiteral("version")].toString(QStringLiteral("?"))
                                            + QStringLiteral(" at ") + copy[QStringLiteral("path")].toString()));
    }
    // The label is both the key in the document and the word in the heading: an array of two under
    // "episodes" gives "2 episodes", then one indented line for each.
    for (const QString& label : {QStringLiteral("nights"), QStringLiteral("episodes")}) {
        const QJsonArray projects = root.value(label).toArray();
        lines.append(QString::number(projects.size()) + QLatin1Char(' ') + label);
        for (const QJsonValue project : projects) {
            // A project without links leaves this empty, and its line then ends in "| ".
            QStringList urls;
            for (const QJsonValue link : project[QStringLiteral("links")].toArray())
                urls.append(link[QStringLiteral("url")].toString());
            const bool thumb = project[QStringLiteral("thumb")].toBool();
            lines.append(QStringLiteral("  ") + project[QStringLiteral("name")].toString() + QStringLiteral(" | ")
                         + project[QStringLiteral("detail")].toString() + QStringLiteral(" | thumb ")
                         + (thumb ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(" | ")
                         + urls.join(QLatin1Char(' ')));
        }
    }
    const QByteArray expected = readAll(fixture + QStringLiteral(".expected")).replace("@HOME@", home.toUtf8());
    // join() puts line ends between the lines only; the last one is added here.
    QCOMPARE(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'), QString::fromUtf8(expected));
    // The episode on a drive that isn't there is missing; the one at home isn't.
    const QJsonArray episodes = root.value(QStringLiteral("episodes")).toArray();
    // The text lines carry no such flag, so the comparison above can't cover it. The indexes rely
    // on the order of the episodes in the output.
    QCOMPARE(episodes.at(0)[QStringLiteral("missing")].toBool(), true);
    QCOMPARE(episodes.at(1)[QStringLiteral("missing")].toBool(), false);
}

// The program's other answers that end at once: the usage, the version, and
// which run wins when several are asked for.
void TestListRun::otherRuns_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected"); // the whole output, or its first line followed by "…"
    QTest::addColumn<int>("status");

    // The expected version is read from the bundle around the program, so the row needs no change
    // when the version does. An absent version or build number becomes an empty string.
    const auto bundle = AppBundle::ofExecutable(QStringLiteral(VF_VARNFENN));
    const auto info = bundle ? BundleInfo::read(*bundle) : std::nullopt;
    const QString version = info ? QStringLiteral("Varn Fenn %1 (%2)\n").arg(info->version().value_or(QString()),
                                                                             info->build().value_or(QString()))
                                 : QStringLiteral("no bundle around the program");
    const QString usage = QStringLiteral("Usage: varnfenn [option]\n…");
    const QString unreachable = QStringLiteral("check: Couldn't reach localhost to look for updates.\n");

    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << usage << 0;
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << usage << 0;
    // --list stands first here and in the --install= row, so a program that simply took the first
    // option would fail both.
    QTest::newRow("--help wins over --list") << QStringList{QStringLiteral("--list"), QStringLiteral("--help")} << usage << 0;
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << version << 0;
    // The exit code 1 and the message about the failed check show which run was chosen.
    QTest::newRow("--install= wins over --list")
        << QStringList{QStringLiteral("--list"), QStringLiteral("--install=kestrum")} << unreachable << 1;
}

void TestListRun::otherRuns()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    QFETCH(int, status);

    QTemporaryDir dir;
    // It is declared before the process and lives to the end of the test, so it outlasts the
    // child.
    const ReservedPort nobody; // the site: nothing answers
    QVERIFY2(nobody.isValid(), qPrintable(nobody.error()));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral(".local/share")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral(".cache")));
    environment.insert(QStringLiteral("VARNFENN_SYSTEM_APPLICATIONS"), dir.filePath(QStringLiteral("Applications")));
    // This has to come before setProcessEnvironment(), which takes a copy: later changes to the
    // variable wouldn't reach the child.
    nobody.pointProgramAt(environment);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VF_VARNFENN), arguments);
    QVERIFY(process.waitForFinished(30000));

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), status);
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    // U+2026 at the end is a mark for this test and no part of the output. It is chopped off, but
    // the line end before it stays, so the first line must match as a whole.
    if (expected.endsWith(QChar(0x2026))) {
        QVERIFY2(output.startsWith(expected.chopped(1)), qPrintable(output));
        // Every run it offers is named.
        for (const char* option : {"--check", "--install=ID", "--list", "--help", "--version"})
            QVERIFY2(output.contains(QLatin1String(option)), option);
    } else {
        QCOMPARE(output, expected);
    }
}

VF_TEST_GUILESS_MAIN(TestListRun)
#include "TestListRun.moc"
