// Real crashes of a real program, reported at its next start to a local
// ingest endpoint: the frames name their functions, and the user's name that
// the home folder carries (also in the program's own path) is nowhere in what
// arrives. And the start decision, played by real processes: what the service
// receives, or does not.

#include "ReservedPort.h"
#include "SiteClient.h"
#include "SiteProcess.h"

#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Copies a small crashing program into a temporary home folder whose path carries this name, runs
// it as a child process and reads back what a local site received. init() lays out the folders and
// starts the site, probe() does one run in a controlled environment, and crashAndSend() joins a
// crash, the next start and the fetch. A crash is written to the queue folder by one run and sent
// by a later one, so the order of the runs matters. The name is searched for as plain text in all
// that arrives, so it must be one that cannot turn up there by chance.
const QString user = u"zoltanqx"_s; // the name that must never leave

QJsonArray framesOf(const QJsonObject& exception)
{
    return exception[u"stacktrace"_s][u"frames"_s].toArray();
}

// Keeps the order of the frames and adds an empty string for a frame without a function, so an
// index into this list is also an index into the frames.
QStringList functionsOf(const QJsonArray& frames)
{
    QStringList names;
    for (const auto& frame : frames)
        names.append(frame[u"function"_s].toString());
    return names;
}

} // namespace

class TestRealCrash : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around every test function and every data row, so each
    // starts with an empty queue and a site that has received nothing.
    void init();
    void cleanup();

    void segmentationFault();
    void uncaughtException();
    void failedSendStaysQueued();
    void startDecision_data();
    void startDecision();

private:
    // The exit code means something only when the status is NormalExit; after a crash, look at the
    // status alone.
    struct Run {
        QProcess::ExitStatus status;
        int exitCode;
        QByteArray output;
    };
    Run probe(const QString& mode, const QStringList& arguments = {}, const QStringList& environment = {},
              const QString& dsn = {});
    QJsonArray envelopes();
    QStringList queued(const QString& pattern) const;
    // Crash, then start again: the one envelope that arrived.
    QJsonObject crashAndSend(const QString& mode);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SiteProcess> m_site;
    QString m_home;
    QString m_probe;
    QString m_queue;
    QString m_dsn;
};

// A QVERIFY that fails here ends init() and the test with it, so the tests can take the members as
// set up.
void TestRealCrash::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_home = m_dir->filePath(u"home/"_s + user);
    m_queue = m_home + u"/.cache/Varn Fenn/Crash Reports"_s;
    // This makes the home folder itself as well. It has to come before the copy, since
    // QFile::copy() creates no folders.
    QVERIFY(QDir().mkpath(m_home + u"/bin"_s));
    QVERIFY(QDir().mkpath(m_dir->filePath(u"site"_s)));
    // Run from inside the home folder, so every image path of the program
    // names the user too.
    m_probe = m_home + u"/bin/crash-probe"_s;
    QVERIFY(QFile::copy(QStringLiteral(CRASH_PROBE), m_probe));

    m_site = std::make_unique<SiteProcess>(m_dir->filePath(u"site"_s),
                                           QStringList{u"--envelopes"_s, m_dir->filePath(u"envelopes"_s)});
    QVERIFY2(m_site->start(), m_site->output().constData());
    // Built last, from the port that the started site reports. It is the default target of
    // probe().
    m_dsn = u"https://5e1f7c0a9b3d4e2f8a6c1b0d9e8f7a6b@localhost:%1/1"_s.arg(m_site->port());
}

void TestRealCrash::cleanup()
{
    // The site goes before the folder it works in.
    m_site.reset();
    m_dir.reset();
}

// One run of the probe, waited for to its end. The mode travels in the environment and not as an
// argument, so the argument list holds only what the start decision is meant to judge. An empty
// dsn stands for the running site; failedSendStaysQueued() passes another one.
TestRealCrash::Run TestRealCrash::probe(const QString& mode, const QStringList& arguments,
                                        const QStringList& environment, const QString& dsn)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_s, m_home);
    env.insert(u"PROBE_MODE"_s, mode);
    env.insert(u"PROBE_DSN"_s, dsn.isEmpty() ? m_dsn : dsn);
    env.insert(u"PROBE_QUEUE"_s, m_queue);
    env.insert(u"PROBE_CA"_s, SiteProcess::tlsFile(u"ca.pem"_s));
    // The environment is inherited, so values from the developer's shell are removed first; only
    // then are the pairs of the test put in. The other way round, a row's own OV_REPORT would be
    // lost.
    env.remove(u"OV_REPORT"_s);
    env.remove(u"OV_REPORT_TEST"_s);
    for (const QString& pair : environment)
        env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    process.setProcessEnvironment(env);
    process.setProgram(m_probe);
    process.setArguments(arguments);
    process.start();
    // A probe that hangs is killed after a minute, and on Unix that too is reported as CrashExit.
    // So the status alone does not prove the wanted crash, and crashAndSend() also asks for the
    // crash record.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
    }
    // Standard output only: startDecision() compares it with a single word, and messages on
    // standard error must not mix in.
    return {process.exitStatus(), process.exitCode(), process.readAllStandardOutput()};
}

// Gives an empty array when the list cannot be fetched as well as when nothing has arrived.
QJsonArray TestRealCrash::envelopes()
{
    SiteClient client;
    const auto answer = client.get(m_site->url(u"/_admin/envelopes"_s));
    if (answer.status != 200)
        return {};
    return QJsonDocument::fromJson(answer.body).object()[u"envelopes"_s].toArray();
}

// Hidden files count too, so a leftover dot file makes the queue not empty. A queue folder that
// does not exist gives an empty list.
QStringList TestRealCrash::queued(const QString& pattern) const
{
    return QDir(m_queue).entryList({pattern}, QDir::Files | QDir::Hidden);
}

// Reports trouble with a warning and an empty object, because QVERIFY returns without a value and
// cannot stand in a function that has a result. Callers must therefore check isEmpty() first.
QJsonObject TestRealCrash::crashAndSend(const QString& mode)
{
    const Run crashed = probe(mode);
    if (crashed.status != QProcess::CrashExit) {
        qWarning("the probe did not crash: %s", crashed.output.constData());
        return {};
    }
    if (queued(u"*.crash"_s).size() != 1) {
        qWarning("no crash record: %s", qPrintable(queued(u"*"_s).join(u' ')));
        return {};
    }
    const Run sent = probe(u"start"_s);
    // The second run must end by itself with 0 and leave nothing at all in the queue, neither the
    // record nor an envelope made from it.
    if (sent.status != QProcess::NormalExit || sent.exitCode != 0 || !queued(u"*"_s).isEmpty()) {
        qWarning("the next start did not send: %d %s", sent.exitCode, qPrintable(queued(u"*"_s).join(u' ')));
        return {};
    }
    const QJsonArray all = envelopes();
    if (all.size() != 1)
        return {};
    const QJsonObject envelope = all[0].toObject();
    const QByteArray raw = envelope[u"raw"_s].toString().toUtf8();
    qDebug().noquote() << "envelope as received:\n" << raw.left(6000);
    return envelope;
}

void TestRealCrash::segmentationFault()
{
    const QJsonObject envelope = crashAndSend(u"segv"_s);
    QVERIFY(!envelope.isEmpty());
    const QString raw = envelope[u"raw"_s].toString();
    // Searches the whole envelope as text, so the name is also found in fields that the checks
    // below do not look at.
    QVERIFY2(!raw.contains(user), "the user's name left the machine");

    const QJsonObject item = envelope[u"items"_s][0].toObject();
    QCOMPARE(item[u"header"_s][u"type"_s].toString(), u"event"_s);
    const QJsonObject event = item[u"payload"_s].toObject();
    // The same ID stands in the envelope's header and in the event, and the two must agree.
    QCOMPARE(event[u"event_id"_s].toString(), envelope[u"header"_s][u"event_id"_s].toString());
    QCOMPARE(event[u"level"_s].toString(), u"fatal"_s);
    QCOMPARE(event[u"platform"_s].toString(), u"native"_s);
    QCOMPARE(event[u"release"_s].toString(), u"varnfenn@dev"_s);
    for (const auto& field : {u"user"_s, u"server_name"_s, u"request"_s, u"extra"_s, u"tags"_s})
        QVERIFY2(!event.contains(field), qPrintable(field));

    const QJsonObject exception = event[u"exception"_s][u"values"_s][0].toObject();
    QCOMPARE(exception[u"type"_s].toString(), u"SIGSEGV"_s);
    QCOMPARE(exception[u"mechanism"_s][u"type"_s].toString(), u"signalhandler"_s);
    QCOMPARE(exception[u"mechanism"_s][u"meta"_s][u"signal"_s][u"number"_s].toInt(), 11);
    const QJsonArray frames = framesOf(exception);
    const QStringList functions = functionsOf(frames);
    // Oldest first, the faulting function last; the handler's own frames gone.
    QVERIFY2(functions.last().contains(u"crashProbeDereference"_s), qPrintable(functions.join(u" <- "_s)));
    // The probe's descent appears as three frames of its own. filter() matches part of a name, so
    // a function name with its parameters counts as well.
    QCOMPARE(functions.filter(u"crashProbeDescend"_s).size(), 3);
    QVERIFY(functions.contains(u"main"_s));
    // Leaves room for at least four frames after main: the three of the descent and the faulting
    // one. With 8 frames, main may be at index 3 at most.
    QVERIFY(functions.indexOf(u"main"_s) < functions.size() - 4);
    QVERIFY(functions.filter(u"onSignal"_s).isEmpty());
    const QJsonObject last = frames.last().toObject();
    // Only the name is cut: the temporary folder before it and the path after it stay readable.
    QCOMPARE(last[u"package"_s].toString(), m_dir->path() + u"/home/~/bin/crash-probe"_s);
    QVERIFY(last[u"filename"_s].toString().endsWith(u"CrashProbe.cpp"_s));
    QVERIFY(last[u"lineno"_s].toInt() > 0);
    QVERIFY(last[u"instruction_addr"_s].toString().startsWith(u"0x"_s));

    bool probeImage = false;
    for (const auto& image : event[u"debug_meta"_s][u"images"_s].toArray())
        probeImage |= image[u"code_file"_s].toString() == m_dir->path() + u"/home/~/bin/crash-probe"_s;
    QVERIFY(probeImage);
}

void TestRealCrash::uncaughtException()
{
    const QJsonObject envelope = crashAndSend(u"throw"_s);
    QVERIFY(!envelope.isEmpty());
    QVERIFY2(!envelope[u"raw"_s].toString().contains(user), "the user's name left the machine");
    const QJsonObject event = envelope[u"items"_s][0][u"payload"_s].toObject();
    const QJsonObject exception = event[u"exception"_s][u"values"_s][0].toObject();
    QCOMPARE(exception[u"type"_s].toString(), u"std::runtime_error"_s);
    // The exception's own text names a file in the home folder. The name in it is cut, while the
    // rest of the sentence and the file's name survive.
    QCOMPARE(exception[u"value"_s].toString(), u"could not read "_s + m_dir->path() + u"/home/~/Music/set.wav"_s);
    QCOMPARE(exception[u"mechanism"_s][u"type"_s].toString(), u"terminate"_s);
    const QStringList functions = functionsOf(framesOf(exception));
    // The throwing function need not be the last frame here, since the C++ runtime's own frames
    // can follow it. So it is searched for, and the loop keeps the newest match. Where there is
    // none, -1 fails the check below.
    qsizetype thrower = -1;
    for (qsizetype i = 0; i < functions.size(); ++i)
        if (functions[i].contains(u"crashProbeThrow"_s))
            thrower = i;
    QVERIFY2(thrower > 0, qPrintable(functions.join(u" <- "_s)));
    QVERIFY(functions.indexOf(u"main"_s) < thrower);
}

// Plays four runs on one queue: the crash, a start that cannot reach its service, a start that
// can, and one more that must have nothing left to send.
void TestRealCrash::failedSendStaysQueued()
{
    QCOMPARE(probe(u"segv"_s).status, QProcess::CrashExit);
    // The service is away: the event waits in the queue, already scrubbed.
    const ReservedPort nobody;
    QVERIFY2(nobody.isValid(), qPrintable(nobody.error()));
    const QString away = u"https://5e1f7c0a9b3d4e2f8a6c1b0d9e8f7a6b@localhost:%1/1"_s.arg(nobody.port());
    const Run offline = probe(u"start"_s, {}, {}, away);
    // A send that fails must not make the program's start fail.
    QCOMPARE(offline.exitCode, 0);
    const QStringList waiting = queued(u"*.envelope"_s);
    QCOMPARE(waiting.size(), 1);
    // The start has already turned the crash record into an envelope, although sending it failed.
    // From here on only scrubbed text waits on disk.
    QVERIFY(queued(u"*.crash"_s).isEmpty());
    QFile file(m_queue + u'/' + waiting[0]);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray kept = file.readAll();
    QVERIFY(kept.contains("SIGSEGV"));
    QVERIFY(!kept.contains(user.toUtf8()));
    // The waiting report is private to its owner: neither the group nor others may read it.
    QCOMPARE(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
    QCOMPARE(envelopes().size(), 0);

    // Back again: it goes, and only once.
    QCOMPARE(probe(u"start"_s).exitCode, 0);
    QCOMPARE(envelopes().size(), 1);
    QVERIFY(queued(u"*"_s).isEmpty());
    // If the envelope were not removed after it was sent, this start would send it again and the
    // count would be 2.
    QCOMPARE(probe(u"start"_s).exitCode, 0);
    QCOMPARE(envelopes().size(), 1);
}

// OV_REPORT_TEST=1 makes a start visible from outside: a run that starts then has to deliver one
// event, and a run that is off must deliver none. Without it, both would leave the site empty.
void TestRealCrash::startDecision_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<bool>("testEvent");

    QTest::newRow("check with OV_REPORT 1") << QStringList{u"--check"_s}
                                            << QStringList{u"OV_REPORT=1"_s, u"OV_REPORT_TEST=1"_s} << true << true;
    QTest::newRow("install with OV_REPORT yes") << QStringList{u"--install=orvane"_s}
                                                << QStringList{u"OV_REPORT=yes"_s, u"OV_REPORT_TEST=1"_s} << false
                                                << false;
    QTest::newRow("no -- argument, OV_REPORT yes") << QStringList{u"orvane"_s}
                                                   << QStringList{u"OV_REPORT=yes"_s, u"OV_REPORT_TEST=1"_s} << true
                                                   << true;
    QTest::newRow("snapshot, test only") << QStringList{u"--snapshot=x.png"_s} << QStringList{u"OV_REPORT_TEST=1"_s}
                                         << false << false;
    QTest::newRow("single dash") << QStringList{u"-x"_s} << QStringList{u"OV_REPORT_TEST=1"_s} << true << true;
    // The one row where the two results differ: the client starts, but "true" is not "1", so no
    // test event is sent.
    QTest::newRow("OV_REPORT_TEST true") << QStringList{} << QStringList{u"OV_REPORT_TEST=true"_s} << true << false;
    QTest::newRow("OV_REPORT space 1") << QStringList{u"--list"_s}
                                       << QStringList{u"OV_REPORT= 1"_s, u"OV_REPORT_TEST=1"_s} << false << false;
}

void TestRealCrash::startDecision()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(bool, starts);
    QFETCH(bool, testEvent);

    const Run run = probe(u"start"_s, arguments, environment);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.output.trimmed(), starts ? QByteArray("started") : QByteArray("off"));
    const QJsonArray all = envelopes();
    // Nothing has crashed in this test, so the only envelope there can be is the test event.
    QCOMPARE(all.size(), testEvent ? 1 : 0);
    if (!testEvent)
        return;
    const QJsonObject event = all[0][u"items"_s][0][u"payload"_s].toObject();
    // Compared as a whole object, so a raw message or parameters beside the formatted text would
    // fail here too.
    QCOMPARE(event[u"logentry"_s].toObject(),
             QJsonObject({{u"formatted"_s, u"GlitchTip test from dev "_s + m_dir->path() + u"/home/~/x"_s}}));
    QCOMPARE(event[u"level"_s].toString(), u"info"_s);
    // The calling thread's stack comes along, its paths scrubbed like the rest.
    const QJsonArray frames = event[u"threads"_s][u"values"_s][0][u"stacktrace"_s][u"frames"_s].toArray();
    QVERIFY(functionsOf(frames).contains(u"main"_s));
    QVERIFY(!all[0][u"raw"_s].toString().contains(user));
}

VF_TEST_GUILESS_MAIN(TestRealCrash)
#include "TestRealCrash.moc"
