// The window's content against a real model and updater: the header bar's
// slots and labels, the three sections, the empty states, the grids, and the
// phone-alerts sheet at first display.

#include "FontsForTests.h"
#include "PostedEvents.h"

#include "BundleMaker.h"
#include "Rig.h"
#include "ViewSetup.h"
#include "catalogue/Fenn.h"
#include "platform/BundleInfo.h"
#include "ui/AppMark.h"
#include "ui/EmptyState.h"
#include "ui/FennView.h"
#include "ui/Mono.h"
#include "ui/MonoButton.h"
#include "ui/Pill.h"
#include "ui/ProjectGrid.h"
#include "ui/SectionBlock.h"
#include "ui/SectionHeading.h"
#include "ui/Theme.h"
#include "updates/JobBoard.h"

#include "TestFiles.h"
#include "TestMain.h"
#include "TokenFile.h"

#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Lets the enum be a test data column and be read back with QFETCH.
Q_DECLARE_METATYPE(HeaderBar::Slot)

namespace {

using TestFiles::write;

using TokenFile::token;
using TokenFile::tokenText;

// A release of Varn Fenn for tests that need it listed rather than installed. The build is 120
// whatever the version, above the 100 of the running program, so the row with version 0.9 also
// shows that a higher build alone offers no update.
Release release(const QString& version, const QString& notes)
{
    return Release{.version = version.toStdString(),
                   .build = "120",
                   .url = "https://localhost/releases/VarnFenn-none.zip",
                   .size = 1000,
                   .sha256 = std::string(64, 'a'),
                   .bundleID = "com.varnfenn.VarnFenn",
                   .minMacOS = 14,
                   .notes = notes.toStdString()};
}

// A machine in a temporary folder, a real model and updater, and the view.
struct Stage {
    // ownBundle: where this program runs from; nothing: from no bundle.
    explicit Stage(UpdateSite& site, QStringList arguments = {u"varnfenn"_s},
                   std::optional<QString> ownBundle = std::nullopt)
        : rig(site)
    {
        // Set before the updater is made from the rig. Version 1.0 is what listed releases are
        // measured against: 0.9 offers nothing, 1.2 an update.
        rig.own = OwnApp{.bundleID = u"com.varnfenn.VarnFenn"_s, .bundlePath = std::move(ownBundle),
                         .version = u"1.0"_s, .build = u"100"_s};
        updater = rig.updater();
        fenn = std::make_unique<Fenn>(Varn::all({}), rig.workspace);
        view = std::make_unique<FennView>(*fenn, *updater, viewSetup(rig, site, browsed, std::move(arguments)));
        // Sized but not shown: the first display has effects of its own, such as opening the sheet
        // for --phone, so each test calls show() when it wants them.
        view->resize(1100, 780);
    }

    // Publishes the list and runs a whole check on it, which must end without a problem. A failed
    // QVERIFY in here returns from this helper only: the test is marked failed, but its caller
    // runs on.
    void list(const Manifest& manifest)
    {
        rig.site.publish(manifest);
        QVERIFY(finish(updater->check()));
        QVERIFY(!updater->problem());
    }

    HeaderBar& header() { return view->header(); }

    // The order of the members matters. They are destroyed from the last to the first, so the view
    // goes before the list of opened pages, the model and the updater it was built with, and the
    // rig goes last.
    Rig rig;
    std::unique_ptr<Updater> updater;
    std::unique_ptr<Fenn> fenn;
    QList<QUrl> browsed;
    std::unique_ptr<FennView> view;
};

} // namespace

class TestFennView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        registerFontsForTests();
        // Fixed, so that the time in the check button's tooltip has the same form on every
        // machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(m_site.start());
    }

    // Runs before each test and each data row. The site is shared by the whole class and tests
    // remove or publish its manifest, so each one has to start from a reset site.
    void init() { QVERIFY(m_site.reset()); }

    void sections()
    {
        Stage stage(m_site);
        const QList<SectionBlock*>& sections = stage.view->sections();
        QCOMPARE(sections.size(), 3);
        QCOMPARE(sections[0]->heading().title(), u"APPS."_s);
        QCOMPARE(sections[1]->heading().title(), u"NIGHTS."_s);
        QCOMPARE(sections[2]->heading().title(), u"PODCASTS."_s);
        // No note is nullopt, not an empty string.
        QCOMPARE(sections[0]->heading().note(), std::nullopt);
        QCOMPARE(sections[1]->heading().note(), std::optional(u"Orvane \u00B7 Kestrum"_s));
        QCOMPARE(sections[2]->heading().note(), std::optional(u"Lunavo"_s));
        QCOMPARE(stage.view->grid(), (AdaptiveColumns{.minimum = 250, .spacing = 16}));
    }

    void emptyStatesAndEveryAppCard()
    {
        Stage stage(m_site);
        // isVisible() is true only when the window is shown too. Without this the checks for
        // visible widgets would fail, and those for hidden ones would pass without proving
        // anything.
        stage.view->show();
        QVERIFY(stage.view->noNights().isVisible());
        QVERIFY(stage.view->noEpisodes().isVisible());
        QVERIFY(!stage.view->nightsGrid().isVisible());
        QVERIFY(!stage.view->episodesGrid().isVisible());
        QCOMPARE(stage.view->noNights().message(),
                 u"No nights yet. Drop a night's folder into Orvane or Kestrum and it shows up here."_s);
        QCOMPARE(stage.view->noEpisodes().message(),
                 u"No episodes yet. Open an episode's folder in Lunavo and it shows up here."_s);
        QStringList apps;
        for (const AppCard* card : stage.view->appCards()) {
            QVERIFY(card->isVisible());
            apps.append(card->varn().id);
        }
        // Compares the order as well as the set, so a card that is added, lost or moved fails
        // here.
        QCOMPARE(apps, (QStringList{u"orvane"_s, u"kestrum"_s, u"lunavo"_s}));
    }

    void nightsReplaceTheirEmptyState()
    {
        Stage stage(m_site);
        stage.view->show();
        // Five projects with different modified values, each 1000 above the last, so ordering by
        // that value meets no ties.
        for (int i = 0; i < 5; ++i) {
            write(stage.rig.places.appSupport + u"/Orvane/Projects/night-%1.meta.json"_s.arg(i),
                  "{\"id\":\"night-" + QByteArray::number(i) + "\",\"name\":\"Night " + QByteArray::number(i)
                      + "\",\"modified\":" + QByteArray::number(1700000000000LL + i * 1000) + "}");
        }
        // The files were written after the model was made, so it has to read the folder again. The
        // turn of the event loop then lets the view catch up before it is measured.
        stage.fenn->reload();
        QCoreApplication::processEvents();
        QVERIFY(!stage.view->noNights().isVisible());
        QVERIFY(stage.view->nightsGrid().isVisible());
        QCOMPARE(stage.view->nightsGrid().projects(), stage.fenn->nights());
        QVERIFY(stage.view->noEpisodes().isVisible());
        // The grid fills the page's width, in as many columns as fit it.
        const ProjectGrid& grid = stage.view->nightsGrid();
        // The expected count is worked out from the grid's real width, so the test doesn't depend
        // on how much room a scroll bar takes.
        QCOMPARE(grid.columnCount(), AdaptiveColumns{}.count(grid.width()));
        QCOMPARE(grid.width(), stage.view->page().viewport()->width() - 2 * FennView::sideInset);
        QVERIFY(!grid.cards().isEmpty());
    }

    void checkButton()
    {
        // Removed before anything is checked, so that the first check has no list to fetch and
        // fails.
        m_site.remove(u"/updates/manifest.json"_s);
        Stage stage(m_site);
        MonoButton& check = stage.header().checkButton();
        // Before any check: no tooltip at all.
        QCOMPARE(check.label(), u"Check for updates"_s);
        QCOMPARE(check.toolTip(), QString());

        // A failed check: the failure is the tooltip.
        QVERIFY(finish(stage.updater->check()));
        QVERIFY(stage.updater->problem());
        QCOMPARE(check.label(), u"Couldn't check"_s);
        // The tooltip is the updater's own text, word for word.
        QCOMPARE(check.toolTip(), *stage.updater->problem());

        // A good one: the time it ended.
        m_site.publish(Manifest{.issued = "2025-03-01T10:00:00Z", .apps = {}});
        check.click();
        QTRY_VERIFY(!stage.updater->problem());
        // The click only starts the check, so both the cleared problem and the time are waited for
        // before the label and tooltip are read.
        QTRY_VERIFY(stage.updater->lastCheck());
        QCOMPARE(check.label(), u"Check for updates"_s);
        // Built the way the tooltip should be: local time, in the default locale set in
        // initTestCase(), short format.
        const QString time = QLocale().toString(stage.updater->lastCheck()->toLocalTime().time(), QLocale::ShortFormat);
        QCOMPARE(check.toolTip(), u"Last checked at "_s + time);
        QVERIFY(!time.contains(u"2025"_s)); // a time of day, no date
    }

    // Each row sets up a release, a job, both or neither, and names the one thing the slot should
    // hold. The colour counts only in rows with a job; the others leave it invalid and it is never
    // compared.
    void selfUpdateSlot_data()
    {
        QTest::addColumn<QString>("listed");    // Varn Fenn's release in the list; empty: none
        QTest::addColumn<QString>("job");       // Varn Fenn's job status; empty: no job
        QTest::addColumn<bool>("failed");
        QTest::addColumn<HeaderBar::Slot>("slot");
        QTest::addColumn<QColor>("color");

        using S = HeaderBar::Slot;
        QTest::newRow("nothing") << "" << "" << false << S::Nothing << QColor();
        QTest::newRow("older version listed") << "0.9" << "" << false << S::Nothing << QColor();
        QTest::newRow("newer listed") << "1.2" << "" << false << S::Update << QColor();
        // A job takes the slot although an update is listed as well, so the pill can't be pressed
        // again while one runs.
        QTest::newRow("job wins over the pill") << "1.2" << "Downloading Varn Fenn 1.2\u2026" << false << S::Job
                                                << Theme::text2();
        QTest::newRow("failed job in red") << "1.2" << "Couldn't update Varn Fenn: no." << true << S::Job
                                           << Theme::red();
        // A job doesn't need a listed release to be shown.
        QTest::newRow("job without a list") << "" << "Checking the download\u2026" << false << S::Job
                                            << Theme::text2();
    }

    void selfUpdateSlot()
    {
        QFETCH(QString, listed);
        QFETCH(QString, job);
        QFETCH(bool, failed);
        QFETCH(HeaderBar::Slot, slot);
        QFETCH(QColor, color);

        Stage stage(m_site);
        stage.view->show();
        Manifest manifest{.issued = "2025-03-01T10:00:00Z", .apps = {}};
        if (!listed.isEmpty())
            manifest.apps["varnfenn"] = release(listed, u"Faster start."_s);
        // Runs for the empty list too, so that "nothing" means a good check without a release, not
        // a check that never ran.
        stage.list(manifest);
        if (!job.isEmpty())
            JobBoard(stage.updater.get(), u"varnfenn"_s).show(Job{.fraction = {}, .status = job, .failed = failed});

        const HeaderBar& header = stage.header();
        // There is no turn of the event loop between the job's appearance and these checks, so the
        // header has to follow the updater's jobs at once.
        QCOMPARE(header.slot(), slot);
        // Job status and pill share one slot: at most one of them is visible, and neither when the
        // slot is Nothing.
        QCOMPARE(header.jobStatus().isVisible(), slot == HeaderBar::Slot::Job);
        QCOMPARE(header.updatePill().isVisible(), slot == HeaderBar::Slot::Update);
        if (slot == HeaderBar::Slot::Job) {
            QCOMPARE(header.jobStatus().text(), job);
            QCOMPARE(header.jobStatus().color(), color);
            // When the job goes, the pill comes back if there is an update.
            JobBoard(stage.updater.get(), u"varnfenn"_s).remove();
            // With 1.2 listed the pill is back as soon as the job is gone; in the row without a
            // list the slot stays empty.
            QCOMPARE(header.updatePill().isVisible(), !listed.isEmpty());
            QVERIFY(!header.jobStatus().isVisible());
        }
        // Job rows with a release listed get here too, since their pill has just come back. For
        // 1.2 the title reads "Varn Fenn 1.2 · Update", and the tooltip is the release's notes.
        if (header.updatePill().isVisible()) {
            QCOMPARE(header.updatePill().title(), u"Varn Fenn "_s + listed + u" \u00B7 Update"_s);
            QCOMPARE(header.updatePill().toolTip(), u"Faster start."_s);
            QCOMPARE(*header.updatePill().fill(), Theme::lime());
            QCOMPARE(header.updatePill().ink(), Theme::ink());
            QVERIFY(!header.updatePill().full());
        }
    }

    void updatePillInstallsVarnFenn()
    {
        Stage stage(m_site);
        stage.view->show();
        stage.list(Manifest{.issued = "2025-03-01T10:00:00Z", .apps = {{"varnfenn", release(u"1.2"_s, u"n"_s)}}});
        // Made before the click, so that a signal sent during the click itself is counted.
        QSignalSpy jobs(stage.updater.get(), &Updater::jobsChanged);
        // The header hands out the pill as const, and click() is not a const method.
        const_cast<Pill&>(stage.header().updatePill()).click();
        // wait() sees only signals that come after it is called, so the count is looked at first;
        // otherwise a job started within the click would cost five seconds and fail.
        QVERIFY(jobs.count() > 0 || jobs.wait(5000));
        QVERIFY(stage.updater->jobs().contains(u"varnfenn"_s));
        QCOMPARE(stage.header().slot(), HeaderBar::Slot::Job);
        // The archive isn't there: the job ends failed, in red, and stays.
        QTRY_VERIFY_WITH_TIMEOUT(stage.updater->jobs().value(u"varnfenn"_s).failed, 30000);
        QCOMPARE(stage.header().jobStatus().color(), Theme::red());
    }

    void updatePillUpdatesAndRelaunchesVarnFenn()
    {
        // The program runs from its bundle in Applications; the pill swaps in
        // the new version there and asks for the relaunch of that place.
        QTemporaryDir applications;
        const QString own = BundleMaker::make(applications.path(), u"Varn Fenn"_s,
                                              BundleMaker::info(u"com.varnfenn.VarnFenn"_s, u"1.0"_s, u"100"_s));
        // The applications folder is declared before the stage, so it is still there when the
        // stage and its updater are destroyed.
        Stage stage(m_site, {u"varnfenn"_s}, own);
        stage.view->show();
        // From here on the local variable hides the release() helper above. This release goes with
        // an archive the rig makes, so the install can run to its end.
        Release release = stage.rig.release(stage.rig.archive(u"com.varnfenn.VarnFenn"_s, u"1.2"_s, u"120"_s),
                                            u"/releases/VarnFenn-1.2.zip"_s, u"1.2"_s, u"120"_s);
        // The same ID as in the running bundle and in the archive, so all three name one app.
        release.bundleID = "com.varnfenn.VarnFenn";
        stage.list(Manifest{.issued = "2025-03-01T10:00:00Z", .apps = {{"varnfenn", release}}});
        QCOMPARE(stage.header().slot(), HeaderBar::Slot::Update);

        const_cast<Pill&>(stage.header().updatePill()).click();
        // The relaunch is waited for because it is asked for once the new version is in place, so
        // the bundles on disk can be read straight after it.
        QTRY_COMPARE_WITH_TIMEOUT(stage.rig.relaunched, QStringList{own}, 30000);
        QCOMPARE(BundleInfo::read(own)->version(), std::optional(u"1.2"_s));
        // The old version is moved to the trash, not deleted.
        QCOMPARE(BundleInfo::read(stage.rig.trash.folder() + u"/Varn Fenn.app"_s)->version(), std::optional(u"1.0"_s));
        // A job that succeeds is taken away, while a failed one stays to show its message.
        QVERIFY(!stage.updater->jobs().contains(u"varnfenn"_s));
    }

    void phoneLabelFollowsTheToken()
    {
        Stage stage(m_site);
        QCOMPARE(stage.header().phoneButton().label(), u"Phone alerts"_s);
        QCOMPARE(stage.header().phoneButton().toolTip(), u"A line on your phone when a long job is done"_s);
        write(stage.rig.places.appSupport + u"/Varn Fenn/notify.json"_s, tokenText(token));
        // Not watched: read again when the header is drawn anew.
        stage.header().refresh();
        QCOMPARE(stage.header().phoneButton().label(), u"Phone alerts \u00B7 on"_s);
        // A file with a malformed token counts as no token: the label goes back to plain, as if
        // alerts were off.
        write(stage.rig.places.appSupport + u"/Varn Fenn/notify.json"_s, tokenText(u"abc"_s));
        stage.header().refresh();
        QCOMPARE(stage.header().phoneButton().label(), u"Phone alerts"_s);
    }

    void phoneButtonOpensTheSheetAndItsCloseRedrawsTheLabel()
    {
        Stage stage(m_site);
        stage.view->show();
        QVERIFY(!stage.view->sheet());
        stage.header().phoneButton().click();
        QVERIFY(stage.view->phone());
        QVERIFY(stage.view->sheet());
        // The sheet exists as soon as the button is clicked but may be displayed later, so only
        // its visibility is waited for.
        QTRY_VERIFY(stage.view->sheet()->isVisible());
        QCOMPARE(stage.view->sheet()->windowModality(), Qt::WindowModal);
        stage.view->sheet()->turnOnButton().click();
        QCOMPARE(stage.header().phoneButton().label(), u"Phone alerts"_s); // not redrawn yet
        // Return closes the sheet, and closing it is what redraws the header's label.
        QTest::keyClick(stage.view->sheet(), Qt::Key_Return);
        QVERIFY(!stage.view->phone());
        // phone() turns false at once, but the sheet object goes later, in the event loop.
        QTRY_VERIFY(!stage.view->sheet());
        QCOMPARE(stage.header().phoneButton().label(), u"Phone alerts \u00B7 on"_s);
    }

    // Only a whole argument equal to --phone opens the sheet, wherever it stands in the list.
    // Longer words, a value after it or a single dash do not.
    void phoneArgumentOpensTheSheetAtFirstDisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("opens");
        QTest::newRow("--phone") << QStringList{u"varnfenn"_s, u"--phone"_s} << true;
        QTest::newRow("--phone among others") << QStringList{u"varnfenn"_s, u"--size=1x1"_s, u"--phone"_s} << true;
        QTest::newRow("--phones") << QStringList{u"varnfenn"_s, u"--phones"_s} << false;
        QTest::newRow("--phone=1") << QStringList{u"varnfenn"_s, u"--phone=1"_s} << false;
        QTest::newRow("-phone") << QStringList{u"varnfenn"_s, u"-phone"_s} << false;
        QTest::newRow("none") << QStringList{u"varnfenn"_s} << false;
    }

    void phoneArgumentOpensTheSheetAtFirstDisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, opens);
        // The arguments are handed over when the view is built, but acted on only at its first
        // display.
        Stage stage(m_site, arguments);
        QVERIFY(!stage.view->phone()); // nothing before the first display
        stage.view->show();
        QVERIFY(deliverPosted()); // what the first display set going has run
        QCOMPARE(stage.view->phone(), opens);
        QCOMPARE(stage.view->sheet() != nullptr, opens);
        // Only at the first display.
        if (opens) {
            // Closed first, so that a sheet found after the second show() could only have been
            // opened by that display.
            stage.view->sheet()->doneButton().click();
            QVERIFY(!stage.view->phone());
            stage.view->hide();
            stage.view->show();
            QVERIFY(deliverPosted());
            QVERIFY(!stage.view->phone());
        }
    }

    void linksOpenTheSitesPages()
    {
        Stage stage(m_site);
        QStringList titles;
        // The links work without the window being shown. Pages that would open in a browser are
        // collected in stage.browsed instead, in the order of the clicks.
        for (MonoButton* link : stage.header().links()) {
            titles.append(link->label());
            link->click();
        }
        QCOMPARE(titles, (QStringList{u"What's new"_s, u"Help"_s, u"Account"_s}));
        QCOMPARE(stage.browsed, (QList<QUrl>{m_site.base().resolved(QUrl(u"/changelog"_s)),
                                             m_site.base().resolved(QUrl(u"/install"_s)),
                                             m_site.base().resolved(QUrl(u"/account"_s))}));
    }

private:
    // One server for all the tests. It outlives each Stage, which is local to its test and works
    // with a reference to it.
    UpdateSite m_site;
};

VF_TEST_MAIN(TestFennView)
#include "TestFennView.moc"
