// What an update link does: the question, and after a yes the check, the
// reload and the update, in that order; after anything else nothing at all.

#include "app/UrlEvents.h"
#include "ui/ModalAlert.h"

#include "TestMain.h"

#include <QSignalSpy>
#include <QTest>

#include <QCoroTimer>

#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class TestUrlEvents : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row. They all share this one object, so the
    // records and the answer of the last run have to be reset.
    void init()
    {
        steps.clear();
        asked.clear();
        answer = 1;
        // Stands in for the dialog: it notes the question's text and answers at once with a
        // button's index.
        ModalAlert::setAnswerer([this](const ModalAlert::Question& question) {
            asked.append(question.text);
            return answer;
        });
    }

    // The answerer holds a pointer to this object, so it is taken out again after each test.
    void cleanup() { ModalAlert::setAnswerer({}); }

    void notNowChangesNothing()
    {
        UrlEvents events(Varn::all({}), u"updates.example.com"_s, recording());
        // The spy has to be connected before open(), or an idle signal sent during the call would
        // be missed.
        QSignalSpy idle(&events, &UrlEvents::idle);
        events.open(u"varnfenn://update?app=orvane"_s);
        QTRY_COMPARE(idle.count(), 1);
        // A yes starts its check before the events go idle, so nothing can come later.
        QCOMPARE(asked, QStringList{u"Update Orvane?"_s});
        QVERIFY(steps.isEmpty());
    }

    void updateChecksReloadsAndUpdatesInOrder()
    {
        answer = 0;
        UrlEvents events(Varn::all({}), u"updates.example.com"_s, recording());
        // Two app items on purpose: the first one, lunavo, must be the app that is both asked
        // about and updated.
        events.open(u"varnfenn://update?app=lunavo&app=orvane"_s);
        QTRY_COMPARE(steps.size(), 5);
        QCOMPARE(steps, (QStringList{u"check started"_s, u"check ended"_s, u"reload started"_s, u"reload ended"_s,
                                     u"update lunavo"_s}));
        QCOMPARE(asked, QStringList{u"Update Lunavo?"_s});
    }

    void linksThatAreNotUpdateLinksAskNothing_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("host Update") << u"varnfenn://Update?app=orvane"_s;
        QTest::newRow("empty value") << u"varnfenn://update?app="_s;
        QTest::newRow("unknown app") << u"varnfenn://update?app=paint"_s;
        QTest::newRow("no query") << u"varnfenn://update"_s;
    }

    void linksThatAreNotUpdateLinksAskNothing()
    {
        QFETCH(QString, link);
        // Yes is the answer here, so a question asked by mistake would also leave steps behind.
        answer = 0;
        UrlEvents events(Varn::all({}), u"updates.example.com"_s, recording());
        QSignalSpy idle(&events, &UrlEvents::idle);
        events.open(link);
        QTRY_COMPARE(idle.count(), 1);
        QVERIFY(asked.isEmpty());
        QVERIFY(steps.isEmpty());
    }

    void eachLinkIsAskedAboutInTurn()
    {
        UrlEvents events(Varn::all({}), u"updates.example.com"_s, recording());
        events.open(u"varnfenn://update?app=kestrum"_s);
        // This link names no app. It takes its turn without a question and must not hold up the
        // one after it.
        events.open(u"varnfenn://nothing"_s);
        events.open(u"varnfenn://update?app=orvane"_s);
        QTRY_COMPARE(asked.size(), 2);
        QCOMPARE(asked, (QStringList{u"Update Kestrum?"_s, u"Update Orvane?"_s}));
        // Both questions got Not now, the answer set by init(), so no check, reload or update is
        // left running.
        QVERIFY(!events.busy());
    }

private:
    // The actions only record their steps. They are coroutines that reach this object through
    // their closure after the wait, so the closures must live until the tasks have ended.
    UrlEvents::Actions recording()
    {
        return {
            .check = [this]() -> QCoro::Task<void> {
                steps.append(u"check started"_s);
                // The reload must wait for the check, however long it takes.
                co_await QCoro::sleepFor(30ms);
                // Were the check not awaited, "reload started" would stand before this entry and
                // the comparison of the order would fail.
                steps.append(u"check ended"_s);
            },
            .reload = [this]() -> QCoro::Task<void> {
                steps.append(u"reload started"_s);
                // And the update for the reload.
                co_await QCoro::sleepFor(30ms);
                steps.append(u"reload ended"_s);
            },
            .update = [this](const Varn& varn) -> QCoro::Task<void> {
                steps.append(u"update "_s + varn.id);
                co_return;
            },
        };
    }

    // Filled by the actions as they run, so its order is the order in which things really
    // happened.
    QStringList steps;
    QStringList asked;
    // Index of the button the answerer presses: 0 is Update, 1 is Not now.
    int answer = 1;
};

VF_TEST_GUILESS_MAIN(TestUrlEvents)
#include "TestUrlEvents.moc"
