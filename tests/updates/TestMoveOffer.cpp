// The offer to move the program into an Applications folder: when it is made,
// what a yes does to the folders, and what a failure tells the user.

#include "FakeAppRegistry.h"
#include "FakeCodeSeal.h"
#include "FakeRunningApps.h"
#include "FakeTrash.h"
#include "FakeWorkspace.h"
#include "FakeZipExpander.h"

#include "updates/Updater.h"

#include "TestFiles.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

using TestFiles::contents;

// What one call of the ask callback was given. The offer and the notice of a failed move both come
// through that callback, so both are recorded in this form.
struct Question {
    QString text;
    QString informative;
    QStringList buttons;
};

// The end of a failure notice; the leading blank line sets it apart from the platform's
// description of what went wrong.
const QString dragHint = u"\n\nDrag Varn Fenn into Applications in Finder, then open it from there."_s;

// A user's machine in a temporary folder, and the program's bundle in it.
class Machine {
public:
    // The root is made canonical because the temporary folder may itself be reached through a
    // symlink, and the tests compare whole paths, one of them with a canonicalFilePath(). Only the
    // system Applications and Downloads folders are created; the Applications folder in the home
    // is left out, so that a test can tell when a move creates it.
    Machine()
        : root(QFileInfo(dir.path()).canonicalFilePath()),
          workspace({.home = root + u"/home"_s,
                     .applications = root + u"/Applications"_s,
                     .appSupport = root + u"/home/.local/share"_s,
                     .temp = root + u"/tmp"_s}),
          trash(root + u"/Trash"_s)
    {
        QDir().mkpath(workspace.places().applications);
        QDir().mkpath(workspace.places().home + u"/Downloads"_s);
    }

    const Places& places() const { return workspace.places(); }
    QString downloads() const { return places().home + u"/Downloads/Varn Fenn.app"_s; }

    // A small bundle: an executable, a symlink inside, a read-only resource.
    static bool makeBundle(const QString& bundle, const QByteArray& marker)
    {
        // The marker becomes the executable's whole content, so "old" and "new" tell two bundles
        // apart wherever they end up. False comes back at the first step that fails.
        const QString macos = bundle + u"/Contents/MacOS"_s;
        const QString resources = bundle + u"/Contents/Resources"_s;
        if (!QDir().mkpath(macos) || !QDir().mkpath(resources))
            return false;
        QFile exe(macos + u"/varnfenn"_s);
        if (!exe.open(QIODevice::WriteOnly) || exe.write(marker) != marker.size())
            return false;
        exe.close();
        // The order matters: Resources loses its write permission last, since the link could not
        // be added to it afterwards. The link's target is relative to the link's own folder, so
        // Contents/Resources/tool leads to Contents/MacOS/varnfenn and still does once the bundle
        // has moved.
        return exe.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                  | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther)
            && QFile::link(u"../MacOS/varnfenn"_s, resources + u"/tool"_s)
            && QFile::setPermissions(resources, QFile::ReadOwner | QFile::ExeOwner);
    }

    // Runs the offer for the program at the bundle path, answering with the button.
    void offer(const std::optional<QString>& bundle, int answer)
    {
        MoveOffer::Setup setup{
            .platform = {workspace, running, trash, zip, seal, registry},
            .own = {.bundleID = u"com.varnfenn.VarnFenn"_s, .bundlePath = bundle, .version = u"1.0"_s, .build = u"1"_s},
            .ask = [this, answer](QString text, QString informative, QStringList buttons) -> QCoro::Task<int> {
                // Noted before the answer is given. The same answer goes to each question of a
                // run: with 0, the offer is accepted and a failure notice gets its only button.
                asked.append({text, informative, buttons});
                co_return answer;
            },
            .relaunch = [this](const QString& bundle) { relaunched.append(bundle); },
        };
        // Blocks until the offer has run to its end, so the caller can check folders and records
        // right away.
        QCoro::waitFor(Updater::offerMove(std::move(setup)));
    }

    // Declared first because the members below are initialised in this order: root is read from
    // dir, and the workspace and the Trash are built on root.
    QTemporaryDir dir;
    QString root;
    FakeWorkspace workspace;
    FakeRunningApps running;
    FakeTrash trash;
    FakeZipExpander zip;
    FakeCodeSeal seal;
    FakeAppRegistry registry;
    QList<Question> asked;
    QStringList relaunched;
};

} // namespace

// Each slot builds a Machine of its own, so neither folders nor records carry over from one test
// or data row to the next.
class TestMoveOffer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void whereItRuns_data();
    void whereItRuns();
    void notNowChangesNothing();
    void moveReplacesAnOlderCopy();
    void homeApplicationsWhenTheSystemFolderIsClosed();
    void failures_data();
    void failures();
};

void TestMoveOffer::whereItRuns_data()
{
    // An empty value becomes std::nullopt in whereItRuns(), not a path to the root itself.
    QTest::addColumn<QString>("bundle"); // relative to the machine's root; empty: no bundle
    QTest::addColumn<bool>("asks");

    // At whatever depth below either Applications folder, the program counts as being in place
    // already.
    QTest::newRow("system Applications") << u"/Applications/Varn Fenn.app"_s << false;
    QTest::newRow("subfolder of system Applications") << u"/Applications/Tools/Varn Fenn.app"_s << false;
    QTest::newRow("home Applications") << u"/home/Applications/Varn Fenn.app"_s << false;
    QTest::newRow("home Applications, deeper") << u"/home/Applications/a/b/Varn Fenn.app"_s << false;
    // A .build folder on the path marks a development build; the last row shows that a plain
    // "build" doesn't.
    QTest::newRow("development build") << u"/src/varnfenn/.build/local/Varn Fenn.app"_s << false;
    QTest::newRow("no bundle") << QString() << false;
    QTest::newRow("Downloads") << u"/home/Downloads/Varn Fenn.app"_s << true;
    // Folders have to match by whole name: "/ApplicationsOld" starts with the text "/Applications"
    // but is another folder, so comparing bare prefixes would wrongly keep silent here and in the
    // next row.
    QTest::newRow("a folder named like Applications") << u"/ApplicationsOld/Varn Fenn.app"_s << true;
    QTest::newRow("home Applications as a name prefix") << u"/home/Applications2/Varn Fenn.app"_s << true;
    QTest::newRow("a build folder without the dot") << u"/src/build/Varn Fenn.app"_s << true;
}

void TestMoveOffer::whereItRuns()
{
    QFETCH(QString, bundle);
    QFETCH(bool, asks);
    Machine machine;
    // Nothing is created at the bundle's path, so the choice to ask can't depend on the bundle
    // being there. The answer 1 is "Not now", which keeps the rows that do ask from starting a
    // move.
    machine.offer(bundle.isEmpty() ? std::nullopt : std::optional(machine.root + bundle), 1);

    QCOMPARE(machine.asked.size(), asks ? 1 : 0);
    if (asks) {
        const Question& question = machine.asked.first();
        QCOMPARE(question.text, u"Move Varn Fenn to Applications?"_s);
        QCOMPARE(question.informative, u"Varn Fenn installs and updates the apps, and itself, from there. "
                                       "Opened from Downloads, macOS keeps it read-only."_s);
        // The order gives the answers their meaning: 0 moves, 1 declines.
        QCOMPARE(question.buttons, QStringList({u"Move to Applications"_s, u"Not now"_s}));
    }
    QVERIFY(machine.relaunched.isEmpty());
}

void TestMoveOffer::notNowChangesNothing()
{
    Machine machine;
    QVERIFY(Machine::makeBundle(machine.downloads(), "new"));
    QVERIFY(Machine::makeBundle(machine.places().applications + u"/Varn Fenn.app"_s, "old"));

    // Both launches use one machine, so a refusal remembered from the first would show as a
    // missing second question.
    for (int launch = 0; launch < 2; ++launch)
        machine.offer(machine.downloads(), 1);

    QCOMPARE(machine.asked.size(), 2); // asked again at the next launch
    // Each marker is still where it was put: neither bundle was moved or overwritten.
    QCOMPARE(contents(machine.downloads() + u"/Contents/MacOS/varnfenn"_s), "new");
    QCOMPARE(contents(machine.places().applications + u"/Varn Fenn.app/Contents/MacOS/varnfenn"_s), "old");
    QVERIFY(machine.trash.trashed.isEmpty());
    QVERIFY(machine.registry.registered.isEmpty());
    QVERIFY(machine.relaunched.isEmpty());
}

void TestMoveOffer::moveReplacesAnOlderCopy()
{
    Machine machine;
    const QString destination = machine.places().applications + u"/Varn Fenn.app"_s;
    QVERIFY(Machine::makeBundle(machine.downloads(), "new"));
    QVERIFY(Machine::makeBundle(destination, "old"));

    // 0 is the first button, "Move to Applications".
    machine.offer(machine.downloads(), 0);

    // A second question would be the failure notice, so one means that the move went through.
    QCOMPARE(machine.asked.size(), 1);
    // The older copy went first, the copy the user opened after the move.
    QCOMPARE(machine.trash.trashed, QStringList({destination, machine.downloads()}));
    // Both trashed bundles are called "Varn Fenn.app"; the one that holds the plain name in the
    // Trash is the older copy, which went in first.
    QCOMPARE(contents(machine.trash.folder() + u"/Varn Fenn.app/Contents/MacOS/varnfenn"_s), "old");
    QVERIFY(!QFileInfo::exists(machine.downloads()));

    // The copy keeps its contents, modes and symlinks.
    const QString exe = destination + u"/Contents/MacOS/varnfenn"_s;
    QCOMPARE(contents(exe), "new");
    QVERIFY(QFileInfo(exe).isExecutable());
    const QFileInfo tool(destination + u"/Contents/Resources/tool"_s);
    QVERIFY(tool.isSymLink());
    // symLinkTarget() gives an absolute path, so this also shows that the link leads into the new
    // copy and not back to the bundle in Downloads.
    QCOMPARE(tool.symLinkTarget(), QFileInfo(exe).canonicalFilePath());
    // Resources is read-only in the source as well. A copy has to fill the folder before it takes
    // on that mode, and this checks that the mode isn't left out in the end.
    QCOMPARE(QFile::permissions(destination + u"/Contents/Resources"_s) & QFile::WriteOwner, QFile::Permissions());

    // Registered and relaunched once each, and at the new place, not at the path the user opened.
    QCOMPARE(machine.registry.registered, QStringList{destination});
    QCOMPARE(machine.relaunched, QStringList{destination});
}

void TestMoveOffer::homeApplicationsWhenTheSystemFolderIsClosed()
{
    // A system folder under a plain file can't take entries, not even for root.
    Machine machine;
    QFile blocker(machine.root + u"/system"_s);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Differs from the machine's workspace in the system folder alone, so the home and the
    // Downloads bundle are the same ones that the machine knows.
    FakeWorkspace closed({.home = machine.places().home,
                          .applications = blocker.fileName() + u"/Applications"_s,
                          .appSupport = machine.places().appSupport,
                          .temp = machine.places().temp});
    QVERIFY(Machine::makeBundle(machine.downloads(), "new"));
    // Missing beforehand, so a bundle found there later proves that the move created the folder
    // too.
    QVERIFY(!QFileInfo::exists(machine.places().homeApplications()));

    // Built by hand because Machine::offer() always passes the machine's own workspace, whose
    // system folder is open.
    MoveOffer::Setup setup{
        .platform = {closed, machine.running, machine.trash, machine.zip, machine.seal, machine.registry},
        .own = {.bundleID = {}, .bundlePath = machine.downloads(), .version = {}, .build = {}},
        .ask = [](QString, QString, QStringList) -> QCoro::Task<int> { co_return 0; },
        .relaunch = [&machine](const QString& bundle) { machine.relaunched.append(bundle); },
    };
    QCoro::waitFor(Updater::offerMove(std::move(setup)));

    const QString destination = machine.places().homeApplications() + u"/Varn Fenn.app"_s;
    // The fallback is silent: the only answer given is 0, and the copy still arrives in the home's
    // folder.
    QCOMPARE(contents(destination + u"/Contents/MacOS/varnfenn"_s), "new");
    QCOMPARE(machine.relaunched, QStringList{destination});
}

void TestMoveOffer::failures_data()
{
    // Each row makes one step fail and leaves the other working, so the notice can be traced to
    // that step.
    QTest::addColumn<bool>("trashFails");
    QTest::addColumn<bool>("copyFails");
    // Only the beginning is compared, since more text may follow it before the closing hint.
    QTest::addColumn<QString>("description"); // how the platform's text begins

    QTest::newRow("older copy can't go to the Trash") << true << false << u"The Trash is out of reach."_s;
    QTest::newRow("copy can't be written") << false << true << u"\u201cVarn Fenn.app\u201d couldn't be copied"_s;
}

void TestMoveOffer::failures()
{
    QFETCH(bool, trashFails);
    QFETCH(bool, copyFails);
    QFETCH(QString, description);
    Machine machine;
    QVERIFY(Machine::makeBundle(machine.downloads(), "new"));
    const QString destination = machine.places().applications + u"/Varn Fenn.app"_s;
    // Only the Trash row needs an older copy, as without one nothing would have to go to the Trash
    // before the move. The other row leaves the place empty, so it is the copying that fails.
    if (trashFails)
        QVERIFY(Machine::makeBundle(destination, "old"));
    machine.trash.fails = trashFails;
    // A fifo, which no bundle may carry, stops the copy midway.
    if (copyFails)
        QCOMPARE(mkfifo(QFile::encodeName(machine.downloads() + u"/Contents/pipe"_s).constData(), 0600), 0);

    machine.offer(machine.downloads(), 0);

    // The offer first, then the notice that the move failed.
    QCOMPARE(machine.asked.size(), 2);
    const Question& told = machine.asked.last();
    QCOMPARE(told.text, u"Couldn't move Varn Fenn"_s);
    QVERIFY2(told.informative.startsWith(description), qPrintable(told.informative));
    QVERIFY(told.informative.endsWith(dragHint));
    // One button, since there is nothing left to choose.
    QCOMPARE(told.buttons.size(), 1);

    // The program goes on from where it is; nothing half-copied stays.
    QVERIFY(machine.relaunched.isEmpty());
    QVERIFY(machine.registry.registered.isEmpty());
    // The copy the user opened must survive a failure, as it is the one still running.
    QCOMPARE(contents(machine.downloads() + u"/Contents/MacOS/varnfenn"_s), "new");
    // With the Trash refusing, the older copy stays whole at its place. With the copying stopped,
    // the expected content is empty: no executable was left behind at the destination.
    QCOMPARE(contents(destination + u"/Contents/MacOS/varnfenn"_s), trashFails ? QByteArray("old") : QByteArray());
    // The opened copy may go to the Trash only once its replacement is in place, which neither row
    // reaches.
    QVERIFY(!machine.trash.trashed.contains(machine.downloads()));
}

// The test class is defined in this source file and not in a header, so moc's output for its
// Q_OBJECT is included at the end, after the class.
VF_TEST_GUILESS_MAIN(TestMoveOffer)
#include "TestMoveOffer.moc"
