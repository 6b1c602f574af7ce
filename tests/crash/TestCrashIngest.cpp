// fenn-site's ingest endpoint, which the crash tests read back: it keeps
// exactly what it was sent, and only from a client with the right key.

#include "SiteClient.h"
#include "SiteProcess.h"

#include "TestMain.h"

#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Starts a local site process with a folder for envelopes, posts to its project endpoints over TLS
// and checks the result from three sides: the HTTP answer, the files in the folder and the JSON
// list served under /_admin/envelopes. The same key and body feed the accepted and the refused
// requests, so a refused one fails only for the reason its row names. Every test has its own
// temporary folder and its own process, so the numbers in the file names can be relied on and no
// test sees another's envelopes.
const QByteArray key = "5e1f7c0a9b3d4e2f8a6c1b0d9e8f7a6b";
// Each length counts the bytes of the payload line or lines after it, without the closing line
// break. The first payload is 17 bytes because its \n is still a JSON escape of two characters;
// "line", a real line break and "next" make 4 + 1 + 4 = 9. Change a payload and its length must
// change too.
const QByteArray body = "{\"event_id\":\"0123456789abcdef0123456789abcdef\"}\n"
                        "{\"type\":\"event\",\"length\":17}\n"
                        "{\"message\":\"h\\n\"}\n"
                        "{\"type\":\"attachment\",\"length\":9}\n"
                        "line\nnext\n";

struct Answer {
    int status = 0;
    QByteArray body;
};

// Sends one request and blocks in a local event loop until it is finished. If no HTTP answer came,
// the status attribute is invalid and turns into 0, which no expectation here matches.
Answer post(const QUrl& url, const QByteArray& auth, const QByteArray& data)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setSslConfiguration(SiteClient::tls());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-sentry-envelope"));
    // Empty means no header at all, not an empty header; the "no auth" row and the request with
    // the key in its query both need that.
    if (!auth.isEmpty())
        request.setRawHeader("X-Sentry-Auth", auth);
    QNetworkReply* reply = manager.post(request, data);
    QEventLoop loop;
    // The reply makes progress only through the event loop, so a connection made after post()
    // still comes before the signal.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    delete reply;
    return a;
}

} // namespace

class TestCrashIngest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keepsWhatItWasSent();
    void refuses_data();
    void refuses();
    void offWithoutFolder();
};

void TestCrashIngest::keepsWhatItWasSent()
{
    QTemporaryDir dir;
    SiteProcess site(dir.path(), {u"--envelopes"_s, dir.filePath(u"kept"_s)});
    QVERIFY2(site.start(), site.output().constData());
    const QByteArray auth = "Sentry sentry_version=7, sentry_client=t/1, sentry_key=" + key;
    const Answer answer = post(site.url(u"/api/1/envelope/"_s), auth, body);
    QCOMPARE(answer.status, 200);
    QCOMPARE(QJsonDocument::fromJson(answer.body).object()[u"id"_s].toString(), u"0123456789abcdef0123456789abcdef"_s);
    // The other way in: the key stands in the query and no header is sent.
    QCOMPARE(post(site.url(u"/api/7/envelope/?sentry_key="_s + QString::fromLatin1(key)), {}, body).status, 200);

    const QStringList files = QDir(dir.filePath(u"kept"_s)).entryList(QDir::Files);
    // The name holds a running number from zero, then the project. entryList() sorts by name, so
    // files[0] is the first post.
    QCOMPARE(files, QStringList({u"000000-project-1.envelope"_s, u"000001-project-7.envelope"_s}));
    QFile kept(dir.filePath(u"kept/"_s + files[0]));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // Compared byte for byte, so JSON written anew or a lost last line break would show.
    QCOMPARE(kept.readAll(), body);

    SiteClient client;
    const auto list = client.get(site.url(u"/_admin/envelopes"_s));
    QCOMPARE(list.status, 200);
    const QJsonArray envelopes = QJsonDocument::fromJson(list.body).object()[u"envelopes"_s].toArray();
    QCOMPARE(envelopes.size(), 2);
    const QJsonObject first = envelopes[0].toObject();
    QCOMPARE(first[u"project"_s].toString(), u"1"_s);
    QCOMPARE(envelopes[1][u"project"_s].toString(), u"7"_s);
    QCOMPARE(first[u"raw"_s].toString().toUtf8(), body);
    QCOMPARE(first[u"header"_s][u"event_id"_s].toString(), u"0123456789abcdef0123456789abcdef"_s);
    const QJsonArray items = first[u"items"_s].toArray();
    QCOMPARE(items.size(), 2);
    // The event's payload comes back parsed, so the escape has become a real line break, while the
    // attachment's payload stays a plain string.
    QCOMPARE(items[0][u"payload"_s][u"message"_s].toString(), u"h\n"_s);
    QCOMPARE(items[1][u"header"_s][u"type"_s].toString(), u"attachment"_s);
    // The length says where a payload ends, line breaks in it or not.
    QCOMPARE(items[1][u"payload"_s].toString(), u"line\nnext"_s);
}

void TestCrashIngest::refuses_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("auth");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("status");

    QTest::newRow("no auth") << u"/api/1/envelope/"_s << QByteArray() << body << 401;
    QTest::newRow("another key") << u"/api/1/envelope/"_s
                                 << QByteArray("Sentry sentry_key=00000000000000000000000000000000") << body << 401;
    // The key is right and only the scheme word differs, so finding the key somewhere in the
    // header is not enough.
    QTest::newRow("not the Sentry scheme") << u"/api/1/envelope/"_s << QByteArray("Bearer sentry_key=" + key) << body
                                           << 401;
    QTest::newRow("key in another field") << u"/api/1/envelope/"_s << QByteArray("Sentry sentry_client=" + key)
                                          << body << 401;
    // The key is accepted here, so the 400 speaks of the body alone.
    QTest::newRow("not an envelope") << u"/api/1/envelope/"_s << QByteArray("Sentry sentry_key=" + key)
                                     << QByteArray("hello\n") << 400;
    QTest::newRow("named project") << u"/api/x/envelope/"_s << QByteArray("Sentry sentry_key=" + key) << body << 404;
}

void TestCrashIngest::refuses()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, auth);
    QFETCH(QByteArray, data);
    QFETCH(int, status);
    QTemporaryDir dir;
    SiteProcess site(dir.path(), {u"--envelopes"_s, dir.filePath(u"kept"_s)});
    QVERIFY(site.start());
    QCOMPARE(post(site.url(path), auth, data).status, status);
    // An absent folder lists as empty too, so this holds whether or not the site creates the
    // folder before the first envelope.
    QVERIFY(QDir(dir.filePath(u"kept"_s)).entryList(QDir::Files).isEmpty());
}

void TestCrashIngest::offWithoutFolder()
{
    QTemporaryDir dir;
    // No --envelopes argument: even a request with the right key and a good body finds no
    // endpoint, hence 404 and not 401.
    SiteProcess site(dir.path());
    QVERIFY(site.start());
    QCOMPARE(post(site.url(u"/api/1/envelope/"_s), "Sentry sentry_key=" + key, body).status, 404);
}

VF_TEST_GUILESS_MAIN(TestCrashIngest)
#include "TestCrashIngest.moc"
