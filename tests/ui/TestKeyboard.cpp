// The window by keyboard alone: Tab and Shift+Tab in reading order through
// the header, the app cards and every project (cards made lazily included),
// Return and Space pressing what has the focus, Escape closing the sheet,
// the window's shortcuts, and the focus ring shown for keyboard focus only.

#include "WindowStage.h"

#include "ui/AppCard.h"
#include "ui/FocusRing.h"
#include "ui/HeaderBar.h"
#include "ui/MonoButton.h"
#include "ui/Pill.h"
#include "ui/ProjectCard.h"
#include "ui/ProjectGrid.h"
#include "ui/ProjectLinkButton.h"
#include "ui/Theme.h"

#include "TestMain.h"

#include <QAction>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

QWidget* focused()
{
    return QApplication::focusWidget();
}

void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* to = focused() ? focused() : QApplication::activeWindow();
    QTest::keyClick(to, Qt::Key(key), modifiers);
}

// What a stop is, in words a failure message can show.
QString describe(const QWidget* widget)
{
    if (!widget)
        return QStringLiteral("(nothing)");
    if (const auto* card = qobject_cast<const ProjectCard*>(widget))
        return QStringLiteral("card ") + card->project().name;
    if (const auto* link = qobject_cast<const ProjectLinkButton*>(widget)) {
        for (const QWidget* up = link->parentWidget(); up; up = up->parentWidget()) {
            if (const auto* card = qobject_cast<const ProjectCard*>(up))
                return link->text() + QStringLiteral(" of ") + card->project().name;
        }
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        for (const QWidget* up = button->parentWidget(); up; up = up->parentWidget()) {
            if (const auto* card = qobject_cast<const AppCard*>(up))
                return card->varn().name + QLatin1Char(' ') + button->text();
        }
        return button->text();
    }
    return QString::fromLatin1(widget->metaObject()->className());
}

// Whether a widget lies wholly inside the page's visible part.
bool inView(const QScrollArea& page, const QWidget* widget)
{
    const QRect shown(widget->mapTo(page.viewport(), QPoint(0, 0)), widget->size());
    return page.viewport()->rect().contains(shown);
}

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        registerFontsForTests();
        QVERIFY(m_site.start());
    }

    void init() { QVERIFY(m_site.reset()); }

    void tabFollowsTheReadingOrder()
    {
        WindowStage stage(m_site, 3);
        QVERIFY(stage.list());
        QVERIFY(stage.show());

        const QStringList expected{
            u"Varn Fenn 1.2 \u00B7 Update"_s, u"Check for updates"_s, u"Phone alerts"_s, u"What's new"_s,
            u"Help"_s, u"Account"_s, u"Orvane Install \u00B7 0 MB"_s, u"Kestrum Open"_s, u"Lunavo Get"_s,
            // Each night: the card, then the one link that can open it (Orvane isn't installed).
            u"card Night 0"_s, u"Kestrum of Night 0"_s, u"card Night 1"_s, u"Kestrum of Night 1"_s,
            u"card Night 2"_s, u"Kestrum of Night 2"_s};
        // The first Tab lands on the first stop, whatever had the focus on activation.
        focused() ? focused()->clearFocus() : void();
        QStringList forward;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            press(Qt::Key_Tab);
            forward << describe(focused());
        }
        QCOMPARE(forward, expected);
        // Round the end to the start, and back again.
        press(Qt::Key_Tab);
        QCOMPARE(describe(focused()), expected.first());
        QStringList backward;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            press(Qt::Key_Backtab, Qt::ShiftModifier);
            backward.prepend(describe(focused()));
        }
        QCOMPARE(backward, expected);
    }

    void lazyCardsKeepTheOrderAndComeIntoView()
    {
        // Far more nights than a screen holds: most cards don't exist until reached.
        const int nights = 60;
        WindowStage stage(m_site, nights);
        QVERIFY(stage.show());
        ProjectGrid& grid = stage.view().nightsGrid();
        QVERIFY(!grid.card(nights - 1));

        grid.reveal(0)->setFocus(Qt::TabFocusReason);
        stage.window->setAttribute(Qt::WA_KeyboardFocusChange);
        for (int i = 0; i < nights; ++i) {
            auto* card = qobject_cast<ProjectCard*>(focused());
            QVERIFY2(card, qPrintable(describe(focused())));
            QCOMPARE(card->project().name, u"Night %1"_s.arg(i));
            QVERIFY2(inView(stage.view().page(), card), qPrintable(card->project().name));
            press(Qt::Key_Tab); // its link
            QCOMPARE(describe(focused()), u"Kestrum of Night %1"_s.arg(i));
            press(Qt::Key_Tab);
        }
        // Past the last night, with no podcasts: round to the header.
        QCOMPARE(describe(focused()), u"Check for updates"_s);

        // Backwards from the header, the last night's link first, made anew.
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(describe(focused()), u"Kestrum of Night %1"_s.arg(nights - 1));
        QVERIFY(inView(stage.view().page(), focused()));

        // Scrolled away by the wheel, the focused card stays where it is in the order.
        QScrollBar* bar = stage.view().page().verticalScrollBar();
        bar->setValue(0);
        QCoreApplication::processEvents();
        QCOMPARE(describe(focused()), u"Kestrum of Night %1"_s.arg(nights - 1));
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(describe(focused()), u"card Night %1"_s.arg(nights - 1));
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(describe(focused()), u"Kestrum of Night %1"_s.arg(nights - 2));
        QVERIFY(inView(stage.view().page(), focused()));
    }

    void keysPress_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }

    void keysPress()
    {
        QFETCH(int, key);
        WindowStage stage(m_site, 2);
        QVERIFY(stage.list());
        QVERIFY(stage.show());
        const auto reach = [&](const QString& stop) {
            for (int i = 0; i < 40 && describe(focused()) != stop; ++i)
                press(Qt::Key_Tab);
            return describe(focused()) == stop;
        };

        // A header link opens its page.
        QVERIFY(reach(u"Help"_s));
        press(key);
        QCOMPARE(stage.browsed, QList<QUrl>{m_site.base().resolved(QUrl(u"/install"_s))});

        // A project's link, and the card itself, open the project in Kestrum.
        const QString kestrum = stage.rig.workspace.locations.value(u"com.varnfenn.Kestrum"_s).first();
        const FakeWorkspace::Opened night0{kestrum, QUrl(u"kestrum://open?project=night-0"_s)};
        QVERIFY(reach(u"Kestrum of Night 0"_s));
        press(key);
        QCOMPARE(stage.rig.workspace.opened, QList<FakeWorkspace::Opened>{night0});
        QVERIFY(reach(u"card Night 1"_s));
        press(key);
        QCOMPARE(stage.rig.workspace.opened.size(), 2);
        QCOMPARE(stage.rig.workspace.opened.last().url, QUrl(u"kestrum://open?project=night-1"_s));

        // Orvane's install pill starts the install: its card follows the job.
        QVERIFY(reach(u"Orvane Install \u00B7 0 MB"_s));
        press(key);
        QVERIFY(stage.updater->jobs().contains(u"orvane"_s));
        // The pill gave way to the job: the focus moved on from its place, not back to the top.
        QCOMPARE(describe(focused()), u"Kestrum Open"_s);
        QCOMPARE(stage.view().appCards().first()->action(), AppCard::Action::Job);
        QTRY_VERIFY_WITH_TIMEOUT(!stage.updater->jobs().contains(u"orvane"_s)
                                     || stage.updater->jobs().value(u"orvane"_s).failed,
                                 30000);
    }

    void theSheetByKeyboard()
    {
        WindowStage stage(m_site, 0);
        QVERIFY(stage.show());
        focused() ? focused()->clearFocus() : void();
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        QCOMPARE(describe(focused()), u"Phone alerts"_s);
        press(Qt::Key_Space);
        QVERIFY(stage.view().phone());
        PhoneAlertsSheet* sheet = stage.view().sheet();
        QVERIFY(sheet);
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        QTRY_COMPARE(QApplication::activeWindow(), sheet);

        // Inside the sheet, Tab goes round its own controls; Space turns alerts on.
        while (focused() != &sheet->turnOnButton() && sheet->isAncestorOf(focused()))
            press(Qt::Key_Tab);
        QCOMPARE(focused(), &sheet->turnOnButton());
        press(Qt::Key_Space);
        QVERIFY(sheet->on());
        QStringList stops;
        for (int i = 0; i < 3; ++i) {
            press(Qt::Key_Tab);
            stops << describe(focused());
        }
        stops.sort();
        QCOMPARE(stops, (QStringList{u"Done"_s, u"Send a test"_s, u"Turn alerts off"_s}));

        // Escape closes it, and the window has the keyboard again.
        press(Qt::Key_Escape);
        QTRY_VERIFY(!stage.view().phone());
        QTRY_VERIFY(!stage.view().sheet());
        QCOMPARE(stage.view().header().phoneLabel(), u"Phone alerts \u00B7 on"_s);
        // The focus goes back to the button that opened it, ring and all, once the window is active again.
        QCOMPARE(stage.window->focusWidget(), &stage.view().header().phoneButton());
        stage.window->activateWindow();
        QTRY_COMPARE(focused(), &stage.view().header().phoneButton());
        QVERIFY(FocusRing::shown(*focused()));
    }

    void shortcuts()
    {
        m_site.remove(u"/updates/manifest.json"_s);
        WindowStage stage(m_site, 0);
        QVERIFY(stage.show());
        QSignalSpy quit(stage.window.get(), &FennWindow::quitRequested);

        // Check for updates: the same as the button, so the failure shows on it.
        QTest::keyClick(stage.window.get(), Qt::Key_R, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(stage.updater->problem(), 30000);
        QCOMPARE(stage.view().header().checkButton().label(), u"Couldn't check"_s);

        QTest::keyClick(stage.window.get(), Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(quit.size(), 1);
        QVERIFY(stage.window->isVisible());

        QTest::keyClick(stage.window.get(), Qt::Key_W, Qt::ControlModifier);
        QVERIFY(!stage.window->isVisible());
    }

    void ringForKeyboardFocusOnly_data()
    {
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QPoint>("edge"); // a point on the ring's light band, in the control
        QTest::newRow("accent pill") << u"Orvane Install \u00B7 0 MB"_s << QPoint(40, 1);
        QTest::newRow("lime pill") << u"Varn Fenn 1.2 \u00B7 Update"_s << QPoint(40, 1);
        QTest::newRow("outlined pill") << u"Lunavo Get"_s << QPoint(40, 1);
        QTest::newRow("header button") << u"Help"_s << QPoint(HeaderBar::buttonInset + 1, 10);
        QTest::newRow("project link") << u"Kestrum of Night 0"_s << QPoint(30, 1);
        QTest::newRow("project card") << u"card Night 0"_s << QPoint(100, 1);
    }

    void ringForKeyboardFocusOnly()
    {
        QFETCH(QString, stop);
        QFETCH(QPoint, edge);
        WindowStage stage(m_site, 1);
        QVERIFY(stage.list());
        QVERIFY(stage.show());
        QWidget* control = nullptr;
        const auto ring = [&] {
            // A card's ring is drawn by a frame over its children: grabbing the card takes them in.
            return control->grab().toImage().pixelColor(edge * control->devicePixelRatioF()).rgb();
        };
        // Focused by the pointer on activation: no ring until a key moves the focus.
        focused()->clearFocus();
        for (int i = 0; i < 40 && describe(focused()) != stop; ++i)
            press(Qt::Key_Tab);
        QCOMPARE(describe(focused()), stop);
        control = focused();
        QCOMPARE(ring(), Theme::text1().rgb());

        // The pointer pressed on it, through the window as the desktop sends
        // it, and released off it, so nothing is clicked: the focus stays,
        // the ring goes.
        QWindow* window = stage.window->windowHandle();
        const QPoint middle = control->mapTo(stage.window.get(), QPoint(control->width() / 2, control->height() / 2));
        QTest::mousePress(window, Qt::LeftButton, {}, middle);
        QVERIFY(control->hasFocus());
        QVERIFY(!FocusRing::shown(*control));
        QVERIFY(ring() != Theme::text1().rgb());
        QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(stage.window->width() / 2, 30));

        // The next key move brings it back.
        press(Qt::Key_Tab);
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), control);
        QCOMPARE(ring(), Theme::text1().rgb());
    }

private:
    UpdateSite m_site;
};

VF_TEST_MAIN(TestKeyboard)
#include "TestKeyboard.moc"
