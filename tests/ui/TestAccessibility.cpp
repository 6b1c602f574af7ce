// The window as assistive technology reads it, through Qt's accessibility
// interfaces (what the AT-SPI bridge serves): every control's name, role,
// state and value, texts that follow what they show, and the press
// actions that install, open and close.

#include "WindowStage.h"

#include "ui/AppCard.h"
#include "ui/HeaderBar.h"
#include "ui/JobView.h"
#include "ui/LinkButton.h"
#include "ui/Mono.h"
#include "ui/MonoButton.h"
#include "ui/Pill.h"
#include "ui/ProgressLine.h"
#include "ui/ProjectCard.h"
#include "ui/ProjectGrid.h"
#include "ui/ProjectLinkButton.h"
#include "ui/QrCodeView.h"
#include "ui/TextBlock.h"
#include "ui/WindowControls.h"
#include "updates/JobBoard.h"

#include "TestMain.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

// Lets a role travel through a test data column, which addColumn and QFETCH handle by way of Qt's
// meta-type system.
Q_DECLARE_METATYPE(QAccessible::Role)

namespace {

// Qt caches and owns the interface, so callers must not delete it, and asking again for the same
// object gives the same one. A null object gives null.
QAccessibleInterface* read(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// What the layer says a control is, in one line a failure can show.
QString said(QObject* object)
{
    // Copes with a missing interface, so that building a failure message can't itself crash.
    QAccessibleInterface* face = read(object);
    if (!face)
        return u"(no interface)"_s;
    return u"%1 | %2 | %3"_s.arg(int(face->role()))
        .arg(face->text(QAccessible::Name), face->text(QAccessible::Description));
}

// Presses a control the way a screen reader does, without a mouse or key event. A failed check
// returns from this helper only; the calling test then carries on with its next line.
void pressThrough(QObject* object)
{
    QAccessibleActionInterface* actions = read(object)->actionInterface();
    QVERIFY(actions);
    // Checked by name first because doAction returns nothing that would tell whether the press was
    // accepted.
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
}

} // namespace

// The update site is started once and put back before every test and data row, while each test
// builds its own stage on it. A test may therefore install or post jobs without the next one
// seeing them.
class TestAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        registerFontsForTests();
        // Fixes the default locale, so that texts formatted with it, such as the month expected
        // below, don't vary with the machine's settings.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(m_site.start());
    }

    void init() { QVERIFY(m_site.reset()); }

    // Controls are given as short paths, which find() resolves against the freshly built window. A
    // path without a slash, such as "app0", means the card itself.
    void everyControlNamed_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description"); // contained in the description
        QTest::newRow("self-update pill") << u"header/selfUpdatePill"_s << QAccessible::Button
                                          << u"Varn Fenn 1.2 \u00B7 Update"_s << QString();
        QTest::newRow("check") << u"header/check"_s << QAccessible::Button << u"Check for updates"_s
                               << u"Last checked at"_s;
        QTest::newRow("phone") << u"header/phone"_s << QAccessible::Button << u"Phone alerts"_s
                               << u"A line on your phone when a long job is done"_s;
        QTest::newRow("what's new") << u"header/link0"_s << QAccessible::Link << u"What's new"_s << u"/changelog"_s;
        QTest::newRow("account") << u"header/link2"_s << QAccessible::Link << u"Account"_s << u"/account"_s;
        QTest::newRow("Orvane card") << u"app0"_s << QAccessible::Grouping << u"Orvane"_s
                                     << u"Not installed. DJ sets, cut on the beat."_s;
        QTest::newRow("Kestrum card") << u"app1"_s << QAccessible::Grouping << u"Kestrum"_s << u"v3.0"_s;
        QTest::newRow("install") << u"app0/install"_s << QAccessible::Button << u"Install \u00B7 0 MB"_s << QString();
        QTest::newRow("open") << u"app1/open"_s << QAccessible::Button << u"Open"_s << QString();
        QTest::newRow("get") << u"app2/get"_s << QAccessible::Button << u"Get"_s << QString();
        QTest::newRow("version") << u"app1/version"_s << QAccessible::StaticText << u"v3.0"_s << QString();
        QTest::newRow("project card") << u"night0"_s << QAccessible::Grouping << u"Night 0"_s << u"Nov"_s;
        QTest::newRow("project link") << u"night0/kestrum"_s << QAccessible::Link << u"Kestrum"_s
                                      << u"Open in Kestrum: kestrum://open?project=night-0"_s;
        // A link that can't be used still has to be found and named, and its description says why
        // it is disabled.
        QTest::newRow("link of an app not installed") << u"night0/orvane"_s << QAccessible::Link << u"Orvane"_s
                                                       << u"Orvane isn't installed"_s;
        QTest::newRow("window controls") << u"header/controls"_s << QAccessible::Grouping << u"Window"_s << QString();
    }

    void everyControlNamed()
    {
        QFETCH(QString, control);
        QFETCH(QAccessible::Role, role);
        QFETCH(QString, name);
        QFETCH(QString, description);
        WindowStage stage(m_site, 1);
        QVERIFY(stage.list());
        QVERIFY(stage.show());
        QObject* object = find(stage, control);
        QVERIFY(object);
        QAccessibleInterface* face = read(object);
        QVERIFY2(face, qPrintable(control));
        QCOMPARE(face->role(), role);
        QCOMPARE(face->text(QAccessible::Name), name);
        // Contained, not equal, because some descriptions go on with text that varies, such as the
        // time after "Last checked at". An empty expectation is contained in any text, so those
        // rows leave the description open.
        QVERIFY2(face->text(QAccessible::Description).contains(description), qPrintable(said(object)));
        // Buttons and links are focusable and pressable; the rest are neither.
        const bool control_ = role == QAccessible::Button || role == QAccessible::Link;
        // A disabled control, such as Orvane's link on the project card, must not offer a press at
        // all. Roles other than button and link take neither branch.
        if (control_ && face->state().disabled) {
            QVERIFY(!face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        } else if (control_) {
            QVERIFY(face->state().focusable);
            QVERIFY(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        }
        // Reachable from the window's own interface, as a screen reader walks the tree.
        QAccessibleInterface* up = face;
        // Climbs until it meets the window or runs out of parents. A control cut off from the tree
        // ends at some other object, and the comparison below then fails.
        while (up->parent() && up->object() != stage.window.get())
            up = up->parent();
        QCOMPARE(up->object(), stage.window.get());
        QCOMPARE(up->role(), QAccessible::Window);
        QCOMPARE(up->text(QAccessible::Name), u"Varn Fenn"_s);
    }

    void statesFollowTheModel()
    {
        WindowStage stage(m_site, 1);
        QVERIFY(stage.show());
        ProjectCard* night = stage.view().nightsGrid().card(0);
        QVERIFY(night);
        // Orvane isn't installed: its link is there but disabled; Kestrum's is usable.
        QVERIFY(read(night->linkButtons().at(0))->state().disabled);
        QVERIFY(!read(night->linkButtons().at(1))->state().disabled);
        // The focused control says so.
        night->linkButtons().at(1)->setFocus(Qt::TabFocusReason);
        QVERIFY(read(night->linkButtons().at(1))->state().focused);
        // The card takes focus as well, although its role is a grouping.
        QVERIFY(read(night)->state().focusable);
    }

    void aMissingDriveIsSaid()
    {
        WindowStage stage(m_site, 0);
        Project project;
        project.id = u"ep-1"_s;
        project.name = u"Episode one"_s;
        project.detail = u"Studio isn't connected"_s;
        project.missing = true;
        project.links = {{u"lunavo"_s, QUrl(u"lunavo://open?folder=x"_s)}};
        // Built straight from the project, outside the window, so its interface has to answer
        // without ever being shown. It is declared after the stage and is thus destroyed before
        // the objects it was given.
        ProjectCard card(project, *stage.fenn);
        // Only the end is compared: the project's own detail comes first, then the notice about
        // the drive.
        QVERIFY(read(&card)->text(QAccessible::Description).endsWith(u"Studio isn't connected. Drive not connected"_s));
        QVERIFY(read(card.linkButtons().first())->state().disabled);
    }

    void theJobIsAProgressBar()
    {
        WindowStage stage(m_site, 0);
        QVERIFY(stage.show());
        AppCard* orvane = stage.view().appCards().first();
        // Posted through the updater, not set on the card. The checks that follow don't run the
        // event loop, so the card must have caught up by the time show() returns.
        JobBoard(stage.updater.get(), u"orvane"_s).show(Job{.fraction = 0.42, .status = u"Downloading\u2026"_s});
        auto* job = orvane->findChild<JobView*>(u"job"_s);
        QVERIFY(job && job->isVisible());

        // The accessor returns a const reference while the accessibility query takes a plain
        // pointer. The cast bridges that; the line is only read.
        QAccessibleInterface* bar = read(const_cast<ProgressLine*>(&job->progress()));
        QCOMPARE(bar->role(), QAccessible::ProgressBar);
        QVERIFY(bar->valueInterface());
        // The fraction is offered as whole percent out of 100, so 0.42 reads 42, and as text
        // "42%".
        QCOMPARE(bar->valueInterface()->currentValue().toInt(), 42);
        QCOMPARE(bar->valueInterface()->maximumValue().toInt(), 100);
        QCOMPARE(bar->text(QAccessible::Value), u"42%"_s);

        QObject* status = const_cast<TextBlock*>(&job->status());
        QCOMPARE(read(status)->role(), QAccessible::StatusBar);
        QCOMPARE(read(status)->text(QAccessible::Name), u"Downloading\u2026"_s);
        QVERIFY(read(orvane)->text(QAccessible::Description).endsWith(u"Downloading\u2026"_s));

        // A new fraction and a failure reach the interfaces as they happen.
        JobBoard(stage.updater.get(), u"orvane"_s)
            .show(Job{.fraction = 0.9, .status = u"Couldn't update Orvane: the disk is full."_s, .failed = true});
        QCOMPARE(read(status)->text(QAccessible::Name), u"Couldn't update Orvane: the disk is full."_s);
        // Read through the interface fetched before the change. A failed job keeps its progress:
        // 0.9 reads 90.
        QCOMPARE(bar->valueInterface()->currentValue().toInt(), 90);
        // "Try again" is there to press.
        QCOMPARE(read(&job->tryAgain())->text(QAccessible::Name), u"Try again"_s);
        QCOMPARE(read(&job->tryAgain())->role(), QAccessible::Button);
    }

    void pressActionsAct()
    {
        WindowStage stage(m_site, 1);
        QVERIFY(stage.list());
        QVERIFY(stage.show());

        // A project's link opens it in its app.
        pressThrough(stage.view().nightsGrid().card(0)->linkButtons().at(1));
        // Exactly one entry shows that a single press opens the project once, and that building
        // the window opened nothing.
        QCOMPARE(stage.rig.workspace.opened.size(), 1);
        QCOMPARE(stage.rig.workspace.opened.first().url, QUrl(u"kestrum://open?project=night-0"_s));

        // The phone-alerts button opens the sheet; its controls are named; Done closes it.
        pressThrough(&stage.view().header().phoneButton());
        // Fetched right after the press, so the sheet must exist as soon as the action returns.
        PhoneAlertsSheet* sheet = stage.view().sheet();
        QVERIFY(sheet);
        QCOMPARE(read(sheet)->role(), QAccessible::Dialog);
        QCOMPARE(read(sheet)->text(QAccessible::Name), u"Phone alerts"_s);
        pressThrough(&sheet->turnOnButton());
        // Alerts have to be on before the pairing code and the token are read below, as both are
        // dereferenced there.
        QVERIFY(sheet->on());
        QVERIFY(sheet->code());
        QAccessibleInterface* code = read(const_cast<QrCodeView*>(sheet->code()));
        QCOMPARE(code->role(), QAccessible::Graphic);
        QCOMPARE(code->text(QAccessible::Name), u"Pairing code"_s);
        QVERIFY(code->text(QAccessible::Description).contains(u"/alerts"_s));
        QVERIFY(!code->text(QAccessible::Description).contains(*sheet->token())); // the token stays off the bus
        QCOMPARE(read(&sheet->turnOffButton())->text(QAccessible::Name), u"Turn alerts off"_s);
        QCOMPARE(read(&sheet->sendButton())->text(QAccessible::Name), u"Send a test"_s);
        QCOMPARE(read(const_cast<Mono*>(&sheet->status()))->role(), QAccessible::StatusBar);
        pressThrough(&sheet->doneButton());
        // Waits for the sheet to go, since closing may need some turns of the event loop. The
        // sheet pointer is not used after this.
        QTRY_VERIFY(!stage.view().phone());

        // Orvane's install pill installs it.
        pressThrough(stage.view().appCards().first()->findChild<Pill*>(u"install"_s));
        // Only the start of a job is checked here, not that the install finishes.
        QVERIFY(stage.updater->jobs().contains(u"orvane"_s));
    }

    void windowControls()
    {
        WindowStage stage(m_site, 0);
        QVERIFY(stage.show());
        QAccessibleInterface* group = read(&stage.view().header().windowControls());
        QCOMPARE(group->childCount(), 3);
        QStringList names;
        for (int i = 0; i < 3; ++i) {
            QAccessibleInterface* button = group->child(i);
            QCOMPARE(button->role(), QAccessible::Button);
            // Parent and index must agree with child(), or a reader walking up and down the tree
            // would lose its place.
            QCOMPARE(button->parent(), group);
            QCOMPARE(group->indexOfChild(button), i);
            QCOMPARE(group->child(i), button); // one object each, asked again
            // Both rectangles are in screen coordinates, so they can be compared directly.
            QVERIFY(group->rect().contains(button->rect()));
            names << button->text(QAccessible::Name);
        }
        // The order counts too: the press below relies on Close being child 0.
        QCOMPARE(names, (QStringList{u"Close"_s, u"Minimise"_s, u"Zoom"_s}));
        // Comes last because it hides the window. The stage still holds the window, so its
        // visibility can be asked afterwards.
        group->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(!stage.window->isVisible());
    }

private:
    // A control by a short path: "header/…", "appN/…", "nightN/…".
    static QObject* find(WindowStage& stage, const QString& path)
    {
        // Splits at the first slash: "night0/kestrum" gives "night0" and "kestrum", and "app0"
        // leaves the rest empty.
        const QString head = path.section(u'/', 0, 0);
        const QString rest = path.section(u'/', 1);
        HeaderBar& header = stage.view().header();
        if (head == u"header"_s) {
            if (rest == u"controls"_s)
                return &header.windowControls();
            // The number follows the four letters, so "link2" is index 2. An index out of range
            // yields null, which the caller's check reports.
            if (rest.startsWith(u"link"_s))
                return header.links().value(rest.mid(4).toInt());
            // Other names are looked up as object names, so renaming a widget's object breaks its
            // row.
            return header.findChild<QWidget*>(rest);
        }
        QWidget* base = nullptr;
        // The digits after the prefix are the index: "app1" is card 1, "night0" is night card 0.
        if (head.startsWith(u"app"_s))
            base = stage.view().appCards().value(head.mid(3).toInt());
        else if (head.startsWith(u"night"_s))
            base = stage.view().nightsGrid().card(head.mid(5).toInt());
        // Returns the card itself when no child is named, and null when the prefix is unknown or
        // there is no such card.
        if (!base || rest.isEmpty())
            return base;
        return base->findChild<QWidget*>(rest);
    }

    // Shared by the whole run: started in initTestCase, reset in init, and handed to each stage.
    UpdateSite m_site;
};

// Real widgets are created here, so this isn't the guiless main the platform tests use.
VF_TEST_MAIN(TestAccessibility)
#include "TestAccessibility.moc"
