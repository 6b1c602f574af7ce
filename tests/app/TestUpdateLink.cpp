// Which app an update link names, and what the user is asked about it.

#include "app/UpdateLink.h"

#include "TestMain.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Built with empty bundle identifiers, as no test here looks at them.
const QList<Varn> catalogue = Varn::all({});

} // namespace

class TestUpdateLink : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a link and the id it should resolve to. The rows vary one part of the link at
    // a time: scheme, host, query item or value.
    void target_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("app"); // empty: ignored

        QTest::newRow("orvane") << u"varnfenn://update?app=orvane"_s << u"orvane"_s;
        QTest::newRow("lunavo") << u"varnfenn://update?app=lunavo"_s << u"lunavo"_s;
        QTest::newRow("any scheme") << u"other://update?app=kestrum"_s << u"kestrum"_s;
        QTest::newRow("path and other items") << u"varnfenn://update/x?from=mail&app=kestrum&b=1"_s << u"kestrum"_s;
        QTest::newRow("app twice: the first") << u"varnfenn://update?app=lunavo&app=orvane"_s << u"lunavo"_s;
        // The first app item decides even when it is empty; the search doesn't go on to orvane.
        QTest::newRow("app twice: the first is empty") << u"varnfenn://update?app=&app=orvane"_s << QString();
        // User and port are taken off before the host is compared, so me@update:99 counts as
        // update.
        QTest::newRow("port and user") << u"varnfenn://me@update:99?app=orvane"_s << u"orvane"_s;
        // QUrl turns a host into lower case, so this row and the next pass only if the host is
        // compared as the link spells it.
        QTest::newRow("host Update") << u"varnfenn://Update?app=orvane"_s << QString();
        QTest::newRow("host UPDATE") << u"varnfenn://UPDATE?app=orvane"_s << QString();
        QTest::newRow("other host") << u"varnfenn://open?app=orvane"_s << QString();
        QTest::newRow("host with more") << u"varnfenn://update.example?app=orvane"_s << QString();
        // Without the two slashes "update" is a path and the link has no host.
        QTest::newRow("no host") << u"varnfenn:update?app=orvane"_s << QString();
        // Here the host is there but empty, and "/update" is the path.
        QTest::newRow("empty host") << u"varnfenn:///update?app=orvane"_s << QString();
        QTest::newRow("no query") << u"varnfenn://update"_s << QString();
        QTest::newRow("empty value") << u"varnfenn://update?app="_s << QString();
        QTest::newRow("no value") << u"varnfenn://update?app"_s << QString();
        QTest::newRow("unknown app") << u"varnfenn://update?app=paint"_s << QString();
        QTest::newRow("app in capitals") << u"varnfenn://update?app=Orvane"_s << QString();
        QTest::newRow("item APP") << u"varnfenn://update?APP=orvane"_s << QString();
        // %20 decodes to a space, and the value is neither trimmed nor matched against the app's
        // name.
        QTest::newRow("name, not id") << u"varnfenn://update?app=Orvane%20"_s << QString();
        // %6F is "o": the value is decoded before it is compared with the ids.
        QTest::newRow("percent-encoded id") << u"varnfenn://update?app=%6Frvane"_s << u"orvane"_s;
        QTest::newRow("not a URL") << u"update?app=orvane"_s << QString();
        QTest::newRow("broken URL") << u"varnfenn://upd ate?app=orvane"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void target()
    {
        QFETCH(QString, link);
        QFETCH(QString, app);
        const auto varn = UpdateLink::target(link, catalogue);
        // No app found becomes an empty string, which equals the empty expectation of the ignored
        // links.
        QCOMPARE(varn ? varn->id : QString(), app);
    }

    void hostAsWritten_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("host");
        QTest::newRow("plain") << u"a://update?x"_s << u"update"_s;
        QTest::newRow("case kept") << u"a://UpDate/p"_s << u"UpDate"_s;
        QTest::newRow("port dropped") << u"a://h:12#f"_s << u"h"_s;
        QTest::newRow("user dropped") << u"a://u:p@h"_s << u"h"_s;
        // The brackets stay part of the host, so the colons inside them aren't taken for the start
        // of the port.
        QTest::newRow("ipv6") << u"a://[::1]:5/"_s << u"[::1]"_s;
        // %61 is "a". Decoding keeps the case, as the UpDate row shows for plain letters.
        QTest::newRow("percent-decoded") << u"a://upd%61te?x"_s << u"update"_s;
    }

    void hostAsWritten()
    {
        QFETCH(QString, link);
        QFETCH(QString, host);
        // Compared as an optional, so a link for which no host is found fails here instead of
        // passing as an empty one.
        QCOMPARE(UpdateLink::host(link), std::optional<QString>(host));
    }

    void question()
    {
        const auto kestrum = Varn::named(catalogue, u"kestrum"_s);
        QVERIFY(kestrum);
        const ModalAlert::Question asked = UpdateLink::question(*kestrum, u"updates.example.com"_s);
        QCOMPARE(asked.text, u"Update Kestrum?"_s);
        QCOMPARE(asked.informative,
                 u"Varn Fenn installs the newest Kestrum from updates.example.com. If Kestrum is open, it closes first."_s);
        // The order is part of the contract: an answer is the index of a button, so 0 means Update
        // and 1 means Not now.
        QCOMPARE(asked.buttons, (QStringList{u"Update"_s, u"Not now"_s}));
    }
};

VF_TEST_APPLESS_MAIN(TestUpdateLink)
#include "TestUpdateLink.moc"
