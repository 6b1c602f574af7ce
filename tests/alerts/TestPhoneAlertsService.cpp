// send() and disable() against the local maker's site: counts, what goes on
// the wire, redirects, failed revokes, and the pairing page.

#include "alerts/PhoneAlerts.h"
#include "alerts/SitePost.h"
#include "web/StayOnSite.h"

#include "ReservedPort.h"
#include "SiteClient.h"
#include "SiteProcess.h"

#include "TestFiles.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

using TestFiles::put;

// Written straight into the token file by storeToken(), so it must be one that PhoneAlerts
// accepts; the three-character token used further down counts as none.
const QString token = u"k3v9q0x7m2p8r4t6w1y5z0a9b8c7d6e5"_s;
const QString sendPath = u"/api/alerts/send"_s;
const QString revokePath = u"/api/alerts/revoke"_s;

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A loopback port on which nothing listens.
} // namespace

// One site process serves the whole run, and the tests steer and inspect it through its /_admin
// addresses. Qt Test calls init() before each test function and each data row, so a row starts
// with a reset site, an empty home folder and no log lines. The checks inside the void helpers
// return from the helper alone: after a failed one the row is marked as failed, but the test
// function goes on.
class TestPhoneAlertsService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        site = std::make_unique<SiteProcess>(root.path());
        // The process's own output is the failure message, since it is the likeliest to say why
        // the site did not start.
        QVERIFY2(site->start(), site->output().constData());
    }

    void init()
    {
        // Both resets are needed before a row: the tests compare request counts and recorded
        // requests as absolute numbers, and they leave faults, canned answers and pairings behind.
        QCOMPARE(client.post(site->url(u"/_admin/reset"_s), "{}").status, 200);
        QCOMPARE(client.post(site->url(u"/_admin/alerts/reset"_s), "{}").status, 200);
        // A new folder each time, so a token file from the row before cannot be found. Assigning
        // it deletes the previous folder.
        home = std::make_unique<QTemporaryDir>();
        QVERIFY(home->isValid());
        logged.clear();
    }

    void staysOnSite_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("followed");
        QTest::newRow("https on the host") << u"https://localhost:4443/x"_s << true;
        // Followed although the port differs from the row above: allows() compares the scheme and
        // the host, not the port.
        QTest::newRow("https on the host, other port") << u"https://localhost/x"_s << true;
        QTest::newRow("http on the host") << u"http://localhost:4443/x"_s << false;
        // Loopback too, but the host is compared as text, so the address is not the same host as
        // the name.
        QTest::newRow("https elsewhere") << u"https://127.0.0.1:4443/x"_s << false;
        QTest::newRow("a host that ends like it") << u"https://evil-localhost/x"_s << false;
        QTest::newRow("a host that starts like it") << u"https://localhost.evil.example/x"_s << false;
        // What stands before the @ is the user name, so QUrl::host() gives evil.example and the
        // comparison fails.
        QTest::newRow("the host as user name") << u"https://localhost@evil.example/x"_s << false;
        QTest::newRow("another scheme") << u"ftp://localhost/x"_s << false;
        // Refused because it has no scheme. guard() resolves a target against the reply's address
        // before it asks allows(), so a relative redirect within the site is still followed, as
        // redirects() shows.
        QTest::newRow("relative") << u"/x"_s << false;
    }

    void staysOnSite()
    {
        QFETCH(QString, target);
        QFETCH(bool, followed);
        QCOMPARE(StayOnSite(u"localhost"_s).allows(QUrl(target)), followed);
    }

    // Rows with an answer replace the service's count with a canned body. Their phones value
    // differs from the expected count, so a result taken from the pairings by mistake would show.
    void send_data()
    {
        QTest::addColumn<int>("phones");
        QTest::addColumn<QString>("answer");  // set up in place of the service's, when given
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("expected");
        QTest::newRow("two phones") << 2 << QString() << 200 << 2;
        QTest::newRow("one phone") << 1 << QString() << 200 << 1;
        QTest::newRow("none paired") << 0 << QString() << 200 << 0;
        QTest::newRow("the number 2") << 0 << u"{\"sent\": 2}"_s << 200 << 2;
        QTest::newRow("the text 2") << 0 << u"{\"sent\": \"2\"}"_s << 200 << 0;
        // Five phones are paired but the answer has no "sent", so 0 shows that a missing count is
        // not filled in from anywhere else.
        QTest::newRow("no count") << 5 << u"{\"ok\": true}"_s << 200 << 0;
        // Neither cut to 2 nor rounded to 3: a number that is not whole counts as no count.
        QTest::newRow("a fraction") << 0 << u"{\"sent\": 2.5}"_s << 200 << 0;
        QTest::newRow("a boolean") << 0 << u"{\"sent\": true}"_s << 200 << 0;
        QTest::newRow("not an object") << 0 << u"[{\"sent\": 2}]"_s << 200 << 0;
        QTest::newRow("not JSON") << 0 << u"sent: 2"_s << 200 << 0;
        QTest::newRow("status is not looked at") << 0 << u"{\"sent\": 3}"_s << 500 << 3;
    }

    void send()
    {
        QFETCH(int, phones);
        QFETCH(QString, answer);
        QFETCH(int, status);
        QFETCH(int, expected);
        storeToken();
        seed(token, phones);
        // A null answer, from QString(), leaves the service to count its own pairings.
        if (!answer.isNull())
            cannedAnswer(sendPath, answer, status);

        // waitFor() runs an event loop until the coroutine ends, so the reply can arrive while
        // this line blocks.
        QCOMPARE(QCoro::waitFor(PhoneAlerts::send(home->path(), alertsSite(), u"Varn Fenn"_s, u"Phone alerts work."_s)),
                 expected);
        // One request in every row, so an unusable answer does not lead to a second try.
        QCOMPARE(hits(sendPath), 1);
    }

    void sendCarriesTheTokenAndTheLineOnly()
    {
        storeToken();
        QCoro::waitFor(PhoneAlerts::send(home->path(), alertsSite(), u"Varn Fenn"_s, u"Phone alerts work."_s));
        const QJsonArray requests = adminJson(u"/_admin/alerts/requests"_s).value(u"requests"_s).toArray();
        QCOMPARE(requests.size(), 1);
        // The site records a request's body as text, so it is parsed a second time here, after
        // adminJson() has parsed the record around it.
        const QJsonDocument body = QJsonDocument::fromJson(requests[0].toObject().value(u"body"_s).toString().toUtf8());
        const QJsonObject expected{{u"token"_s, token}, {u"title"_s, u"Varn Fenn"_s}, {u"body"_s, u"Phone alerts work."_s}};
        // Comparing whole objects makes an additional field fail the test as surely as a missing
        // one.
        QCOMPARE(body.object(), expected);
    }

    void sendWithoutATokenMakesNoRequest_data()
    {
        QTest::addColumn<QByteArray>("stored"); // empty: no file
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("three-character token") << QByteArray("{\"token\":\"abc\"}");
    }

    void sendWithoutATokenMakesNoRequest()
    {
        QFETCH(QByteArray, stored);
        if (!stored.isEmpty())
            QVERIFY(put(PhoneAlerts::file(home->path()), stored));
        // The short token is paired with two phones, so a request that did carry it would be
        // answered with 2. The 0 below therefore comes from not asking.
        seed(u"abc"_s, 2);
        QCOMPARE(QCoro::waitFor(PhoneAlerts::send(home->path(), alertsSite(), u"t"_s, u"b"_s)), 0);
        QCOMPARE(hits(sendPath), 0);
    }

    void redirects_data()
    {
        QTest::addColumn<QString>("location"); // %1: the site's port; %2: a plain-http listener's
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("followed");
        // The target is the path that redirects, so this works only because the fault is set for
        // one time: the first request gets the 307, the second reaches the service and returns 2.
        QTest::newRow("within the site: followed") << u"/api/alerts/send"_s << 2 << true;
        QTest::newRow("another host: refused") << u"https://127.0.0.1:%1/api/alerts/send"_s << 0 << false;
        QTest::newRow("plain http on the host: refused") << u"http://localhost:%2/api/alerts/send"_s << 0 << false;
    }

    void redirects()
    {
        QFETCH(QString, location);
        QFETCH(int, expected);
        QFETCH(bool, followed);
        storeToken();
        seed(token, 2);
        // Plain http reaches a listener of its own, which sees any connection:
        // the site itself speaks only HTTPS and would fail a followed one anyway.
        QTcpServer plain;
        // Port 0 is the default, so the system picks a free one, which serverPort() gives below.
        QVERIFY(plain.listen(QHostAddress::LocalHost));
        QString target = location;
        // Replaced by name rather than with arg(), which fills the lowest marker present: the row
        // that has only %2 would get the site's port instead of the listener's.
        target.replace(u"%1"_s, QString::number(site->port())).replace(u"%2"_s, QString::number(plain.serverPort()));
        // 307 keeps the POST, so a followed redirect gets a real count; the
        // other host is this same site, which would answer 2 if reached.
        const QJsonObject fault{{u"path"_s, sendPath},
                                {u"kind"_s, u"redirect"_s},
                                {u"status"_s, 307},
                                {u"times"_s, 1},
                                {u"location"_s, target}};
        QCOMPARE(client.post(site->url(u"/_admin/faults"_s), json(fault)).status, 200);

        // A refused redirect ends as 0, the same result as no connection, so the request counts
        // below are needed to tell what happened.
        QCOMPARE(QCoro::waitFor(PhoneAlerts::send(home->path(), alertsSite(), u"t"_s, u"b"_s)), expected);
        // Qt may send a followed POST again on a fresh connection, so a
        // followed redirect is at least two requests; a refused one is one.
        if (followed)
            QVERIFY(hits(sendPath) >= 2);
        else
            QCOMPARE(hits(sendPath), 1);
        // The send is over: a followed redirect would have connected by now.
        QVERIFY(!plain.hasPendingConnections() && !plain.waitForNewConnection(0));
    }

    void sendWithoutAConnectionGivesZero()
    {
        storeToken();
        Site offline = alertsSite();
        const ReservedPort nobody; // refuses every connection, and stays ours
        QVERIFY2(nobody.isValid(), qPrintable(nobody.error()));
        // Only the port changes. The host stays localhost, so the trust and the redirect policy
        // are those of the other tests and the refused connection is the one cause left for the 0.
        offline.baseURL.setPort(nobody.port());
        QCOMPARE(QCoro::waitFor(PhoneAlerts::send(home->path(), offline, u"t"_s, u"b"_s)), 0);
    }

    void disableRevokes()
    {
        storeToken();
        seed(token, 2);
        QCoro::waitFor(PhoneAlerts::disable(home->path(), alertsSite(), log()));
        QCOMPARE(hits(revokePath), 1);
        // A revoke that the site confirms leaves no log line; the failures further down each leave
        // one.
        QCOMPARE(logged, QStringList());
        QVERIFY(!QFileInfo::exists(PhoneAlerts::file(home->path())));
        QCOMPARE(PhoneAlerts::token(home->path()), std::nullopt);
        // The pairing must be gone at the site as well as in the local file, or the phones would
        // still be paired with the old token.
        QVERIFY(!adminJson(u"/_admin/pairings"_s).value(u"pairings"_s).toObject().contains(token));
        const QJsonArray requests = adminJson(u"/_admin/alerts/requests"_s).value(u"requests"_s).toArray();
        // Nothing was sent since init(), so the first recorded request is the revoke, and it
        // carries the token with no other field.
        QCOMPARE(QJsonDocument::fromJson(requests[0].toObject().value(u"body"_s).toString().toUtf8()).object(),
                 QJsonObject({{u"token"_s, token}}));
    }

    // Each row makes the revoke fail in one way: by port, by a canned answer or by a fault. All
    // must end alike, with one log line and the local token gone.
    void failedRevokeIsLoggedAndAlertsGoOff_data()
    {
        QTest::addColumn<QString>("answer"); // set up in place of the service's; null: none
        QTest::addColumn<QString>("fault");  // a fault kind on the revoke path; empty: none
        QTest::addColumn<bool>("offline");
        QTest::newRow("no connection") << QString() << QString() << true;
        QTest::newRow("ok is false") << u"{\"ok\": false}"_s << QString() << false;
        // Only the JSON value true confirms a revoke; the text "true" is a failure, just as the
        // text "2" is no count for send().
        QTest::newRow("ok is text") << u"{\"ok\": \"true\"}"_s << QString() << false;
        QTest::newRow("ok is missing") << u"{}"_s << QString() << false;
        QTest::newRow("not JSON") << u"<html>busy</html>"_s << QString() << false;
        QTest::newRow("a server error page") << QString() << u"status"_s << false;
        QTest::newRow("redirected off the site") << QString() << u"redirect"_s << false;
    }

    void failedRevokeIsLoggedAndAlertsGoOff()
    {
        QFETCH(QString, answer);
        QFETCH(QString, fault);
        QFETCH(bool, offline);
        storeToken();
        Site target = alertsSite();
        const ReservedPort nobody;
        // Points the client at the reserved port, while the admin calls still use site->url() and
        // so reach the running site.
        if (offline)
            target.baseURL.setPort(nobody.port());
        if (!answer.isNull())
            cannedAnswer(revokePath, answer, 200);
        if (fault == u"status")
            QCOMPARE(client.post(site->url(u"/_admin/faults"_s),
                                 json({{u"path"_s, revokePath}, {u"kind"_s, u"status"_s}, {u"status"_s, 500}}))
                         .status,
                     200);
        // The target is this same site under its address instead of its name. If the redirect were
        // followed, the revoke path would be asked again and the count at the end would exceed 1.
        if (fault == u"redirect")
            QCOMPARE(client.post(site->url(u"/_admin/faults"_s),
                                 json({{u"path"_s, revokePath},
                                       {u"kind"_s, u"redirect"_s},
                                       {u"status"_s, 307},
                                       {u"location"_s, u"https://127.0.0.1:%1/api/alerts/revoke"_s.arg(site->port())}}))
                         .status,
                     200);

        QCoro::waitFor(PhoneAlerts::disable(home->path(), target, log()));

        // The list is compared as a whole, so a second message would fail too. The text names the
        // host without its port, and is the same for every cause.
        QCOMPARE(logged, QStringList{u"Varn Fenn: phone alerts token not revoked on localhost (no connection?); "
                                     u"turned off on this Mac only"_s});
        QVERIFY(!QFileInfo::exists(PhoneAlerts::file(home->path())));
        QCOMPARE(PhoneAlerts::token(home->path()), std::nullopt);
        // Offline, the request never reaches the site, so its count stays 0. In the other rows the
        // one request arrives and only its answer is bad.
        QCOMPARE(hits(revokePath), offline ? 0 : 1);
    }

    void disableWithoutATokenMakesNoRequestAndStillRemovesTheFile_data()
    {
        QTest::addColumn<QByteArray>("stored"); // empty: no file
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("three-character token") << QByteArray("{\"token\":\"abc\"}");
    }

    // A file whose token is too short has nothing to revoke, so no request is made and nothing is
    // logged, yet the file must still go.
    void disableWithoutATokenMakesNoRequestAndStillRemovesTheFile()
    {
        QFETCH(QByteArray, stored);
        if (!stored.isEmpty())
            QVERIFY(put(PhoneAlerts::file(home->path()), stored));
        QCoro::waitFor(PhoneAlerts::disable(home->path(), alertsSite(), log()));
        QCOMPARE(hits(revokePath), 0);
        QCOMPARE(logged, QStringList());
        QVERIFY(!QFileInfo::exists(PhoneAlerts::file(home->path())));
    }

    void afterDisableEnableMakesANewToken()
    {
        const QString first = PhoneAlerts::enable(home->path());
        QCoro::waitFor(PhoneAlerts::disable(home->path(), alertsSite(), log()));
        const QString second = PhoneAlerts::enable(home->path());
        // disable() removed the file, so enable() cannot hand back the stored token. A phone
        // paired with the first one is not paired with the second.
        QVERIFY(second != first);
        QCOMPARE(PhoneAlerts::token(home->path()), second);
    }

    void thePairingPagePairsAPhone()
    {
        // No seed() in this test: the pairings have to come from the page's form alone, so the
        // count at the end proves the whole path from enable() to send().
        const QString fresh = PhoneAlerts::enable(home->path());
        const QUrl page = PhoneAlerts::pairingAddress(alertsSite(), fresh);
        QCOMPARE(page.toString(), site->base().toString() + u"/alerts?d="_s + fresh);

        const auto shown = client.get(page);
        QCOMPARE(shown.status, 200);
        QVERIFY(shown.body.contains("Turn on alerts"));
        // The token must be in the form's field, because the button posts that field and not the
        // address the page was opened with.
        QVERIFY(shown.body.contains("value=\"" + fresh.toUtf8() + '"'));

        // What the button sends: the form's field, twice for two phones.
        for (int phone = 0; phone < 2; ++phone)
            QCOMPARE(client.post(site->url(u"/alerts"_s), "d=" + fresh.toUtf8(), "application/x-www-form-urlencoded")
                         .status,
                     200);
        // Two posts with the same token add two phones rather than replacing one, hence 2.
        QCOMPARE(QCoro::waitFor(PhoneAlerts::send(home->path(), alertsSite(), u"t"_s, u"b"_s)), 2);
    }

    void cleanupTestCase()
    {
        // Null when initTestCase() stopped at the temporary folder, since cleanupTestCase() runs
        // even then.
        if (site)
            QVERIFY(site->stop());
    }

private:
    Site alertsSite() const
    {
        // The initialisers must follow the order of Site's fields. With localhost as host and an
        // extra CA, SiteTrust trusts that CA alone, so the system's roots are not read. The keys
        // stay empty.
        return {.baseURL = site->base(), .host = u"localhost"_s, .keys = {}, .extraCA = SiteProcess::tlsPem(u"ca.pem"_s)};
    }

    PhoneAlerts::Log log()
    {
        // Captures this, so the logger must not outlive the test object; the tests wait for
        // disable() to end before they read the list.
        return [this](const QString& message) { logged.append(message); };
    }

    // Writes the file directly instead of calling enable(), so that the token is known and can be
    // paired with seed().
    void storeToken() { QVERIFY(put(PhoneAlerts::file(home->path()), "{\"token\":\"" + token.toUtf8() + "\"}")); }

    void seed(const QString& t, int phones)
    {
        QCOMPARE(client.post(site->url(u"/_admin/pairings"_s), json({{u"token"_s, t}, {u"phones"_s, phones}})).status,
                 200);
    }

    // The body travels as a JSON string, so it can hold text that is not JSON itself, such as the
    // busy page.
    void cannedAnswer(const QString& path, const QString& body, int status)
    {
        const QJsonObject canned{{u"path"_s, path}, {u"body"_s, body}, {u"status"_s, status}};
        QCOMPARE(client.post(site->url(u"/_admin/alerts/answer"_s), json(canned)).status, 200);
    }

    QJsonObject adminJson(const QString& path)
    {
        return QJsonDocument::fromJson(client.get(site->url(path)).body).object();
    }

    int hits(const QString& path)
    {
        // A path missing from the stats counts as 0: value() on an absent key gives an undefined
        // value, which toObject() turns into an empty object and toInt() into 0.
        return adminJson(u"/_admin/stats"_s).value(u"paths"_s).toObject().value(path).toObject().value(u"count"_s).toInt();
    }

    // Declared before the site, so it is destroyed after it: the folder given to the process
    // outlasts the SiteProcess object.
    QTemporaryDir root;
    std::unique_ptr<SiteProcess> site;
    SiteClient client;
    std::unique_ptr<QTemporaryDir> home;
    QStringList logged;
};

// A QCoreApplication is enough: the network and waitFor() need its event loop, and no window is
// shown.
VF_TEST_GUILESS_MAIN(TestPhoneAlertsService)
#include "TestPhoneAlertsService.moc"
