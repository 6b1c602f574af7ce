/*
 * Registers bundles built in a temporary folder and checks the desktop entry this leaves behind. A
 * test makes a bundle with BundleMaker, hands it to the registry of a RegistryWorld and reads the
 * entry file back through readEntry, then splits its Exec value with execArguments. Those two
 * parsers are the tests' own, so a wrong escape shows up as a wrong value. A successful
 * registration may leave a refresh process running, so the applications folder is listed, and the
 * temporary folder deleted, only after waiting for it.
 */
#include "platform/linux/DesktopEntry.h"
#include "platform/linux/DesktopEntryRegistry.h"
#include "platform/linux/LinuxWorkspace.h"

#include "BundleMaker.h"

#include "TestMain.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Whether a process still running names the folder in its command line: the
// desktop database refresh a registration starts, which writes its cache
// into the folder whenever it gets to it.
bool anyProcessNames(const QString& folder)
{
    // The kernel gives a command line as raw bytes with a NUL after each argument, so the search
    // is done on bytes, and the folder may stand anywhere inside an argument.
    const QByteArray wanted = folder.toLocal8Bit();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile cmdline(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
        // Only the folders named by a number are processes. One that ends between the listing and
        // this open simply can't be opened and is passed over.
        if (entry.front().isDigit() && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(wanted))
            return true;
    }
    return false;
}

// The order of the members matters: places is built from dir, and registry from places. On the way
// out the destructor's body runs before the members go, so the wait still has a folder to look
// for, and dir, declared first, is deleted last.
struct RegistryWorld {
    QTemporaryDir dir;
    // The folder goes whole only once nothing writes into it any more.
    ~RegistryWorld() { awaitRefreshes(); }

    // Looks again about every 20 ms and gives up after 20 seconds. Giving up reports nothing, so a
    // refresh that hangs slows a test down but doesn't fail it here.
    void awaitRefreshes() const
    {
        QDeadlineTimer deadline(std::chrono::seconds(20));
        while (anyProcessNames(dir.path()) && !deadline.hasExpired())
            QTest::qWait(20);
    }

    // Only paths are put together here, no folder is made. refusesWhatCannotBeWritten relies on
    // that when it expects nothing but "build" in the temporary folder.
    Places places{.home = dir.filePath(QStringLiteral("home")),
                  .applications = dir.filePath(QStringLiteral("Applications")),
                  .appSupport = dir.filePath(QStringLiteral("home/.local/share")),
                  .temp = dir.filePath(QStringLiteral("tmp"))};
    DesktopEntryRegistry registry{places};

    QString entryPath(const QString& bundleID) const { return DesktopEntry::path(places.appSupport, bundleID); }
};

// The "[Desktop Entry]" group as a desktop-entry reader sees it: one value per
// key, escapes undone. Any other group or a repeated key is recorded under "!".
QMap<QString, QString> readEntry(const QString& path)
{
    // A file that can't be opened gives an empty map, so a missing entry fails in the caller's
    // comparison of keys.
    QMap<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return keys;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1Char('['))) {
            if (line != QStringLiteral("[Desktop Entry]"))
                keys[QStringLiteral("!")] += line;
            continue;
        }
        // Only the first "=" separates, later ones belong to the value. A line without one gives
        // -1, and left(-1) is the whole line: the stray line becomes a key of its own and fails an
        // exact comparison of the keys.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString key = line.left(equals);
        QString value;
        for (qsizetype index = equals + 1; index < line.size(); ++index) {
            QChar c = line.at(index);
            // A backslash takes the next character with it, so a doubled backslash followed by "n"
            // comes out as a backslash and an "n", not as a line break. An unknown escape gives
            // the character itself, and a backslash at the very end of the line stays.
            if (c == QLatin1Char('\\') && index + 1 < line.size()) {
                const QChar next = line.at(++index);
                c = next == QLatin1Char('s') ? QLatin1Char(' ') : next == QLatin1Char('n') ? QLatin1Char('\n')
                    : next == QLatin1Char('t') ? QLatin1Char('\t') : next == QLatin1Char('r') ? QLatin1Char('\r') : next;
            }
            value += c;
        }
        // The later value wins in the map, so without this note a second Exec line would look like
        // the only one.
        if (keys.contains(key))
            keys[QStringLiteral("!")] += key;
        keys[key] = value;
    }
    return keys;
}

// The arguments of an Exec value as a launcher splits them (quotes, backslash
// escapes inside them, "%%" for "%"); field codes stay as written.
QStringList execArguments(const QString& exec)
{
    QStringList arguments;
    QString current;
    bool quoted = false;
    // Set once a quote was seen, so that "" counts as an empty argument while two spaces in a row
    // give none.
    bool any = false;
    for (qsizetype index = 0; index < exec.size(); ++index) {
        const QChar c = exec.at(index);
        // This is the second layer of escapes, after the one readEntry undid. A single backslash
        // in a quoted path therefore takes four in the file: readEntry makes two of them, and this
        // makes one.
        if (quoted && c == QLatin1Char('\\') && index + 1 < exec.size()) {
            current += exec.at(++index);
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
            any = true;
        } else if (c == QLatin1Char('%') && index + 1 < exec.size() && exec.at(index + 1) == QLatin1Char('%')) {
            // "100%%" becomes "100%", inside quotes as well. In "%u" the next character is no "%",
            // so it falls through to the last branch and stays a field code.
            current += c;
            ++index;
        } else if (c == QLatin1Char(' ') && !quoted) {
            if (any || !current.isEmpty())
                arguments.append(current);
            current.clear();
            any = false;
        } else {
            current += c;
        }
    }
    // The last argument has no space after it to end it.
    if (any || !current.isEmpty())
        arguments.append(current);
    return arguments;
}

} // namespace

// Qt Test calls the slot ending in _data first, to fill a table, and then runs the slot it is
// named after once for each row.
class TestDesktopEntryRegistry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void registersWhereTheWorkspaceFindsIt();
    void valuesCannotInject_data();
    void valuesCannotInject();
    void refusesWhatCannotBeWritten_data();
    void refusesWhatCannotBeWritten();
};

void TestDesktopEntryRegistry::registersWhereTheWorkspaceFindsIt()
{
    RegistryWorld world;
    QVariantMap info = BundleMaker::info(QStringLiteral("com.test.Orvane"), QStringLiteral("2.0"), QStringLiteral("20"));
    info[QStringLiteral("CFBundleName")] = QStringLiteral("Orvane");
    info[QStringLiteral("CFBundleIconFile")] = QStringLiteral("orvane");
    // The second scheme is in mixed case on purpose: the MimeType checked below has it in lower
    // case.
    info[QStringLiteral("CFBundleURLTypes")] = QVariantList{
        QVariantMap{{QStringLiteral("CFBundleURLSchemes"), QStringList{QStringLiteral("orvane"), QStringLiteral("Orvane-Beta")}}}};
    // Built somewhere else than an Applications folder: only the registry knows it.
    const QString bundle = BundleMaker::make(world.dir.filePath(QStringLiteral("build")), QStringLiteral("Orvane"), info);
    // The Info.plist names the icon without an extension, and the file made here is empty. The
    // entry must still give its full path, ".png" included.
    QVERIFY(QDir().mkpath(bundle + QStringLiteral("/Contents/Resources")));
    QFile icon(bundle + QStringLiteral("/Contents/Resources/orvane.png"));
    QVERIFY(icon.open(QIODevice::WriteOnly));
    icon.close();

    QVERIFY(!world.registry.isRegistered(bundle));
    const Result<void> result = world.registry.registerBundle(bundle);
    QVERIFY2(result.ok(), qPrintable(result.ok() ? QString() : result.error().description));
    QVERIFY(world.registry.isRegistered(bundle));
    const auto entry = readEntry(world.entryPath(QStringLiteral("com.test.Orvane")));
    QVERIFY(!entry.contains(QStringLiteral("!")));
    QCOMPARE(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
    QCOMPARE(entry.value(QStringLiteral("Name")), QStringLiteral("Orvane"));
    QCOMPARE(execArguments(entry.value(QStringLiteral("Exec"))),
             (QStringList{bundle + QStringLiteral("/Contents/MacOS/run"), QStringLiteral("%u")}));
    QCOMPARE(entry.value(QStringLiteral("Icon")), bundle + QStringLiteral("/Contents/Resources/orvane.png"));
    QCOMPARE(entry.value(QStringLiteral("MimeType")),
             QStringLiteral("x-scheme-handler/orvane;x-scheme-handler/orvane-beta;"));
    QCOMPARE(entry.value(QStringLiteral("NoDisplay")), QStringLiteral("false"));
    // This workspace is made anew from the places alone, so it can learn of the bundle only from
    // what is on disk.
    QCOMPARE(LinuxWorkspace(world.places).applications(QStringLiteral("com.test.Orvane")), QStringList{bundle});

    // Registering again, from the new place, replaces the entry.
    const QString moved = world.dir.filePath(QStringLiteral("elsewhere/Orvane.app"));
    // A rename makes no missing parent folders, so the new one has to be there first.
    QVERIFY(QDir().mkpath(world.dir.filePath(QStringLiteral("elsewhere"))));
    QVERIFY(QDir().rename(bundle, moved));
    QVERIFY(!world.registry.isRegistered(moved)); // the entry names the old place
    QVERIFY(world.registry.registerBundle(moved).ok());
    QVERIFY(world.registry.isRegistered(moved));
    QCOMPARE(LinuxWorkspace(world.places).applications(QStringLiteral("com.test.Orvane")), QStringList{moved});
    // The app's one entry and nothing else of ours (no second entry, no
    // half-written file); the desktop's own scheme-handler cache may be there
    // too, once the refreshes the registrations started have ended.
    world.awaitRefreshes();
    const QFileInfo entryFile(world.entryPath(QStringLiteral("com.test.Orvane")));
    // Hidden files are listed too, or a leftover under a name with a leading dot would go
    // unnoticed.
    QStringList files = QDir(entryFile.path()).entryList(QDir::Files | QDir::Hidden);
    files.removeAll(QStringLiteral("mimeinfo.cache"));
    QCOMPARE(files, QStringList{entryFile.fileName()});
}

void TestDesktopEntryRegistry::valuesCannotInject_data()
{
    QTest::addColumn<QString>("folder");     // the bundle's folder name, without ".app"
    QTest::addColumn<QString>("name");       // CFBundleName; empty: none
    QTest::addColumn<QString>("scheme");
    QTest::newRow("a percent sign in the path") << QStringLiteral("Orvane 100%") << QString() << QStringLiteral("orvane");
    // Has characters that mean something to a shell, to the quoting of Exec (the quote, the
    // backslash, the dollar sign, the backtick) and to its field codes ("%f").
    QTest::newRow("shell syntax in the path") << QStringLiteral("Evil \"$(touch x)` ; %f \\ 'q'") << QString() << QStringLiteral("orvane");
    // The name has real line breaks, a carriage return and a tab, and ends in a written-out
    // backslash and "n". Both kinds have to come back as they were, so the backslash needs an
    // escape of its own.
    QTest::newRow("keys in the name")
        << QStringLiteral("Orvane") << QStringLiteral("Orvane\nExec=/bin/evil\n[Desktop Action x]\r\tName=x \\n") << QStringLiteral("orvane");
    // The name begins with a space, which must survive as part of the value. The scheme holds both
    // the separator of the MimeType list and a line break.
    QTest::newRow("keys in a scheme") << QStringLiteral("Orvane") << QStringLiteral(" Orvane")
                                      << QStringLiteral("orvane;\nExec=/bin/evil");
}

void TestDesktopEntryRegistry::valuesCannotInject()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, scheme);
    RegistryWorld world;
    QVariantMap info = BundleMaker::info(QStringLiteral("com.test.Orvane"), QStringLiteral("2.0"), QStringLiteral("20"));
    if (!name.isEmpty())
        info[QStringLiteral("CFBundleName")] = name;
    info[QStringLiteral("CFBundleURLTypes")] =
        QVariantList{QVariantMap{{QStringLiteral("CFBundleURLSchemes"), QStringList{scheme}}}};
    const QString bundle = BundleMaker::make(world.dir.filePath(QStringLiteral("build")), folder, info);

    QVERIFY(world.registry.registerBundle(bundle).ok());
    const auto entry = readEntry(world.entryPath(QStringLiteral("com.test.Orvane")));
    QVERIFY2(!entry.contains(QStringLiteral("!")), qPrintable(entry.value(QStringLiteral("!"))));
    // Exactly the keys written, each once: nothing smuggled in.
    QStringList expected{QStringLiteral("Exec"), QStringLiteral("Name"), QStringLiteral("NoDisplay"),
                         QStringLiteral("Type"), QString(DesktopEntry::bundleKey)};
    // A scheme that can't stand in the list is left out whole, not escaped, and with no scheme
    // left there is no MimeType key either.
    if (scheme == QStringLiteral("orvane"))
        expected.append(QStringLiteral("MimeType"));
    // QMap gives its keys in ascending order, so the expected list is sorted to match.
    expected.sort();
    QCOMPARE(QStringList(entry.keys()), expected);
    // A bundle without a CFBundleName goes by its folder's name, without the ".app".
    QCOMPARE(entry.value(QStringLiteral("Name")), name.isEmpty() ? folder : name);
    const QString program = bundle + QStringLiteral("/Contents/MacOS/run");
    const QStringList arguments = execArguments(entry.value(QStringLiteral("Exec")));
    // For "Orvane 100%" the arguments are /usr/bin/env, the path with its single "%", and "%u".
    // The path has moved to second place, where a launcher has already turned "%%" back into "%".
    if (program.contains(QLatin1Char('%')))
        QCOMPARE(arguments, (QStringList{QStringLiteral("/usr/bin/env"), program, QStringLiteral("%u")}));
    else
        QCOMPARE(arguments, (QStringList{program, QStringLiteral("%u")}));
    // A launcher finds the program as written, before "%%" means "%".
    QVERIFY2(!arguments.first().contains(QLatin1Char('%')), qPrintable(arguments.first()));
    // The way back has to give the very same path, quotes, backslash and percent sign included.
    QCOMPARE(DesktopEntry::bundleOf(world.entryPath(QStringLiteral("com.test.Orvane"))), bundle);
}

void TestDesktopEntryRegistry::refusesWhatCannotBeWritten_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("bundleID");
    // Linux allows a line break in a file name, so such a bundle can exist. Written raw, the
    // second half of its name would be a line of its own in the entry.
    QTest::newRow("newline in the path") << QStringLiteral("Orvane\nX-VarnFenn-Bundle=/evil") << QStringLiteral("com.test.Orvane");
    QTest::newRow("identifier leaving the folder") << QStringLiteral("Orvane") << QStringLiteral("../../../escaped");
    QTest::newRow("identifier with a slash") << QStringLiteral("Orvane") << QStringLiteral("com.test/Orvane");
}

void TestDesktopEntryRegistry::refusesWhatCannotBeWritten()
{
    QFETCH(QString, folder);
    QFETCH(QString, bundleID);
    RegistryWorld world;
    const QString bundle = BundleMaker::make(world.dir.filePath(QStringLiteral("build")), folder,
                                             BundleMaker::info(bundleID, QStringLiteral("2.0"), QStringLiteral("20")));
    const Result<void> result = world.registry.registerBundle(bundle);
    QVERIFY(!result.ok());
    QVERIFY(!result.error().description.isEmpty());
    // Nothing written, inside the applications folder or out of it.
    QDir everything(world.dir.path());
    // Only the top level is listed. The data folder lies under "home", which nobody has made, so a
    // refusal has to come before the registry creates a folder, not just before it writes the
    // file.
    QStringList files;
    for (const QFileInfo& file : everything.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        files.append(file.fileName());
    QCOMPARE(files, QStringList{QStringLiteral("build")});
}

VF_TEST_GUILESS_MAIN(TestDesktopEntryRegistry)
#include "TestDesktopEntryRegistry.moc"
