/*
 * Builds real project cards against a fake machine in a temporary folder and checks what they show
 * and do. World installs app bundles there and reloads the Fenn that the cards read, while night()
 * supplies one fixed project whose links, detail and missing state a test can vary. The link
 * button tests compare state before and after installs and clicks, and read opened links back from
 * the fake workspace. The rest cover the date line, the name, the badge and the thumbnail, whose
 * picture exists only while the card is shown.
 */
#include "FontsForTests.h"

#include "BundleMaker.h"
#include "FakeWorkspace.h"
#include "catalogue/Fenn.h"
#include "catalogue/Projects.h"
#include "ui/Mono.h"
#include "ui/ProjectCard.h"
#include "ui/ProjectLinkButton.h"
#include "ui/TextBlock.h"
#include "ui/Theme.h"
#include "ui/ThumbnailView.h"

#include "TestMain.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

namespace {

// installAll() writes these same strings into the bundles. If the two differ, an installed app
// isn't matched to its button and the button stays disabled.
const FamilyBundleIDs ids{{QStringLiteral("com.test.Orvane")},
                          {QStringLiteral("com.test.Kestrum")},
                          {QStringLiteral("com.test.Lunavo")}};

// A machine in a temporary folder: apps installed as real bundles, no projects.
struct World {
    // Declared first because the members after it are built from its paths. Members are destroyed
    // in reverse order, so the folder outlives the workspace and the Fenn.
    QTemporaryDir dir;
    FakeWorkspace workspace{Places{.home = dir.filePath(QStringLiteral("home")),
                                   .applications = dir.filePath(QStringLiteral("Applications")),
                                   .appSupport = dir.filePath(QStringLiteral("support")),
                                   .temp = dir.filePath(QStringLiteral("tmp"))}};
    Fenn fenn{Varn::all(ids), workspace};

    // Installing takes two steps: the bundle is written to disk, and its path is recorded in the
    // workspace under the bundle ID. Installing the same ID again adds a second location instead
    // of replacing the first. Nothing is reloaded here; installAll() does that.
    QString install(const QString& name, const QString& bundleID)
    {
        const QString bundle = BundleMaker::make(workspace.places().applications, name,
                                                 BundleMaker::info(bundleID, QStringLiteral("1.0"),
                                                                   QStringLiteral("1")));
        workspace.locations[bundleID].append(bundle);
        return bundle;
    }
    // Names other than the three below are passed over without an error, so a misspelt one shows
    // up only as an app that isn't installed.
    void installAll(const QStringList& apps)
    {
        for (const QString& app : apps) {
            if (app == QStringLiteral("orvane"))
                install(QStringLiteral("Orvane"), QStringLiteral("com.test.Orvane"));
            if (app == QStringLiteral("kestrum"))
                install(QStringLiteral("Kestrum"), QStringLiteral("com.test.Kestrum"));
            if (app == QStringLiteral("lunavo"))
                install(QStringLiteral("Lunavo"), QStringLiteral("com.test.Lunavo"));
        }
        // Reloads once, after all the bundles are in place, and also for an empty list. Cards that
        // already exist learn of new apps through this call.
        fenn.reload();
    }
};

ProjectLink link(const QString& varn)
{
    return {varn, QUrl(varn + QStringLiteral("://open?night=n1"))};
}

// The order of the default links matters: tests take button 0 to be Orvane and button 1 to be
// Kestrum.
Project night(bool missing = false, QList<ProjectLink> links = {link(QStringLiteral("orvane")),
                                                                link(QStringLiteral("kestrum"))})
{
    Project project;
    project.id = QStringLiteral("n1");
    project.name = QStringLiteral("Friday at the Dock");
    // Seconds since the epoch, held as a double.
    project.modified = double(QDateTime(QDate(2025, 1, 15), QTime(12, 0), Qt::UTC).toSecsSinceEpoch());
    project.detail = QStringLiteral("2 sets");
    project.missing = missing;
    project.links = std::move(links);
    return project;
}

// The buffer writes straight into bytes, so bytes must be declared first and outlive it. PNG is
// lossless, which lets the thumbnail test compare exact colours.
QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Qt Test runs a slot ending in _data first, then its partner once for each row. Every test builds
// its own World, so installs and opened links don't carry over.
class TestProjectCard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void linkButtons_data();
    void linkButtons();
    void buttonsFollowReloads();
    void clickOpensTheProjectInThatApp();
    void noButtonsForNoLinks();
    void dateLine_data();
    void dateLine();
    void dateOutOfRange_data();
    void dateOutOfRange();
    void cardShowsTheDateLine();
    void longNameKeepsBothEnds();
    void badge_data();
    void badge();
    void thumbnailAreaIsSixteenByNine();
    void thumbnailDecodedAtDrawnSizeAndDroppedWhenHidden();
};

void TestProjectCard::initTestCase()
{
    registerFontsForTests();
    // A card takes no locale argument, so the default is fixed here. Without it, the expected "Jan
    // 15, 2025" would depend on the machine's settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestProjectCard::linkButtons_data()
{
    QTest::addColumn<bool>("missing");
    QTest::addColumn<QStringList>("installed");
    // For the Orvane and Kestrum buttons, in order.
    QTest::addColumn<QList<bool>>("enabled");
    // Goes with the enabled state: 1.0 for a button that works, 0.4 for one that doesn't, whatever
    // the reason.
    QTest::addColumn<QList<double>>("opacity");
    // Depends only on whether the app is installed. A missing project disables the button but
    // leaves its "Open in" text.
    QTest::addColumn<QStringList>("tooltips");

    const QString openOrvane = QStringLiteral("Open in Orvane");
    const QString openKestrum = QStringLiteral("Open in Kestrum");
    const QString noOrvane = QStringLiteral("Orvane isn't installed");
    const QString noKestrum = QStringLiteral("Kestrum isn't installed");

    QTest::newRow("both installed") << false << QStringList{QStringLiteral("orvane"), QStringLiteral("kestrum")}
                                    << QList<bool>{true, true} << QList<double>{1.0, 1.0}
                                    << QStringList{openOrvane, openKestrum};
    QTest::newRow("one installed") << false << QStringList{QStringLiteral("kestrum")} << QList<bool>{false, true}
                                   << QList<double>{0.4, 1.0} << QStringList{noOrvane, openKestrum};
    QTest::newRow("none installed") << false << QStringList{} << QList<bool>{false, false}
                                    << QList<double>{0.4, 0.4} << QStringList{noOrvane, noKestrum};
    QTest::newRow("missing, both installed: still says what it would open")
        << true << QStringList{QStringLiteral("orvane"), QStringLiteral("kestrum")} << QList<bool>{false, false}
        << QList<double>{0.4, 0.4} << QStringList{openOrvane, openKestrum};
    QTest::newRow("missing, one installed") << true << QStringList{QStringLiteral("orvane")}
                                            << QList<bool>{false, false} << QList<double>{0.4, 0.4}
                                            << QStringList{openOrvane, noKestrum};
}

void TestProjectCard::linkButtons()
{
    QFETCH(bool, missing);
    QFETCH(QStringList, installed);
    QFETCH(QList<bool>, enabled);
    QFETCH(QList<double>, opacity);
    QFETCH(QStringList, tooltips);

    // Declared before the card, so the Fenn the card was given is still there when the card is
    // destroyed.
    World world;
    world.installAll(installed);
    const ProjectCard card(night(missing), world.fenn);
    const auto& buttons = card.linkButtons();
    QCOMPARE(buttons.size(), 2);
    QCOMPARE(buttons[0]->varnID(), QStringLiteral("orvane"));
    QCOMPARE(buttons[1]->varnID(), QStringLiteral("kestrum"));
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(buttons[i]->isEnabled(), enabled[i]);
        QCOMPARE(buttons[i]->opacity(), opacity[i]);
        QCOMPARE(buttons[i]->toolTip(), tooltips[i]);
    }
    QCOMPARE(buttons[0]->text(), QStringLiteral("Orvane"));
    QCOMPARE(buttons[0]->accent(), Theme::accent(0xB9EE79));
}

// The card is made while nothing is installed and is never rebuilt, so the change in its buttons
// can come only from the reload inside installAll().
void TestProjectCard::buttonsFollowReloads()
{
    World world;
    const ProjectCard card(night(), world.fenn);
    QVERIFY(!card.linkButtons()[0]->isEnabled());
    world.installAll({QStringLiteral("orvane")});
    QVERIFY(card.linkButtons()[0]->isEnabled());
    QCOMPARE(card.linkButtons()[0]->toolTip(), QStringLiteral("Open in Orvane"));
    // Only Orvane was installed, so the reload must leave the other button disabled.
    QVERIFY(!card.linkButtons()[1]->isEnabled());
}

void TestProjectCard::clickOpensTheProjectInThatApp()
{
    World world;
    // With only Kestrum installed, one card has a disabled button at 0 and a working one at 1.
    world.installAll({QStringLiteral("kestrum")});
    ProjectCard card(night(), world.fenn);
    card.resize(320, card.heightForWidth(320));
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));

    // A disabled button does nothing.
    QTest::mouseClick(card.linkButtons()[0], Qt::LeftButton);
    QCOMPARE(world.workspace.opened.size(), 0);

    QTest::mouseClick(card.linkButtons()[1], Qt::LeftButton);
    QCOMPARE(world.workspace.opened.size(), 1);
    // Only the end of the path is compared, as the temporary folder has a different name on each
    // run.
    QVERIFY(world.workspace.opened[0].bundlePath.endsWith(QStringLiteral("/Kestrum.app")));
    QCOMPARE(world.workspace.opened[0].url, std::optional(QUrl(QStringLiteral("kestrum://open?night=n1"))));

    // The card itself does nothing when clicked.
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseDClick(&card, Qt::LeftButton, {}, QPoint(5, 5));
    // Still the one opening from the Kestrum button; neither click on the card added another.
    QCOMPARE(world.workspace.opened.size(), 1);
}

void TestProjectCard::noButtonsForNoLinks()
{
    World world;
    // Both apps are installed, so the lack of buttons can come only from the empty list of links.
    world.installAll({QStringLiteral("orvane"), QStringLiteral("kestrum")});
    const ProjectCard card(night(false, {}), world.fenn);
    QVERIFY(card.linkButtons().isEmpty());
    // Searches all descendants, so a button that was created but left out of linkButtons() would
    // be found too.
    QVERIFY(card.findChildren<QAbstractButton*>().isEmpty());
}

void TestProjectCard::dateLine_data()
{
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");
    // Rows carry their own locale, so this test doesn't depend on the default set in
    // initTestCase().
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    QTest::newRow("date and detail") << QStringLiteral("2 sets") << us << QStringLiteral("Jan 15, 2025 \u00B7 2 sets");
    QTest::newRow("no detail: no trailing dot") << QString() << us << QStringLiteral("Jan 15, 2025");
    QTest::newRow("the locale's own order") << QString() << de << QStringLiteral("15. Jan. 2025");
}

void TestProjectCard::dateLine()
{
    QFETCH(QString, detail);
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    // Noon UTC is the same day in every time zone.
    const double modified = double(QDateTime(QDate(2025, 1, 15), QTime(12, 0), Qt::UTC).toSecsSinceEpoch());
    QCOMPARE(ProjectCard::dateLine(modified, detail, locale), expected);
}

// What the window can't show reads like a date that isn't there, the
// distant past; never a conversion of the number to whole milliseconds.
void TestProjectCard::dateOutOfRange_data()
{
    QTest::addColumn<double>("modified");
    // Comparisons with NaN are false, so a check for "too small or too large" alone would let it
    // through.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity();
    // Finite, but far beyond a 64-bit integer. Converting such a double to one is undefined
    // behaviour in C++.
    QTest::newRow("1e300") << 1e300;
    QTest::newRow("-1e300") << -1e300;
    QTest::newRow("year 10000") << Projects::distantFuture;
}

void TestProjectCard::dateOutOfRange()
{
    QFETCH(double, modified);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // The expected text comes from the same function, so the test holds whatever wording the
    // distant past gets. The next check makes sure there is some wording before the dot; otherwise
    // every row could match on a blank date.
    const QString past = ProjectCard::dateLine(Projects::distantPast, QStringLiteral("x"), us);
    QVERIFY(!past.startsWith(QStringLiteral(" \u00B7")));
    QCOMPARE(ProjectCard::dateLine(modified, QStringLiteral("x"), us), past);
}

void TestProjectCard::cardShowsTheDateLine()
{
    World world;
    Project plain = night();
    // With the detail empty, the label must end after the date, with no dot left over.
    plain.detail.clear();
    const ProjectCard withDetail(night(), world.fenn);
    const ProjectCard withoutDetail(plain, world.fenn);
    QCOMPARE(withDetail.dateLabel().text(), QStringLiteral("Jan 15, 2025 \u00B7 2 sets"));
    QCOMPARE(withoutDetail.dateLabel().text(), QStringLiteral("Jan 15, 2025"));
    QCOMPARE(withDetail.dateLabel().textSize(), 9.5);
    QCOMPARE(withDetail.dateLabel().color(), Theme::text3());
}

void TestProjectCard::longNameKeepsBothEnds()
{
    World world;
    Project project = night();
    project.name = QStringLiteral("Beginning of a very long night's name that goes on and on until the End");
    ProjectCard card(project, world.fenn);
    card.resize(260, card.heightForWidth(260));
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    // Asked at the label's real width, which is settled only once the card has been sized and
    // shown.
    const QStringList lines = card.nameLabel().shownLines(card.nameLabel().width());
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith(QStringLiteral("Beginning")), qPrintable(lines[0]));
    QVERIFY2(lines[0].endsWith(QStringLiteral("the End")), qPrintable(lines[0]));
    // The ellipsis. Along with both ends being present, it shows that the cut falls inside the
    // name.
    QVERIFY(lines[0].contains(QChar(0x2026)));
    QVERIFY(lines[0].size() < project.name.size());
}

void TestProjectCard::badge_data()
{
    QTest::addColumn<bool>("missing");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("dot");
    QTest::addColumn<double>("opacity");
    QTest::newRow("recording") << false << QStringLiteral("Rec") << Theme::red() << 1.0;
    QTest::newRow("drive not connected") << true << QStringLiteral("Drive not connected") << Theme::text3() << 0.5;
}

void TestProjectCard::badge()
{
    QFETCH(bool, missing);
    QFETCH(QString, text);
    QFETCH(QColor, dot);
    QFETCH(double, opacity);
    World world;
    const ProjectCard card(night(missing), world.fenn);
    QCOMPARE(card.thumbnail().badgeText(), text);
    QCOMPARE(card.thumbnail().dotColor(), dot);
    QCOMPARE(card.thumbnail().opacity(), opacity);
    // 10 from the top left corner, 20 tall, the label's width plus dot, gap and padding.
    const QRectF badge = card.thumbnail().badgeRect();
    QCOMPARE(badge.topLeft(), QPointF(10, 10));
    QCOMPARE(badge.height(), 20.0);
    // The fixed parts add up to 28, and the sum is rounded up once: a label 30.4 wide gives 58.4,
    // so 59.
    QCOMPARE(badge.width(), std::ceil(8 + 6 + 6 + Mono::measure(text, 9.5).width() + 8));
}

void TestProjectCard::thumbnailAreaIsSixteenByNine()
{
    World world;
    ProjectCard card(night(), world.fenn);
    // The hairline takes one pixel on each side, so 322 leaves 320 for the picture, and 320 * 9 /
    // 16 is 180.
    card.resize(322, card.heightForWidth(322));
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    const QRect area = card.thumbnail().geometry();
    QCOMPARE(area.width(), 320); // inside the card's hairline
    QCOMPARE(area.height(), 180);
}

void TestProjectCard::thumbnailDecodedAtDrawnSizeAndDroppedWhenHidden()
{
    World world;
    Project project = night();
    // At the full height of 400, a 16:9 cut is about 711 wide, so it keeps roughly columns 444 to
    // 1155. The green band from 400 to 1199 covers that, and red appears only in the parts that
    // must be cut away.
    QImage picture(1600, 400, QImage::Format_RGB32); // wider than 16:9: the sides are cut
    picture.fill(Qt::red);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 400; x < 1200; ++x)
            picture.setPixelColor(x, y, Qt::green);
    }
    project.thumb = png(picture);

    ProjectCard card(project, world.fenn);
    card.resize(322, card.heightForWidth(322));
    QVERIFY(card.thumbnail().cover().image().isNull()); // nothing decoded before it is shown
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    // The decoded size is in device pixels: at a ratio of 2, an area of 320 by 180 needs a picture
    // of 640 by 360.
    const QSize pixels = card.thumbnail().size() * card.thumbnail().devicePixelRatioF();
    QTRY_COMPARE(card.thumbnail().cover().image().size(), pixels);
    const QImage& image = card.thumbnail().cover().image();
    // Opposite corners are enough: if the whole picture had been squeezed in, both would be red.
    QCOMPARE(image.pixelColor(0, 0), QColor(Qt::green));
    QCOMPARE(image.pixelColor(image.width() - 1, image.height() - 1), QColor(Qt::green));
    // What the card paints is the picture, not the plain surface it showed before the picture came.
    QTRY_COMPARE(card.grab().toImage().pixelColor(card.thumbnail().geometry().center()), QColor(Qt::green));

    card.hide();
    // Checked without waiting: hiding must drop the picture at once. Showing the card again has to
    // decode it anew, at the same size.
    QVERIFY(card.thumbnail().cover().image().isNull());
    card.show();
    QTRY_COMPARE(card.thumbnail().cover().image().size(), pixels);
}

// The class has Q_OBJECT in a .cpp file, so the generated moc code has to be included after it.
VF_TEST_MAIN(TestProjectCard)
#include "TestProjectCard.moc"
