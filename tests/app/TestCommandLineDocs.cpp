// The command line as a person finds it: --help with one line per option, the
// manual page in the bundle (every option in it, rendered without a warning)
// and the bash completion (every option, and the install targets).

#include "app/Usage.h"

#include "platform/AppBundle.h"

#include "TestMain.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

// Finds the bundle from the path of the executable under test. Without a bundle the result is an
// empty string, which the callers catch through their checks for a missing or empty file.
QString resource(const QString& name)
{
    const auto bundle = AppBundle::ofExecutable(QStringLiteral(VF_VARNFENN));
    return bundle ? *bundle + QStringLiteral("/Contents/Resources/") + name : QString();
}

// A file that cannot be opened gives the same empty string as an empty one, so callers check for
// isEmpty() before they use the text.
QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

struct Ran {
    // Stays at -1 when the program did not start, ran out of time or crashed. The tests compare
    // with 0, so all of these fail there.
    int status = -1;
    QByteArray out;
    QByteArray err;
};

Ran run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // man would page, and ask the terminal how wide it is.
    environment.insert(QStringLiteral("MANPAGER"), QStringLiteral("cat"));
    // A fixed width makes the line breaks, and with them any warnings about lines that do not fit,
    // the same on every terminal.
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    // LC_ALL overrides LANG and the other LC_ variables, so the output is UTF-8 and messages are
    // not translated, whatever the user's settings are.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // Returns false for a program that could not be started as well as for one still running after
    // 30 seconds.
    if (!process.waitForFinished(30000))
        return {};
    // After a crash exitCode() means nothing, so it is used for a normal exit only.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

} // namespace

class TestCommandLineDocs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void helpHasOneLinePerOption();
    void manualPageRendersCleanly();
    void everyOptionIsDocumented();
    void completion_data();
    void completion();
};

void TestCommandLineDocs::helpHasOneLinePerOption()
{
    const Ran help = run(QStringLiteral(VF_VARNFENN), {QStringLiteral("--help")});
    QCOMPARE(help.status, 0);
    const QStringList lines = QString::fromUtf8(help.out).split(QLatin1Char('\n'));
    for (const Usage::Option& option : Usage::options()) {
        // The space at the end keeps an option from matching a longer one that begins the same
        // way, as "--list" would match "--listing".
        const QString start = QStringLiteral("  ") + option.name + option.value + QLatin1Char(' ');
        const auto named = std::count_if(lines.cbegin(), lines.cend(),
                                         [&](const QString& line) { return line.startsWith(start); });
        // Exactly one: 0 means the option is missing from the help, 2 that it is listed twice.
        QVERIFY2(named == 1, qPrintable(option.name));
    }
    // Options whose lines run on would start with spaces.
    const QRegularExpression optionLine(QStringLiteral("^  --[a-z]"));
    const auto optionLines = std::count_if(lines.cbegin(), lines.cend(),
                                           [&](const QString& line) { return optionLine.match(line).hasMatch(); });
    // The loop above finds options without a line; this count finds the reverse, a line for an
    // option that Usage::options() does not have.
    QCOMPARE(optionLines, Usage::options().size());
    for (const QString& line : lines) {
        QVERIFY2(!line.startsWith(QStringLiteral("   ")), qPrintable(line));
        QVERIFY2(line.size() <= 100, qPrintable(line));
    }
}

void TestCommandLineDocs::manualPageRendersCleanly()
{
    const QString page = resource(QStringLiteral("varnfenn.1"));
    QVERIFY2(QFile::exists(page), qPrintable(page));
    // -l formats the given file instead of searching the installed manuals. --warnings sends the
    // formatter's complaints to standard error, so the empty err below is what proves a clean
    // page.
    const Ran man = run(QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-l"), page});
    QCOMPARE(man.status, 0);
    QCOMPARE(QString::fromUtf8(man.err), QString());
    QVERIFY2(man.out.contains("VARNFENN(1)"), man.out.left(200).constData());
    QVERIFY2(man.out.contains("EXIT STATUS"), man.out.left(200).constData());
}

void TestCommandLineDocs::everyOptionIsDocumented()
{
    const QString page = readAll(resource(QStringLiteral("varnfenn.1")));
    const QString completion = readAll(resource(QStringLiteral("varnfenn.bash")));
    QVERIFY(!page.isEmpty());
    QVERIFY(!completion.isEmpty());
    // The options the completion offers, in a word list of their own.
    const QRegularExpression offered(QStringLiteral("local options=\"([^\"]*)\""));
    const QRegularExpressionMatch list = offered.match(completion);
    QVERIFY(list.hasMatch());
    // Splits at each single space, so a doubled space in the list would add an empty entry and
    // fail the comparison at the end.
    QStringList offeredOptions = list.captured(1).split(QLatin1Char(' '));
    QStringList options;
    for (const Usage::Option& option : Usage::options()) {
        options.append(option.name);
        // roff writes a minus as \-, and an option's entry starts a tagged paragraph.
        QString roff = option.name;
        // For example, "--check" becomes "\-\-check".
        roff.replace(QStringLiteral("-"), QStringLiteral("\\-"));
        // Matches a .TP line followed directly by .B, .BI or .BR and the option. MultilineOption
        // lets ^ match at the start of any line, not just of the page, and the escaping makes the
        // backslashes in the name literal.
        const QRegularExpression entry(QStringLiteral("^\\.TP\\n\\.B[IR]? ") + QRegularExpression::escape(roff),
                                       QRegularExpression::MultilineOption);
        QVERIFY2(entry.match(page).hasMatch(), qPrintable(option.name));
    }
    offeredOptions.sort();
    options.sort();
    // Both lists are sorted first, so their order is free, but a missing, extra or repeated option
    // on either side fails.
    QCOMPARE(offeredOptions, options);
}

void TestCommandLineDocs::completion_data()
{
    QTest::addColumn<QStringList>("words"); // the last one is being completed
    QTest::addColumn<QString>("expected");

    // An empty last word stands for pressing Tab after a space. The replies are compared as one
    // joined string, so their order counts.
    QTest::newRow("all options") << QStringList{QString()}
                                 << QStringLiteral("--check --install= --revert= --list --json --verbose --snapshot= "
                                                   "--size= --phone --help --version");
    QTest::newRow("a prefix") << QStringList{QStringLiteral("--v")} << QStringLiteral("--verbose --version");
    QTest::newRow("after other options") << QStringList{QStringLiteral("--check"), QStringLiteral("--j")}
                                         << QStringLiteral("--json");
    // bash's own split of "--install=" at "=", its default.
    QTest::newRow("install: every target") << QStringList{QStringLiteral("--install"), QStringLiteral("=")}
                                           << QStringLiteral("orvane kestrum lunavo varnfenn");
    QTest::newRow("install: a target begun")
        << QStringList{QStringLiteral("--install"), QStringLiteral("="), QStringLiteral("ke")}
        << QStringLiteral("kestrum");
    // Without "=" among the word breaks.
    QTest::newRow("install: one word") << QStringList{QStringLiteral("--install=lu")}
                                       << QStringLiteral("--install=lunavo");
    QTest::newRow("revert: a target begun")
        << QStringList{QStringLiteral("--revert"), QStringLiteral("="), QStringLiteral("or")}
        << QStringLiteral("orvane");
    QTest::newRow("revert: one word") << QStringList{QStringLiteral("--revert=var")}
                                      << QStringLiteral("--revert=varnfenn");
    // No match means an empty COMPREPLY, not an error: the exit status must still be 0 and
    // standard error empty.
    QTest::newRow("install: nothing matches")
        << QStringList{QStringLiteral("--install"), QStringLiteral("="), QStringLiteral("x")} << QString();
}

void TestCommandLineDocs::completion()
{
    QFETCH(QStringList, words);
    QFETCH(QString, expected);

    // Plays the part of bash's completion. After the shift only the typed words are left, so $# is
    // also the index of the last one behind "varnfenn". For "--check" and "--j", COMP_WORDS is
    // (varnfenn --check --j) and COMP_CWORD is 2, which points at "--j".
    const QString script = QStringLiteral(
        "source \"$1\"; shift; COMP_WORDS=(varnfenn \"$@\"); COMP_CWORD=$#; _varnfenn; echo \"${COMPREPLY[*]}\"");
    // The first argument after the script of -c becomes $0, so a second "bash" fills that place
    // and the completion file arrives as $1.
    const Ran bash = run(QStringLiteral("bash"),
                         QStringList{QStringLiteral("-c"), script, QStringLiteral("bash"),
                                     resource(QStringLiteral("varnfenn.bash"))}
                             + words);
    QCOMPARE(bash.status, 0);
    QCOMPARE(QString::fromUtf8(bash.err), QString());
    // echo ends its output with a line break even when there is nothing to print.
    QCOMPARE(QString::fromUtf8(bash.out), expected + QLatin1Char('\n'));
}

VF_TEST_GUILESS_MAIN(TestCommandLineDocs)
#include "TestCommandLineDocs.moc"
