// The app card against a real updater: its list comes from the local site,
// its jobs are set where an install sets them.

#include "FontsForTests.h"

#include "BundleMaker.h"
#include "Rig.h"
#include "catalogue/Fenn.h"
#include "ui/AppCard.h"
#include "ui/JobView.h"
#include "ui/LinkButton.h"
#include "ui/Mono.h"
#include "ui/Pill.h"
#include "ui/ProgressLine.h"
#include "ui/Spinner.h"
#include "ui/TextBlock.h"
#include "ui/Theme.h"
#include "updates/JobBoard.h"

#include "TestMain.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QEnterEvent>
#include <QMenu>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

// Puts one AppCard through the states an app can be in and checks what it shows and what its
// controls do. Stage sets the scene: install() makes a bundle and reloads the model, list()
// publishes a manifest and has the updater fetch it, and card() builds the widget over both.
// Model, list and job board may change before or after card(), since a card has to follow them.
// Parts of the card are found by type and object name, so renaming one there breaks the tests
// here. The site serves the whole class, while a Stage is built anew for each data row.
Q_DECLARE_METATYPE(AppCard::Action)

using namespace Qt::StringLiterals;

namespace {

// A double column can't hold an empty optional, so a negative value stands for a job without a
// fraction; job() turns it into nullopt before it reaches the board.
constexpr double noFraction = -1;

// The first entry comes from Rig, as do the IDs in install() and releaseOf(), so a bundle made
// here counts as Orvane. No test installs the other two.
FamilyBundleIDs familyIDs()
{
    return {Rig::bundleIDs(), {QStringLiteral("com.varnfenn.Kestrum")}, {QStringLiteral("com.varnfenn.Lunavo")}};
}

// An entry for checking what a card offers, not for completing an install: the hash is filler of
// the right length, 64 hex digits for a SHA-256. With minMacOS at 14, a Stage on system 13 is too
// old for it and the default 26 is not.
Release releaseOf(const QString& version, qint64 size, const QString& notes)
{
    return Release{.version = version.toStdString(),
                   .build = "100", // as every installed copy here: only versions differ
                   .url = "https://localhost/releases/none.zip",
                   .size = size,
                   .sha256 = std::string(64, 'a'),
                   .bundleID = Rig::bundleID().toStdString(),
                   .minMacOS = 14,
                   .notes = notes.toStdString()};
}

// One card of Orvane over a real model and updater in a temporary machine.
struct Stage {
    // The system's version is the updater's: it decides what the card offers.
    explicit Stage(UpdateSite& site, int systemMajor = 26) : rig(site)
    {
        // Set before updater() is called, so the updater is created with this version already in
        // place.
        rig.systemMajor = systemMajor;
        updater = rig.updater();
    }

    // Publishes the list (or none) and lets the updater take it.
    void list(const std::optional<Manifest>& manifest)
    {
        // Without a manifest nothing is published or checked, and the updater stays as it was.
        if (!manifest)
            return;
        rig.site.publish(*manifest);
        // The check has to be over before a card is judged by its outcome, and the line below
        // makes sure that a manifest was really taken.
        QVERIFY(finish(updater->check()));
        QVERIFY(updater->manifest().has_value());
    }
    // Adds a copy of Orvane with the given version. With nullopt the version key is taken out of
    // the bundle's info altogether, which is not the same as an empty version; the empty string
    // passed to info() is just a filler until then.
    void install(const std::optional<QString>& version)
    {
        QVariantMap info = BundleMaker::info(Rig::bundleID(), version.value_or(QString()), QStringLiteral("100"));
        if (!version)
            info.remove(QStringLiteral("CFBundleShortVersionString"));
        // Making the bundle on disk is not enough: its path is also entered under the bundle ID in
        // the Rig's workspace, which is the one the model was built on.
        rig.workspace.locations[Rig::bundleID()].append(
            BundleMaker::make(rig.places.applications, QStringLiteral("Orvane"), info));
        // A card that exists already gets its change from here; pillsAct() and followsTheModel()
        // install under a living card.
        fenn.reload();
    }
    // Builds a new card and destroys the one from an earlier call, so a reference kept from that
    // call is dead. The card belongs to the Stage unless the test releases it from made, as
    // surface() does.
    AppCard& card(int number = 1)
    {
        // The browse callback records the address instead of opening it. It captures this, so the
        // Stage must stay in place and outlive the card.
        made = std::make_unique<AppCard>(
            orvane, number, fenn, *updater,
            AppCard::Setup{.workspace = rig.workspace,
                           .resources = QStringLiteral(VF_SOURCE_DIR "/Resources"),
                           .site = QUrl(QStringLiteral("https://maker.test")),
                           .browse = [this](const QUrl& url) { browsed.append(url); }});
        return *made;
    }

    // The order of these members matters, as they are built downwards and destroyed upwards. The
    // model is built on rig.workspace, so rig comes first; the card is handed orvane, the model
    // and the updater, so made comes last and goes before them.
    Rig rig;
    // Empty until the constructor's body fills it, because systemMajor has to be set first.
    std::unique_ptr<Updater> updater;
    Fenn fenn{Varn::all(familyIDs()), rig.workspace};
    // Taken from the same IDs as the model. The tests rely on the first entry being the app that
    // the list and the job board call "orvane".
    Varn orvane = Varn::all(familyIDs()).first();
    QList<QUrl> browsed;
    std::unique_ptr<AppCard> made;
};

// isVisibleTo() tells whether a pill would show if the card did, so this works for cards that are
// never shown, where isVisible() would be false throughout. The titles keep the order of the
// card's children, so a row expecting "Update to 2.1" before "Open" also fixes that order.
QStringList visiblePills(const AppCard& card)
{
    QStringList titles;
    for (const Pill* pill : card.findChildren<Pill*>()) {
        if (pill->isVisibleTo(&card))
            titles.append(pill->title());
    }
    return titles;
}

// Stops the whole run when nothing matches, since a reference can't be null and a missing part
// means that card and test disagree. The type has to fit as well as the name: findChild() passes
// over an object of that name but of another class.
template <typename T> const T& child(const AppCard& card, const char* name)
{
    const T* found = card.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return *found;
}

} // namespace

// Qt Test runs the private slots as tests; one ending in _data fills the table for its namesake,
// which then runs once for each row.
class TestAppCard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void actionArea_data();
    void actionArea();
    void job_data();
    void job();
    void number_data();
    void number();
    void notesCutAtThreeLines();
    void pillsAct();
    void installStartsAJobAndTryAgainRepeatsIt();
    void doubleClickOpens_data();
    void doubleClickOpens();
    void followsTheModel();
    void surface();
    void icon_data();
    void icon();
    void failureGetsItsThreeLines();
    void wayBackMenu_data();
    void wayBackMenu();

private:
    // Started once in initTestCase() and handed to each Stage's Rig. A test that needs a list
    // publishes its own through Stage::list().
    UpdateSite m_site;
};

void TestAppCard::initTestCase()
{
    // Later tests count lines and compare heights at fixed widths, and those depend on the font
    // that measures the text.
    registerFontsForTests();
    QVERIFY(m_site.start());
}

// The rows follow the card's choice. An installed app gets Update if the list has a newer version
// and Open otherwise. An app that isn't installed gets TooOld if it is listed but the system is
// below its minimum, Install if it is listed and the system will do, and Get if it isn't listed.
void TestAppCard::actionArea_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("version");  // installed version; empty: none in the bundle
    QTest::addColumn<QString>("listed");   // Orvane's release in the list; empty: not listed
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<bool>("anyList");     // whether a list was fetched at all
    QTest::addColumn<int>("system");
    QTest::addColumn<AppCard::Action>("action");
    QTest::addColumn<QStringList>("pills");
    QTest::addColumn<QString>("versionLabel");
    QTest::addColumn<bool>("notesShown");

    using A = AppCard::Action;
    const QString open = QStringLiteral("Open");
    QTest::newRow("installed, no list: open") << true << "1.0" << "" << 0LL << "" << false << 26 << A::Open
                                              << QStringList{open} << "v1.0" << false;
    QTest::newRow("installed, newer listed: update")
        << true << "1.0" << "2.1" << 5'000'000LL << "Faster cuts." << true << 26 << A::Update
        << QStringList{QStringLiteral("Update to 2.1"), open} << "v1.0" << true;
    // Empty notes hide the text but leave the action at Update, so neither can be derived from the
    // other.
    QTest::newRow("update with empty notes: no notes")
        << true << "1.0" << "2.1" << 5'000'000LL << "" << true << 26 << A::Update
        << QStringList{QStringLiteral("Update to 2.1"), open} << "v1.0" << false;
    // An equal version isn't newer, so this is Open; the notes in the list stay hidden because
    // they belong to an update.
    QTest::newRow("installed, same version listed: open")
        << true << "2.1" << "2.1" << 5'000'000LL << "Faster cuts." << true << 26 << A::Open << QStringList{open}
        << "v2.1" << false;
    QTest::newRow("installed without a version: v?")
        << true << "" << "" << 0LL << "" << false << 26 << A::Open << QStringList{open} << "v?" << false;
    // System 13 is below the 14 that releaseOf() asks for, so no pill is left and the "tooOld"
    // text takes their place.
    QTest::newRow("not installed, system too old") << false << "" << "2.1" << 5'000'000LL << "" << true << 13
                                                   << A::TooOld << QStringList{} << "Not installed" << false;
    QTest::newRow("installed is never too old") << true << "1.0" << "" << 0LL << "" << false << 13 << A::Open
                                                << QStringList{open} << "v1.0" << false;
    // The size is cut to whole millions of bytes: 149'999'999 / 1'000'000 gives 149. Rounding
    // would give 150, and dividing by 1024 × 1024 would give 143.
    QTest::newRow("not installed, listed: install, whole MB")
        << false << "" << "2.1" << 149'999'999LL << "Faster cuts." << true << 26 << A::Install
        << QStringList{QStringLiteral("Install \u00B7 149 MB")} << "Not installed" << false;
    // The same cut takes 999'999 bytes down to 0, where rounding would give 1.
    QTest::newRow("under a megabyte: 0 MB") << false << "" << "2.1" << 999'999LL << "" << true << 26 << A::Install
                                            << QStringList{QStringLiteral("Install \u00B7 0 MB")} << "Not installed"
                                            << false;
    QTest::newRow("not installed, no list: get") << false << "" << "" << 0LL << "" << false << 26 << A::Get
                                                 << QStringList{QStringLiteral("Get")} << "Not installed" << false;
    QTest::newRow("not installed, list without the app: get")
        << false << "" << "" << 0LL << "" << true << 26 << A::Get << QStringList{QStringLiteral("Get")}
        << "Not installed" << false;
}

// Installs and lists before building the card, so this checks the state a card finds when it is
// made. followsTheModel() covers changes that come later.
void TestAppCard::actionArea()
{
    QFETCH(bool, installed);
    QFETCH(QString, version);
    QFETCH(QString, listed);
    QFETCH(qint64, size);
    QFETCH(QString, notes);
    QFETCH(bool, anyList);
    QFETCH(int, system);
    QFETCH(AppCard::Action, action);
    QFETCH(QStringList, pills);
    QFETCH(QString, versionLabel);
    QFETCH(bool, notesShown);

    Stage stage(m_site, system);
    // In an installed row an empty version column means a bundle without the version key, hence
    // nullopt and not an empty string.
    if (installed)
        stage.install(version.isEmpty() ? std::nullopt : std::optional(version));
    if (anyList) {
        Manifest manifest{.issued = "2025-03-01T10:00:00Z", .apps = {}};
        // Lunavo is in each list, so a row that leaves Orvane out tests a list without this app
        // and not an empty list.
        manifest.apps["lunavo"] = releaseOf(QStringLiteral("3.0"), 1, QString());
        if (!listed.isEmpty())
            manifest.apps["orvane"] = releaseOf(listed, size, notes);
        stage.list(manifest);
    }
    const AppCard& card = stage.card();

    QCOMPARE(card.action(), action);
    QCOMPARE(visiblePills(card), pills);
    QCOMPARE(child<Mono>(card, "version").text(), versionLabel);
    QCOMPARE(child<TextBlock>(card, "notes").isVisibleTo(&card), notesShown);
    if (notesShown)
        QCOMPARE(child<TextBlock>(card, "notes").text(), notes);
    QCOMPARE(child<JobView>(card, "job").isVisibleTo(&card), false);
    QCOMPARE(child<Mono>(card, "tooOld").isVisibleTo(&card), action == AppCard::Action::TooOld);
    // Checked in rows without a list too, so the text can't depend on a listed minimum; the action
    // decides just whether it shows.
    QCOMPARE(child<Mono>(card, "tooOld").text(), QStringLiteral("Needs macOS 14"));
    if (action == AppCard::Action::Update) {
        // The two pills must look different: the update is filled and full, the one beside it
        // neither. That second pill is a child of its own, "openBeside", not the "open" pill that
        // pillsAct() clicks.
        QVERIFY(child<Pill>(card, "update").fill().has_value());
        QVERIFY(child<Pill>(card, "update").full());
        QVERIFY(!child<Pill>(card, "openBeside").fill().has_value());
        QVERIFY(!child<Pill>(card, "openBeside").full());
    }
}

// The fraction chooses between bar and spinner. A running job shows the bar if it has a fraction
// and the spinner if not. A failed one keeps its bar, as at 0.7, but has no spinner, so a failure
// without a fraction shows neither.
void TestAppCard::job_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("newer");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<bool>("bar");
    QTest::addColumn<bool>("spinner");
    QTest::addColumn<QColor>("statusColour");
    QTest::addColumn<bool>("tryAgain");

    QTest::newRow("downloading, wins over update") << true << true << 0.4 << false << true << false << Theme::text2()
                                                  << false;
    QTest::newRow("a step, wins over open") << true << false << noFraction << false << false << true
                                            << Theme::text2() << false;
    QTest::newRow("a step of a first install") << false << false << noFraction << false << false << true
                                               << Theme::text2() << false;
    QTest::newRow("failed while downloading: bar, red, try again together")
        << true << true << 0.7 << true << true << false << Theme::red() << true;
    QTest::newRow("failed between steps") << false << false << noFraction << true << false << false << Theme::red()
                                          << true;
}

// The card is built before the job appears, so it has to take the job over from whatever it was
// showing, and give its place back when the job is removed.
void TestAppCard::job()
{
    QFETCH(bool, installed);
    QFETCH(bool, newer);
    QFETCH(double, fraction);
    QFETCH(bool, failed);
    QFETCH(bool, bar);
    QFETCH(bool, spinner);
    QFETCH(QColor, statusColour);
    QFETCH(bool, tryAgain);

    Stage stage(m_site);
    if (installed)
        stage.install(QStringLiteral("1.0"));
    if (newer)
        stage.list(Manifest{.issued = "2025-03-01T10:00:00Z",
                            .apps = {{"orvane", releaseOf(QStringLiteral("2.1"), 1, QStringLiteral("n"))}}});
    AppCard& card = stage.card();
    const QString status = failed ? QStringLiteral("Couldn't update Orvane: the download broke off.")
                                  : QStringLiteral("Checking the download\u2026");
    // The JobBoard is a temporary, but the job outlives it in the updater. That is why the checks
    // below still see it and why a second JobBoard for the same app can remove it.
    JobBoard(stage.updater.get(), QStringLiteral("orvane"))
        .show(Job{.fraction = fraction < 0 ? std::nullopt : std::optional(fraction), .status = status,
                  .failed = failed});

    QCOMPARE(card.action(), AppCard::Action::Job);
    // A job hides even Open. The list stays empty after a failure as well, because "Try again" is
    // not a Pill.
    QCOMPARE(visiblePills(card), QStringList());
    const JobView& view = child<JobView>(card, "job");
    QVERIFY(view.isVisibleTo(&card));
    QCOMPARE(view.progress().isVisibleTo(&card), bar);
    if (bar)
        QCOMPARE(view.progress().fraction(), fraction);
    QCOMPARE(view.progress().tint(), Theme::accent(stage.orvane.color));
    QCOMPARE(view.spinner().isVisibleTo(&card), spinner);
    QCOMPARE(view.status().text(), status);
    QCOMPARE(view.status().color(), statusColour);
    QCOMPARE(view.status().maxLines(), 3);
    QCOMPARE(view.tryAgain().isVisibleTo(&card), tryAgain);

    // When the job goes, the card's own case returns.
    JobBoard(stage.updater.get(), QStringLiteral("orvane")).remove();
    // What returns depends on the row: Update where a newer version is listed, Open where the app
    // is just installed, Get where it is neither installed nor listed.
    QVERIFY(card.action() != AppCard::Action::Job);
    QVERIFY(!view.isVisibleTo(&card));
}

// Numbers are padded to at least two digits and never cut: 3 becomes 03, while 100 keeps all
// three.
void TestAppCard::number_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("1") << 1 << QStringLiteral("No. 01");
    QTest::newRow("3") << 3 << QStringLiteral("No. 03");
    QTest::newRow("12") << 12 << QStringLiteral("No. 12");
    QTest::newRow("100") << 100 << QStringLiteral("No. 100");
}

void TestAppCard::number()
{
    QFETCH(int, number);
    QFETCH(QString, text);
    QCOMPARE(AppCard::numberText(number), text);
    Stage stage(m_site);
    QCOMPARE(child<Mono>(stage.card(number), "number").text(), text);
}

void TestAppCard::notesCutAtThreeLines()
{
    Stage stage(m_site);
    stage.install(QStringLiteral("1.0"));
    // Twelve repeats come to almost 400 characters, more than three lines hold in a card 300 wide.
    const QString notes = QStringLiteral("Beat grids follow tempo changes. ").repeated(12);
    stage.list(Manifest{.issued = "2025-03-01T10:00:00Z", .apps = {{"orvane", releaseOf(QStringLiteral("2.1"), 1, notes)}}});
    AppCard& card = stage.card();
    card.resize(300, 400);
    card.show();
    // The widths and heights below are settled by the layout, so the window has to be up before
    // they are read.
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    const TextBlock& shown = child<TextBlock>(card, "notes");
    QCOMPARE(shown.maxLines(), 3);
    const QStringList lines = shown.shownLines(shown.width());
    QCOMPARE(lines.size(), 3);
    // The last line shown ends in an ellipsis, U+2026, as the sign that there is more text.
    QVERIFY(lines.last().endsWith(QChar(0x2026)));
    // 10 above the text, three lines of it.
    QCOMPARE(shown.height(), shown.heightForWidth(shown.width()));
}

void TestAppCard::pillsAct()
{
    Stage stage(m_site);
    AppCard& card = stage.card();
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));

    // Nothing is installed or listed yet, so the card offers Get, which passes on the site's
    // address and must leave the workspace alone.
    QTest::mouseClick(card.findChild<Pill*>(QStringLiteral("get")), Qt::LeftButton);
    QCOMPARE(stage.browsed, QList<QUrl>{QUrl(QStringLiteral("https://maker.test"))});
    QVERIFY(stage.rig.workspace.opened.isEmpty());

    // The same card goes from Get to Open while it is on screen, so the next click also proves
    // that the new pill works without a rebuild.
    stage.install(QStringLiteral("1.0"));
    QCOMPARE(card.action(), AppCard::Action::Open);
    QTest::mouseClick(card.findChild<Pill*>(QStringLiteral("open")), Qt::LeftButton);
    QCOMPARE(stage.rig.workspace.opened.size(), 1);
    // The app is opened by itself, with no address passed along. The count of browsed addresses
    // stays at 1, left from the Get click.
    QCOMPARE(stage.rig.workspace.opened[0].url, std::nullopt);
    QCOMPARE(stage.browsed.size(), 1);
}

void TestAppCard::installStartsAJobAndTryAgainRepeatsIt()
{
    Stage stage(m_site);
    // Listed, but the archive isn't on the site: the install fails at its download.
    stage.list(Manifest{.issued = "2025-03-01T10:00:00Z",
                        .apps = {{"orvane", Release{.version = "2.1", .build = "210",
                                                   .url = stage.rig.site.url(QStringLiteral("/releases/gone.zip"))
                                                              .toStdString(),
                                                   .size = 10, .sha256 = std::string(64, 'a'),
                                                   .bundleID = Rig::bundleID().toStdString(), .minMacOS = 14,
                                                   .notes = ""}}}});
    AppCard& card = stage.card();
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QCOMPARE(card.action(), AppCard::Action::Install);

    QSignalSpy jobs(stage.updater.get(), &Updater::jobsChanged);
    QTest::mouseClick(card.findChild<Pill*>(QStringLiteral("install")), Qt::LeftButton);
    // The click may return before the job is on the board, so this waits for it.
    QTRY_COMPARE(card.action(), AppCard::Action::Job);
    // The install makes a real request to the site, hence the generous limit of 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(stage.updater->jobs().value(QStringLiteral("orvane")).failed, 30000);
    const JobView& view = child<JobView>(card, "job");
    QCOMPARE(view.status().color(), Theme::red());
    QVERIFY(view.tryAgain().isVisibleTo(&card));

    // The failed job is still on the board, so its failed flag alone can't show that a second
    // attempt began. The count of changes can: it has to grow during the click itself, because
    // nothing waits between the click and the check.
    const qsizetype before = jobs.size();
    QTest::mouseClick(card.findChild<QAbstractButton*>(QStringLiteral("tryAgain")), Qt::LeftButton);
    QVERIFY(jobs.size() > before);
    QTRY_VERIFY_WITH_TIMEOUT(stage.updater->jobs().value(QStringLiteral("orvane")).failed, 30000);
}

void TestAppCard::doubleClickOpens_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("opened");
    QTest::newRow("installed, on the surface") << true << QPoint(6, 6) << 1;
    QTest::newRow("installed, on the name") << true << QPoint(120, 60) << 1;
    // The same operation as "Open": the model does nothing for an app that isn't there.
    QTest::newRow("not installed") << false << QPoint(6, 6) << 0;
}

void TestAppCard::doubleClickOpens()
{
    QFETCH(bool, installed);
    QFETCH(QPoint, at);
    QFETCH(int, opened);
    Stage stage(m_site);
    if (installed)
        stage.install(QStringLiteral("1.0"));
    AppCard& card = stage.card();
    // A fixed size keeps the points of the table on the same parts of the card in each row.
    card.resize(300, 260);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QTest::mouseDClick(&card, Qt::LeftButton, {}, at);
    QCOMPARE(stage.rig.workspace.opened.size(), opened);
    // A double click means Open whatever pill is showing. Without the app the card offers Get, and
    // still the site must not be opened.
    QVERIFY(stage.browsed.isEmpty());
}

// One card goes through Get, Open and Update. The first change reaches it through the model and
// the second through the updater's new list, so it has to listen to both.
void TestAppCard::followsTheModel()
{
    Stage stage(m_site);
    AppCard& card = stage.card();
    QCOMPARE(card.action(), AppCard::Action::Get);
    stage.install(QStringLiteral("1.4"));
    QCOMPARE(card.action(), AppCard::Action::Open);
    QCOMPARE(child<Mono>(card, "version").text(), QStringLiteral("v1.4"));
    stage.list(Manifest{.issued = "2025-03-01T10:00:00Z", .apps = {{"orvane", releaseOf(QStringLiteral("2.1"), 1, QStringLiteral("n"))}}});
    QCOMPARE(card.action(), AppCard::Action::Update);
}

void TestAppCard::surface()
{
    Stage stage(m_site);
    // Declared after the stage, so it is destroyed first and takes the card with it while the
    // model and updater are still there.
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    AppCard& card = stage.card();
    layout->addWidget(stage.made.release()); // the row owns it now
    // The height asked for is well below 236, so the card can reach that only by its own minimum.
    row.resize(340, 100);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    // The full width offered, at least 236 tall.
    QCOMPARE(card.width(), 340);
    QVERIFY(card.height() >= 236);

    // Paints the card into a transparent image. Passing DrawChildren alone leaves out the window
    // background that render() adds by default, so a pixel the card doesn't paint keeps alpha 0,
    // which the corner check needs.
    const auto pixel = [&card](QPoint at) {
        QImage image(card.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        card.render(&image, {}, {}, QWidget::DrawChildren);
        return image.pixelColor(at);
    };
    // Where the offscreen pointer happens to be is not this test's business.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&card, &leave);
    QVERIFY(!card.hover());
    const QPoint blank(8, 130); // inside the border, left of the content
    QCOMPARE(pixel(blank).rgb(), Theme::bg1().rgb());
    // Halfway along the width of 340 and one pixel down, so within the bar and far from the
    // rounded corners.
    QCOMPARE(pixel(QPoint(170, 1)).rgb(), Theme::accent(stage.orvane.color).rgb()); // the accent bar
    QCOMPARE(pixel(QPoint(0, 0)).alpha(), 0);                                       // outside the rounded corner

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&card, &enter);
    QVERIFY(card.hover());
    QCOMPARE(pixel(blank).rgb(), Theme::bg2().rgb());
    // sendEvent() doesn't take ownership, so the leave event from above can be sent again.
    QCoreApplication::sendEvent(&card, &leave);
    QVERIFY(!card.hover());
    QCOMPARE(pixel(blank).rgb(), Theme::bg1().rgb());
}

void TestAppCard::icon_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("hasIcon");
    QTest::newRow("installed with an icon: its own") << true << true;
    QTest::newRow("installed without one: ours") << true << false;
    QTest::newRow("not installed: ours") << false << false;
}

void TestAppCard::icon()
{
    QFETCH(bool, installed);
    QFETCH(bool, hasIcon);
    // A colour none of our marks has.
    const QColor own(255, 0, 255);
    Stage stage(m_site);
    if (installed)
        stage.install(QStringLiteral("1.0"));
    if (hasIcon) {
        QImage image(128, 128, QImage::Format_ARGB32);
        image.fill(own);
        // The picture is stored under the bundle's path, so this has to come after install(),
        // which enters that path.
        stage.rig.workspace.icons.insert(stage.rig.workspace.locations.value(Rig::bundleID()).value(0), image);
    }
    AppCard& card = stage.card();
    const QLabel& icon = child<QLabel>(card, "icon");
    QCOMPARE(icon.size(), QSize(52, 52));
    // Loaded on a worker, so it arrives a little later.
    QTRY_VERIFY(!icon.pixmap().isNull());
    // The label's size is in logical pixels and the pixmap's in device pixels: at a ratio of 2, 52
    // × 52 becomes 104 × 104.
    QCOMPARE(icon.pixmap().size(), QSize(52, 52) * card.devicePixelRatioF());
    const QImage shown = icon.pixmap().toImage();
    // Works both ways: with an icon the centre must have its colour, and in the other rows it must
    // not.
    QCOMPARE(shown.pixelColor(shown.rect().center()) == own, hasIcon);
}

void TestAppCard::failureGetsItsThreeLines()
{
    Stage stage(m_site);
    AppCard& card = stage.card();
    JobBoard(stage.updater.get(), QStringLiteral("orvane"))
        .show(Job{.fraction = 0.5,
                  .status = QStringLiteral("Couldn't install Orvane: the download from localhost isn't the file the "
                                           "update list describes, so it was thrown away. Nothing was changed."),
                  .failed = true});
    // Asked for after the job is shown, so the height allows for the wrapped message.
    card.resize(300, card.heightForWidth(300));
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    const TextBlock& status = child<JobView>(card, "job").status();
    QCOMPARE(status.lineCount(status.width()), 3);
    // Laid out as tall as its lines, not one line of a plain size hint.
    QCOMPARE(status.height(), status.heightForWidth(status.width()));
    QVERIFY(child<JobView>(card, "job").tryAgain().geometry().top() >= status.geometry().bottom());
}

// The installed copy is 2.1 in each row. A copy in the Trash counts if it is older and its seal
// holds, so 2.0 is offered unless tampered with, and 2.1 and 2.2 are not.
void TestAppCard::wayBackMenu_data()
{
    QTest::addColumn<QString>("inTrash"); // the version of the copy in the Trash, "" none
    QTest::addColumn<bool>("tampered");
    QTest::addColumn<QString>("item");    // the menu's one item, "" no menu
    QTest::newRow("an earlier copy") << u"2.0"_s << false << u"Go back to 2.0"_s;
    QTest::newRow("nothing in the Trash") << QString() << false << QString();
    QTest::newRow("an earlier copy that fails its seal") << u"2.0"_s << true << QString();
    QTest::newRow("only a newer copy") << u"2.2"_s << false << QString();
    QTest::newRow("the same version") << u"2.1"_s << false << QString();
}

// The context menu is there only when the way back is, and opens from the
// mouse, the menu key (as the platform delivers it) and Shift+F10; its item
// goes back through the updater.
void TestAppCard::wayBackMenu()
{
    QFETCH(QString, inTrash);
    QFETCH(bool, tampered);
    QFETCH(QString, item);
    Stage stage(m_site);
    stage.install(u"2.1"_s);
    // The path of the installed copy, read before anything changes. The older copy goes into the
    // Trash with it, and after the way back it is expected as the Trash's latest place.
    const QString target = stage.fenn.installed().value(u"orvane"_s).path;
    if (!inTrash.isEmpty()) {
        const QString copy = BundleMaker::make(stage.rig.dir.filePath(u"old"_s), u"Orvane"_s,
                                               BundleMaker::info(Rig::bundleID(), inTrash, u"100"_s));
        // The seal covers what is in the bundle, so one added folder is enough to break it.
        if (tampered)
            QVERIFY(QDir().mkpath(copy + u"/Contents/Resources/tampered"_s));
        // Done before the card is built, so that its first look at the Trash already finds the
        // copy.
        QVERIFY(stage.rig.trash.moveToTrash(copy, target).ok());
    }
    AppCard& card = stage.card();
    // The card looks into the Trash on its own time, and its title means nothing until the first
    // signal. The spy is attached before events run again, so it can't miss that one. Rows without
    // a way back wait for the signal too.
    QSignalSpy read(&card, &AppCard::wayBackChanged);
    card.resize(300, 260);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QTRY_VERIFY(read.size() >= 1);
    QCOMPARE(card.wayBackTitle().value_or(QString()), item);

    Pill* open = card.findChild<Pill*>(u"open"_s);
    QVERIFY(open && open->isVisibleTo(&card));
    // The keyboard events below go to this pill, so they also prove that the card gets them from a
    // child.
    open->setFocus();
    // Reads the first item of the open menu, closes it and waits until the card has let go of it,
    // so that the next way of opening starts without one. The answer names the way, as in "Go back
    // to 2.0 (right click)", or just " (right click)" without a menu, so a failed compare tells
    // which of the three it was. A menu that won't go adds "still open: " and fails the compare.
    const auto opened = [&card](const char* how) {
        QMenu* menu = card.contextMenu();
        const QString said = menu && menu->isVisible() ? menu->actions().value(0)->text() : QString();
        if (menu)
            menu->close();
        const bool gone = QTest::qWaitFor([&card] { return !card.contextMenu(); });
        return (gone ? said : u"still open: "_s + said) + u" ("_s + QLatin1StringView(how) + u')';
    };
    const QString expected = item.isEmpty() ? QString() : item;
    // Through the window, as the platform delivers a click: Qt makes the
    // context menu event of it.
    QTest::mouseClick(card.windowHandle(), Qt::RightButton, {}, QPoint(6, 6));
    QCOMPARE(opened("right click"), expected + u" (right click)"_s);
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
    QApplication::sendEvent(open, &menuKey);
    QCOMPARE(opened("menu key"), expected + u" (menu key)"_s);
    // Sent as a plain key press, with no context menu event made for it here, unlike the menu key
    // above.
    QTest::keyClick(open, Qt::Key_F10, Qt::ShiftModifier);
    QCOMPARE(opened("Shift+F10"), expected + u" (Shift+F10)"_s);
    if (item.isEmpty())
        return;

    // Taken from the keyboard: the item is chosen already, Enter goes back.
    QTest::keyClick(open, Qt::Key_F10, Qt::ShiftModifier);
    QVERIFY(card.contextMenu());
    QCOMPARE(card.contextMenu()->activeAction(), card.contextMenu()->actions().value(0));
    card.contextMenu()->activeAction()->trigger();
    // The model has to report the older version by itself, as the test doesn't reload it. The
    // exchange of the bundles takes a while, so this waits up to 30 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(stage.fenn.installed().value(u"orvane"_s).version, std::optional(inTrash), 30000);
    QCOMPARE(stage.rig.trash.places.last(), target);
    // Now only the newer copy is in the Trash: no way back, no menu.
    QTRY_VERIFY(!card.wayBackTitle());
}

VF_TEST_MAIN(TestAppCard)
#include "TestAppCard.moc"
