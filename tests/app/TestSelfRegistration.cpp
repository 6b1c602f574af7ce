// A window run registers the copy that runs unless the desktop knows it.

#include "app/SelfRegistration.h"

#include "FakeAppRegistry.h"

#include "TestMain.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestSelfRegistration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ensure_data()
    {
        QTest::addColumn<QStringList>("before"); // what the registry knows
        QTest::addColumn<std::optional<QString>>("bundle");
        QTest::addColumn<bool>("registers");
        const std::optional<QString> here(u"/home/a/Applications/Varn Fenn.app"_s);
        QTest::newRow("placed by hand, never registered") << QStringList{} << here << true;
        // Only the path of the running copy counts: a registered copy in another folder doesn't
        // stop this one from being registered.
        QTest::newRow("another copy registered") << QStringList{u"/Applications/Varn Fenn.app"_s} << here << true;
        QTest::newRow("registered already") << QStringList{*here} << here << false;
        QTest::newRow("not in a bundle") << QStringList{} << std::optional<QString>() << false;
    }

    void ensure()
    {
        QFETCH(QStringList, before);
        QFETCH(std::optional<QString>, bundle);
        QFETCH(bool, registers);
        FakeAppRegistry registry;
        registry.registered = before;

        QFuture<bool> done = SelfRegistration::ensure(registry, bundle);
        // The answer comes as a future, so both it and the registry are looked at only once it has
        // finished.
        done.waitForFinished();

        QCOMPARE(done.result(), registers);
        // The whole list is compared: a new entry goes at the end and earlier ones stay. The
        // bundle is dereferenced only when a registration is expected, which the row without a
        // bundle rules out.
        QCOMPARE(registry.registered, registers ? before + QStringList{*bundle} : before);
    }
};

VF_TEST_GUILESS_MAIN(TestSelfRegistration)
#include "TestSelfRegistration.moc"
