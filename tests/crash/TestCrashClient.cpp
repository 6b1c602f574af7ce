// The client's parts: the data source name, the envelope, the bounded queue,
// and a crash record turned into an event with named frames.

#include "crash/CrashClient.h"
#include "crash/CrashQueue.h"
#include "crash/CrashRecord.h"
#include "crash/Dsn.h"
#include "crash/Envelope.h"
#include "crash/ProcessMaps.h"

#include "ReservedPort.h"

#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Kept out of line so that it has code and a symbol of its own: recordBecomesEvent() uses the
// address as the place of the fault and expects this name for it.
[[gnu::noinline]] quint64 markerFunction()
{
    // Somewhere inside this function's code.
    return reinterpret_cast<quint64>(&markerFunction) + 4;
}

// Stands for a caller's return address. At 8 bytes past the start, it is still in this function
// when the lookup steps back into the call before it.
[[gnu::noinline]] quint64 otherFunction()
{
    return reinterpret_cast<quint64>(&otherFunction) + 8;
}

// A short write counts as failure, not only a file that can't be opened.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// A file that can't be opened reads as empty, so callers can't tell it from an empty one.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The mappings of the running test itself, so the addresses of the two functions above fall inside
// them.
QByteArray ownMaps()
{
    return readFile(u"/proc/self/maps"_s);
}

// Builds the text of a crash record: a versioned first line, one "key value" line per field, the
// frames from the innermost outwards, then a "maps" line after which all the rest is mapping text.
// Numbers go in as hexadecimal, so a frame of 16 becomes "frame 0x10".
QByteArray record(const QList<quint64>& frames, quint64 ip, const QByteArray& maps)
{
    QByteArray text = "varnfenn-crash-record 1\nkind signal\nrelease varnfenn@9\ntime 1700000000\npid 7\ntid 8\n"
                      "signal 11\ncode 1\naddress 0x0\nip 0x"
                      + QByteArray::number(ip, 16) + "\n";
    for (quint64 frame : frames)
        text += "frame 0x" + QByteArray::number(frame, 16) + "\n";
    return text + "maps\n" + maps;
}

} // namespace

class TestCrashClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dsn_data();
    void dsn();
    void authHeader();
    void envelope();
    void queueIsBounded();
    void queueRefusesHugeEnvelopes();
    void recordBecomesEvent();
    void recordFromAnotherBuild();
    void notARecord_data();
    void notARecord();
    void clientWithoutPrivacyOptions();
    void clientWithBadDsnDoesNothing();
};

// Rows that aren't valid carry an empty host and path and port 0 as fillers; dsn() returns before
// it would read them.
void TestCrashClient::dsn_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("path");

    const QString key = u"5e1f7c0a9b3d4e2f8a6c1b0d9e8f7a6b"_s;
    // The number after the last slash is the project and becomes part of the upload path: "/1"
    // gives "/api/1/envelope/".
    QTest::newRow("local") << u"https://%1@localhost:47443/1"_s.arg(key) << true << u"localhost"_s << 47443
                           << u"/api/1/envelope/"_s;
    // With no port in the text, the one for https is filled in.
    QTest::newRow("default port") << u"https://%1@errors.example.com/42"_s.arg(key) << true
                                  << u"errors.example.com"_s << 443 << u"/api/42/envelope/"_s;
    QTest::newRow("http") << u"http://%1@localhost/1"_s.arg(key) << false << QString() << 0 << QString();
    QTest::newRow("upper-case key") << u"https://%1@localhost/1"_s.arg(key.toUpper()) << false << QString() << 0
                                    << QString();
    // One character short of the 32 that a key must have.
    QTest::newRow("short key") << u"https://%1@localhost/1"_s.arg(key.left(31)) << false << QString() << 0
                               << QString();
    QTest::newRow("no key") << u"https://localhost/1"_s << false << QString() << 0 << QString();
    QTest::newRow("secret key") << u"https://%1:s@localhost/1"_s.arg(key) << false << QString() << 0 << QString();
    QTest::newRow("no project") << u"https://%1@localhost/"_s.arg(key) << false << QString() << 0 << QString();
    // The project has to be the whole path, so a folder before it is refused and not skipped.
    QTest::newRow("path before project") << u"https://%1@localhost/x/1"_s.arg(key) << false << QString() << 0
                                         << QString();
    QTest::newRow("named project") << u"https://%1@localhost/abc"_s.arg(key) << false << QString() << 0
                                   << QString();
    QTest::newRow("empty") << QString() << false << QString() << 0 << QString();
}

void TestCrashClient::dsn()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto dsn = Dsn::parse(text);
    QCOMPARE(dsn.has_value(), valid);
    // An invalid text leaves the optional empty, and the checks below would dereference it.
    if (!valid)
        return;
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, path);
    QCOMPARE(dsn->host, host);
    QCOMPARE(dsn->port, port);
    QCOMPARE(dsn->envelopePath(), path);
    QCOMPARE(dsn->publicKey, u"5e1f7c0a9b3d4e2f8a6c1b0d9e8f7a6b"_s);
}

void TestCrashClient::authHeader()
{
    const auto dsn = Dsn::parse(u"https://5e1f7c0a9b3d4e2f8a6c1b0d9e8f7a6b@localhost:47443/1"_s);
    QVERIFY(dsn);
    QCOMPARE(dsn->authHeader(u"c/1"_s),
             QByteArray("Sentry sentry_version=7, sentry_client=c/1, sentry_key=5e1f7c0a9b3d4e2f8a6c1b0d9e8f7a6b"));
}

void TestCrashClient::envelope()
{
    CrashEvent event = CrashEvent::make(u"info"_s);
    event.release = u"varnfenn@dev"_s;
    event.message = CrashEvent::Message{u"h\u00e9llo\nworld"_s, std::nullopt, {}};
    QCOMPARE(event.eventId.size(), 32);

    const QByteArray bytes = Envelope::ofEvent(event);
    QVERIFY(bytes.endsWith('\n'));
    // The final line break is cut off first, or split() would give a fourth, empty part. What
    // remains is the envelope's header, the item's header and the payload.
    const QList<QByteArray> lines = bytes.chopped(1).split('\n');
    QCOMPARE(lines.size(), 3); // JSON escapes the message's line break
    // Compares the whole object, so any further key in the header fails the test.
    QCOMPARE(QJsonDocument::fromJson(lines[0]).object(), QJsonObject({{u"event_id"_s, event.eventId}}));
    const QJsonObject item = QJsonDocument::fromJson(lines[1]).object();
    QCOMPARE(item[u"type"_s].toString(), u"event"_s);
    // The length is in bytes, not characters: in UTF-8 the "é" of the message takes two.
    QCOMPARE(item[u"length"_s].toInteger(), lines[2].size());
    const QJsonObject payload = QJsonDocument::fromJson(lines[2]).object();
    QCOMPARE(payload, event.toJson());
    QCOMPARE(payload[u"platform"_s].toString(), u"native"_s);
    QCOMPARE(payload[u"logentry"_s][u"formatted"_s].toString(), u"h\u00e9llo\nworld"_s);
    QVERIFY(payload[u"timestamp"_s].toString().endsWith(u'Z'));
}

void TestCrashClient::queueIsBounded()
{
    QTemporaryDir dir;
    // Neither folder of this path exists yet; making the queue has to create both.
    const QString folder = dir.filePath(u"q/Crash Reports"_s);
    const CrashQueue queue(folder);
    QVERIFY(queue.usable());
    QCOMPARE(QFile::permissions(folder) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

    // Added faster than the clock ticks: the order is kept all the same.
    const int extra = 5;
    // Goes 5 past the limit, and every add() must still succeed: room is made by dropping the
    // oldest. "envelope 0" to "envelope 4" go, so the first one kept is "envelope 5".
    for (int i = 0; i < CrashQueue::maxEnvelopes + extra; ++i)
        QVERIFY(queue.add("envelope " + QByteArray::number(i)));
    const QStringList kept = queue.envelopes();
    QCOMPARE(kept.size(), CrashQueue::maxEnvelopes);
    QCOMPARE(readFile(kept.first()), "envelope " + QByteArray::number(extra));
    QCOMPARE(readFile(kept.last()), "envelope " + QByteArray::number(CrashQueue::maxEnvelopes + extra - 1));
    for (int i = 0; i < kept.size(); ++i)
        QCOMPARE(readFile(kept[i]), "envelope " + QByteArray::number(extra + i));
    QCOMPARE(QFile::permissions(kept.first()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());

    // Three records too many, written straight into the folder. Their names run from 1700000010
    // upwards, so trim() drops those ending in 10, 11 and 12 and the oldest one left ends in 13.
    for (int i = 0; i < CrashQueue::maxRecords + 3; ++i)
        QVERIFY(writeFile(folder + u"/crash-17000000%1-1.crash"_s.arg(i + 10), "r"));
    QVERIFY(writeFile(folder + u"/.crash-1700000000-9.partial"_s, "half"));
    // Neither an envelope, a record nor a partial one: not the queue's to drop.
    QVERIFY(writeFile(folder + u"/crash.partial.txt"_s, "other"));
    queue.trim();
    const QStringList records = queue.records();
    QCOMPARE(records.size(), CrashQueue::maxRecords);
    QVERIFY(records.first().endsWith(u"crash-1700000013-1.crash"_s));
    QVERIFY(!QFile::exists(folder + u"/.crash-1700000000-9.partial"_s));
    // The envelopes are already at their limit, and trimming the records must not cost any of
    // them.
    QCOMPARE(queue.envelopes().size(), CrashQueue::maxEnvelopes);
    QVERIFY(QFile::exists(folder + u"/crash.partial.txt"_s));
}

void TestCrashClient::queueRefusesHugeEnvelopes()
{
    QTemporaryDir dir;
    const CrashQueue queue(dir.path());
    // The limit itself is allowed: one byte more is refused, exactly the limit is taken. The count
    // of 1 below shows that the refused one left no file.
    QVERIFY(!queue.add(QByteArray(CrashQueue::maxEnvelopeBytes + 1, 'x')));
    QVERIFY(queue.add(QByteArray(CrashQueue::maxEnvelopeBytes, 'x')));
    QCOMPARE(queue.envelopes().size(), 1);
}

void TestCrashClient::recordBecomesEvent()
{
    const quint64 inside = markerFunction();
    const quint64 handler = 0x10; // frames of the handler itself, before the fault
    const quint64 caller = otherFunction();
    // Four frames go in: 0x10 and 0x18 for the handler, then the fault, then its caller. The
    // instruction pointer equals the third, which tells the parser's event where the real stack
    // begins.
    const auto parsed = CrashRecord::parse(record({handler, handler + 8, inside, caller}, inside, ownMaps()));
    QVERIFY(parsed);
    QCOMPARE(parsed->signal, 11);
    QCOMPARE(parsed->tid, 8);

    const CrashEvent event = parsed->toEvent(ProcessMaps::current());
    QCOMPARE(event.level, u"fatal"_s);
    // Release and time come from the record, not from the process that reads it, which may be a
    // later run.
    QCOMPARE(event.release, u"varnfenn@9"_s);
    QCOMPARE(event.timestamp.toSecsSinceEpoch(), 1700000000);
    QCOMPARE(event.exceptions.size(), 1);
    const auto& exception = event.exceptions[0];
    QCOMPARE(exception.type, u"SIGSEGV"_s);
    QCOMPARE(exception.signal, 11);
    const auto& frames = exception.stacktrace->frames;
    // The two handler frames are gone and the order is turned round: the event lists the caller
    // first and the fault last, so frames[1] is markerFunction() and frames[0] is otherFunction().
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames[1].instructionAddr, inside);
    // Looks for a part of the name only, since the full one may carry its namespace and
    // parameters.
    QVERIFY2(frames[1].function.value_or(QString()).contains(u"markerFunction"_s),
             qPrintable(frames[1].function.value_or(u"(none)"_s)));
    QVERIFY(frames[1].filename.value_or(QString()).endsWith(u"TestCrashClient.cpp"_s));
    QCOMPARE(frames[1].package, QFileInfo(u"/proc/self/exe"_s).canonicalFilePath());
    // A return address: looked up inside the call before it.
    QVERIFY(frames[0].function.value_or(QString()).contains(u"otherFunction"_s));

    QVERIFY(event.debugImages);
    const auto images = *event.debugImages;
    // The frame's image address must match a listed image of the same file, which ties the frame
    // to that image.
    QVERIFY(std::any_of(images.cbegin(), images.cend(),
                        [&](const auto& i) { return i.codeFile == frames[1].package && *frames[1].imageAddr == i.imageAddr; }));
}

void TestCrashClient::recordFromAnotherBuild()
{
    // Same path, another file (its inode differs): the addresses mean nothing
    // in this process, so no name is guessed.
    QByteArray maps = ownMaps();
    // Parsed before the text is changed below, so the mapping keeps the true inode. The pointer
    // from find() is used down to the end, and "own" stays alive as long.
    const ProcessMaps own = ProcessMaps::parse(maps);
    const quint64 inside = markerFunction();
    const auto* mapping = own.find(inside);
    QVERIFY(mapping);
    // The spaces on both sides keep the inode from matching inside a longer number, as 123 would
    // in 41234. Every mapping of the file is changed, not just the one with the code.
    maps.replace(" " + QByteArray::number(mapping->inode) + " ", " 999999999 ");
    const auto parsed = CrashRecord::parse(record({inside}, inside, maps));
    QVERIFY(parsed);
    const CrashEvent event = parsed->toEvent(ProcessMaps::current());
    // value(0) gives an empty frame if the list has none, so the checks below fail instead of
    // reading out of range.
    const auto& frame = event.exceptions[0].stacktrace->frames.value(0);
    QCOMPARE(frame.instructionAddr, inside);
    // The path is taken over from the record's own mappings, so the frame still says which file it
    // was in; only the name is left out.
    QCOMPARE(frame.package, mapping->path);
    QVERIFY(!frame.function);
}

// Each row lacks something a record needs: the first line, the "maps" line, a known kind or the
// right version. The last differs from an acceptable start in its version number.
void TestCrashClient::notARecord_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("other file") << QByteArray("hello\nmaps\n");
    QTest::newRow("no maps") << QByteArray("varnfenn-crash-record 1\nkind signal\n");
    QTest::newRow("unknown kind") << QByteArray("varnfenn-crash-record 1\nkind other\nmaps\n");
    QTest::newRow("other version") << QByteArray("varnfenn-crash-record 2\nkind signal\nmaps\n");
}

void TestCrashClient::notARecord()
{
    QFETCH(QByteArray, text);
    QVERIFY(!CrashRecord::parse(text));
}

void TestCrashClient::clientWithoutPrivacyOptions()
{
    // The client's own defaults would send the user's address and the
    // machine's name; the options start() sets are what keep them out.
    QTemporaryDir dir;
    CrashOptions options;
    // Lives outside the block of the client, so the port stays reserved for as long as the client
    // may try it.
    const ReservedPort nobody; // refuses every connection
    QVERIFY2(nobody.isValid(), qPrintable(nobody.error()));
    options.dsn = u"https://5e1f7c0a9b3d4e2f8a6c1b0d9e8f7a6b@127.0.0.1:%1/1"_s.arg(nobody.port());
    options.release = u"varnfenn@t"_s;
    options.sendDefaultPii = true;
    options.queueFolder = dir.path();
    options.captureCrashes = false;
    {
        // The block ends the client before the folder is read, so nothing it does can change the
        // files during the checks.
        CrashClient client(options);
        QVERIFY(client.enabled());
        client.captureMessage(u"hello"_s);
        // True although nothing was delivered: a refused connection also ends the wait, and the
        // envelope stays in the queue.
        QVERIFY(client.flush(std::chrono::seconds(20)));
    }
    const QStringList queued = QDir(dir.path()).entryList({u"*.envelope"_s});
    QCOMPARE(queued.size(), 1); // not taken: it stays
    const QByteArray body = readFile(dir.filePath(queued[0]));
    // The payload is the third line; value() gives an empty array if there are fewer, and the
    // checks then fail on an empty object.
    const QJsonObject event = QJsonDocument::fromJson(body.split('\n').value(2)).object();
    // A placeholder that asks the Sentry server to fill in the address the event came from.
    QCOMPARE(event[u"user"_s][u"ip_address"_s].toString(), u"{{auto}}"_s);
    QVERIFY(event.contains(u"server_name"_s));
    QCOMPARE(event[u"release"_s].toString(), u"varnfenn@t"_s);
    // Even a plain message carries the stack of the thread that sent it.
    QVERIFY(event[u"threads"_s][u"values"_s][0][u"stacktrace"_s][u"frames"_s].toArray().size() > 2);
}

void TestCrashClient::clientWithBadDsnDoesNothing()
{
    QTemporaryDir dir;
    CrashOptions options;
    // The key and project are well formed, so plain http alone makes this name invalid and leaves
    // the client off.
    options.dsn = u"http://5e1f7c0a9b3d4e2f8a6c1b0d9e8f7a6b@127.0.0.1:1/1"_s;
    options.queueFolder = dir.path();
    CrashClient client(options);
    QVERIFY(!client.enabled());
    client.captureMessage(u"hello"_s);
    // A client that is off reports false, unlike the one above, which tried and was refused.
    QVERIFY(!client.flush(std::chrono::milliseconds(10)));
    // The message must leave no trace on disk either, or a later client with this folder could
    // find it.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

VF_TEST_GUILESS_MAIN(TestCrashClient)
#include "TestCrashClient.moc"
