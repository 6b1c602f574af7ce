// One window per user: links handed to the listening process, and nothing but
// short lines of links accepted from whoever connects.

#include "app/SingleInstance.h"

#include "TestMain.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Every byte of a literal that may hold NULs, without its terminating one.
template <std::size_t N>
QByteArray literal(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

// A socket path of its own in a private folder, for the tests of what the
// listener does with what it hears.
QString uniqueName()
{
    static QTemporaryDir folder;
    return folder.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + u".socket"_s);
}

QFileDevice::Permissions privateFolder()
{
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
           | QFileDevice::WriteUser | QFileDevice::ExeUser;
}

// A socket file that no one listens on any more, as a process that died leaves it.
bool leaveStaleSocket(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, name.constData(), std::size_t(name.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 1) == 0;
    ::close(fd);
    return bound;
}

// Binds the name in the abstract namespace, as another user could before
// this one's first launch; the descriptor, or -1.
int squatAbstract(const QString& name)
{
    const QByteArray address = '\0' + name.toUtf8();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, address.constData(), std::size_t(address.size()));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr),
               socklen_t(offsetof(sockaddr_un, sun_path) + std::size_t(address.size()))) != 0
        || ::listen(fd, 1) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sets an environment variable (or unsets it, given nothing) until the end of the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<QByteArray>& value)
        : m_name(name)
        , m_old(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt)
    {
        set(value);
    }
    ~ScopedEnv() { set(m_old); }

private:
    void set(const std::optional<QByteArray>& value)
    {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }
    const char* m_name;
    std::optional<QByteArray> m_old;
};

// A client that says whatever it likes and then goes.
void sayRaw(const QString& name, const QByteArray& bytes)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    QVERIFY(socket.waitForConnected(1000));
    socket.write(bytes);
    // The listener may hang up before it has all of it; that is its right.
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
}

// A client that says the bytes and stays, as a hostile one would: the
// connection lasts until the listener hangs up. Null when it could not connect.
std::unique_ptr<QLocalSocket> sayAndStay(const QString& name, const QByteArray& bytes)
{
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(name);
    if (!socket->waitForConnected(1000))
        return nullptr;
    socket->write(bytes);
    return socket;
}

// Well before the listener's time-out for a silent peer, so that hanging up
// on the bytes cannot pass for hanging up on the silence after them.
constexpr int hangUpWithinMs = SingleInstance::readTimeoutMs - 500;

// Connects to the listener's socket without Qt and writes the bytes; in a
// child process, as `uid` when given. The child's exit status: 0 once all was
// written, 3 when it couldn't connect, else the step that failed.
int sayAs(const QString& name, const QByteArray& bytes, std::optional<uid_t> uid)
{
    const QByteArray address = QFile::encodeName(name);
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // Only system calls from here: the parent has threads.
        if (uid && (::setgid(*uid) != 0 || ::setuid(*uid) != 0))
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, address.constData(), std::size_t(address.size()));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            ::_exit(3);
        if (::write(fd, bytes.constData(), std::size_t(bytes.size())) != bytes.size())
            ::_exit(4);
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nameIsPerDataFolder()
    {
        const QString name = SingleInstance::name(u"/home/a/.local/share"_s);
        QVERIFY(!name.isEmpty());
        QCOMPARE(SingleInstance::name(u"/home/a/.local/share"_s), name);
        QVERIFY(SingleInstance::name(u"/tmp/other/.local/share"_s) != name);
    }

    // The endpoint is a socket file in a folder only this user can enter:
    // the runtime folder's when that one is safe, else one of its own in the
    // temporary folder. Never a name that anyone could bind first.
    void endpointLivesInAPrivateFolder_data()
    {
        QTest::addColumn<QString>("runtime"); // "unset", "missing", or the mode to make it with
        QTest::addColumn<bool>("usesRuntime");
        QTest::addColumn<QString>("leftOpen"); // the endpoint folder exists already with this mode
        QTest::newRow("private runtime folder") << u"0700"_s << true << QString();
        QTest::newRow("no runtime folder") << u"unset"_s << false << QString();
        QTest::newRow("runtime folder missing") << u"missing"_s << false << QString();
        QTest::newRow("runtime folder others can enter") << u"0755"_s << false << QString();
        QTest::newRow("runtime folder others can write") << u"0777"_s << false << QString();
        QTest::newRow("own folder left open") << u"0700"_s << true << u"0777"_s;
        QTest::newRow("fallback folder left open") << u"unset"_s << false << u"0755"_s;
    }

    void endpointLivesInAPrivateFolder()
    {
        QFETCH(QString, runtime);
        QFETCH(bool, usesRuntime);
        QFETCH(QString, leftOpen);
        QTemporaryDir run;
        QTemporaryDir temp;
        const QString runtimeFolder = run.filePath(u"run"_s);
        if (runtime != u"unset" && runtime != u"missing") {
            QVERIFY(QDir().mkpath(runtimeFolder));
            QVERIFY(::chmod(QFile::encodeName(runtimeFolder).constData(), mode_t(runtime.toUInt(nullptr, 8))) == 0);
        }
        const ScopedEnv xdg("XDG_RUNTIME_DIR",
                            runtime == u"unset" ? std::nullopt : std::optional(QFile::encodeName(runtimeFolder)));
        const ScopedEnv tmp("TMPDIR", QFile::encodeName(temp.path()));
        const QString expectedFolder = usesRuntime ? runtimeFolder + u"/varnfenn"_s
                                                   : temp.filePath(u"varnfenn-%1"_s.arg(::getuid()));
        if (!leftOpen.isEmpty()) {
            QVERIFY(QDir().mkpath(expectedFolder));
            QVERIFY(::chmod(QFile::encodeName(expectedFolder).constData(), mode_t(leftOpen.toUInt(nullptr, 8))) == 0);
        }

        const QString name = SingleInstance::name(u"/home/a/.local/share"_s);

        QCOMPARE(QFileInfo(name).absolutePath(), expectedFolder);
        struct stat folder {};
        QCOMPARE(::lstat(QFile::encodeName(expectedFolder).constData(), &folder), 0);
        QVERIFY(S_ISDIR(folder.st_mode));
        QCOMPARE(folder.st_mode & 07777, mode_t(0700));
        QCOMPARE(folder.st_uid, ::getuid());
        SingleInstance instance;
        QVERIFY(instance.listen(name));
        struct stat socket {};
        QCOMPARE(::lstat(QFile::encodeName(name).constData(), &socket), 0);
        QVERIFY(S_ISSOCK(socket.st_mode));
        QSignalSpy shows(&instance, &SingleInstance::showRequested);
        QVERIFY(SingleInstance::handOver(name, {}));
        QTRY_COMPARE(shows.count(), 1);
    }

    // A fallback folder that another user made first is never used.
    void squattedFallbackIsRefused()
    {
        if (::getuid() != 0)
            QSKIP("only root can make a folder for another user");
        QTemporaryDir temp;
        QVERIFY(QFile::setPermissions(temp.path(), privateFolder() | QFileDevice::ExeOther | QFileDevice::ReadOther));
        const ScopedEnv xdg("XDG_RUNTIME_DIR", std::nullopt);
        const ScopedEnv tmp("TMPDIR", QFile::encodeName(temp.path()));
        const QString squatted = temp.filePath(u"varnfenn-%1"_s.arg(::getuid()));
        QVERIFY(QDir().mkpath(squatted));
        QVERIFY(::chown(QFile::encodeName(squatted).constData(), 65534, 65534) == 0);
        QVERIFY(::chmod(QFile::encodeName(squatted).constData(), 0700) == 0);
        QCOMPARE(SingleInstance::name(u"/home/a/.local/share"_s), QString());
        SingleInstance instance;
        QVERIFY(!instance.listen(QString()));
        QVERIFY(!SingleInstance::handOver(QString(), {}));
    }

    // Someone who binds the endpoint's name in the abstract namespace first
    // takes nothing: the window still listens and still gets the links.
    void abstractSquatterTakesNothing()
    {
        const QString name = SingleInstance::name(u"/home/squatted/.local/share"_s);
        const int squatter = squatAbstract(name);
        QVERIFY(squatter >= 0);
        SingleInstance instance;
        const bool listening = instance.listen(name);
        QSignalSpy links(&instance, &SingleInstance::linkReceived);
        const bool handed = SingleInstance::handOver(name, {u"varnfenn://update?app=orvane"_s}, 1000);
        ::close(squatter);
        QVERIFY(listening);
        QVERIFY(handed);
        QTRY_COMPARE(links.count(), 1);
    }

    // A socket that a process left behind when it died is replaced; one
    // with a live listener never is.
    void staleEndpointIsReplaced()
    {
        const QString name = SingleInstance::name(u"/home/stale/.local/share"_s);
        QFile::remove(name);
        QVERIFY(leaveStaleSocket(name));
        QVERIFY(!SingleInstance::handOver(name, {}, 500));
        SingleInstance instance;
        QVERIFY(instance.listen(name));
        QSignalSpy links(&instance, &SingleInstance::linkReceived);
        QVERIFY(SingleInstance::handOver(name, {u"varnfenn://update?app=lunavo"_s}));
        QTRY_COMPARE(links.count(), 1);
        SingleInstance second;
        QVERIFY(!second.listen(name));
        QVERIFY(SingleInstance::handOver(name, {u"varnfenn://update?app=kestrum"_s}));
        QTRY_COMPARE(links.count(), 2);
    }

    // Another user can't even reach the endpoint: the folder keeps them out.
    void anotherUserCannotReachTheEndpoint()
    {
        if (::getuid() != 0)
            QSKIP("only root can connect as another user");
        const QString name = SingleInstance::name(u"/home/reach/.local/share"_s);
        SingleInstance instance;
        QVERIFY(instance.listen(name));
        QSignalSpy links(&instance, &SingleInstance::linkReceived);
        QCOMPARE(sayAs(name, "varnfenn://update?app=orvane\n", uid_t(65534)), 3);
        QCOMPARE(sayAs(name, "varnfenn://update?app=kestrum\n", std::nullopt), 0);
        QTRY_COMPARE(links.count(), 1);
        QCOMPARE(links[0][0].toString(), u"varnfenn://update?app=kestrum"_s);
    }

    void nobodyListening()
    {
        QVERIFY(!SingleInstance::handOver(uniqueName(), {u"varnfenn://update?app=orvane"_s}, 500));
    }

    void secondListenerIsRefused()
    {
        const QString name = uniqueName();
        SingleInstance first;
        QVERIFY(first.listen(name));
        SingleInstance second;
        QVERIFY(!second.listen(name));
    }

    void linksArriveInOrder()
    {
        const QString name = uniqueName();
        SingleInstance instance;
        QVERIFY(instance.listen(name));
        QSignalSpy links(&instance, &SingleInstance::linkReceived);
        const QStringList sent{u"varnfenn://update?app=orvane"_s, u"varnfenn://update?app=lunavo&x=%C3%A4"_s};
        QVERIFY(SingleInstance::handOver(name, sent));
        QTRY_COMPARE(links.count(), 2);
        QCOMPARE(links[0][0].toString(), sent[0]);
        QCOMPARE(links[1][0].toString(), sent[1]);
    }

    void noLinksAsksForTheWindow()
    {
        const QString name = uniqueName();
        SingleInstance instance;
        QVERIFY(instance.listen(name));
        QSignalSpy shows(&instance, &SingleInstance::showRequested);
        QSignalSpy links(&instance, &SingleInstance::linkReceived);
        QVERIFY(SingleInstance::handOver(name, {}));
        QTRY_COMPARE(shows.count(), 1);
        QCOMPARE(links.count(), 0);
    }

    void garbageChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("hangsUp"); // at once, rather than when the peer falls silent
        QTest::newRow("binary") << literal("\x00\x01\xff\xfe garbage\n") << false;
        QTest::newRow("invalid UTF-8") << QByteArray("varnfenn://update?app=\xc3\x28\n") << false;
        QTest::newRow("control character") << QByteArray("varnfenn://update?app=orvane\x1b[2J\n") << false;
        QTest::newRow("not a URL") << QByteArray("just some words\n") << false;
        QTest::newRow("a path") << QByteArray("/home/someone/file\n") << false;
        QTest::newRow("a file URL") << QByteArray("file:///etc/passwd\n") << false;
        QTest::newRow("no line end") << QByteArray("varnfenn://update?app=orvane") << false;
        QTest::newRow("too long a line") << "varnfenn://update?app=orvane&pad=" + QByteArray(5000, 'a') + "\n" << true;
        QTest::newRow("a flood without line ends") << QByteArray(1 << 20, 'x') << true;
        QTest::newRow("NUL inside a link") << literal("varnfenn://update?app=orv\0ane\n") << false;
        QTest::newRow("many garbage lines") << QByteArray("junk \xff\n").repeated(10000) << true;
        QTest::newRow("many overlong lines")
            << ("a://b?" + QByteArray(SingleInstance::maxLine, 'c') + '\n').repeated(64) << true;
    }

    void garbageChangesNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, hangsUp);
        const QString name = uniqueName();
        SingleInstance instance;
        QVERIFY(instance.listen(name));
        QSignalSpy links(&instance, &SingleInstance::linkReceived);
        QSignalSpy shows(&instance, &SingleInstance::showRequested);
        if (hangsUp) {
            const auto peer = sayAndStay(name, bytes);
            QVERIFY(peer);
            QTRY_COMPARE_WITH_TIMEOUT(peer->state(), QLocalSocket::UnconnectedState, hangUpWithinMs);
        } else {
            sayRaw(name, bytes);
            QTest::qWait(200);
        }
        QCOMPARE(links.count(), 0);
        QCOMPARE(shows.count(), 0);
        // Still listening, and still taking good links.
        QVERIFY(SingleInstance::handOver(name, {u"varnfenn://update?app=kestrum"_s}));
        QTRY_COMPARE(links.count(), 1);
        QCOMPARE(links[0][0].toString(), u"varnfenn://update?app=kestrum"_s);
    }

    void tooManyLinesEndTheConnection()
    {
        const QString name = uniqueName();
        SingleInstance instance;
        QVERIFY(instance.listen(name));
        QSignalSpy links(&instance, &SingleInstance::linkReceived);
        QByteArray flood;
        for (int i = 0; i < SingleInstance::maxLines + 10; ++i)
            flood += "varnfenn://update?app=orvane&n=" + QByteArray::number(i) + '\n';
        const auto peer = sayAndStay(name, flood);
        QVERIFY(peer);
        QTRY_COMPARE_WITH_TIMEOUT(peer->state(), QLocalSocket::UnconnectedState, hangUpWithinMs);
        QTRY_COMPARE(links.count(), SingleInstance::maxLines);
        QCOMPARE(links.last()[0].toString(), u"varnfenn://update?app=orvane&n=%1"_s.arg(SingleInstance::maxLines - 1));
        // The flood ended one connection, not the listener.
        QVERIFY(SingleInstance::handOver(name, {u"varnfenn://update?app=lunavo"_s}));
        QTRY_COMPARE(links.count(), SingleInstance::maxLines + 1);
        QCOMPARE(links.last()[0].toString(), u"varnfenn://update?app=lunavo"_s);
    }

    void silentConnectionIsDropped()
    {
        const QString name = uniqueName();
        SingleInstance instance;
        QVERIFY(instance.listen(name));
        QSignalSpy shows(&instance, &SingleInstance::showRequested);
        QLocalSocket silent;
        silent.connectToServer(name);
        QVERIFY(silent.waitForConnected(1000));
        // Held open without a word, it is hung up on rather than kept forever.
        // (Both ends live on this thread: wait with the event loop running.)
        QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QLocalSocket::UnconnectedState, SingleInstance::readTimeoutMs + 2000);
        QCOMPARE(shows.count(), 0);
        QVERIFY(SingleInstance::handOver(name, {}));
        QTRY_COMPARE(shows.count(), 1);
    }

    void anotherUserIsNotHeard()
    {
        if (::getuid() != 0)
            QSKIP("only root can connect as another user");
        // Past the folder, as if it let everyone in: the peer check still holds.
        QTemporaryDir open;
        QVERIFY(::chmod(QFile::encodeName(open.path()).constData(), 0755) == 0);
        const QString name = open.filePath(u"endpoint.socket"_s);
        SingleInstance instance;
        QVERIFY(instance.listen(name));
        QVERIFY(::chmod(QFile::encodeName(name).constData(), 0777) == 0);
        QSignalSpy links(&instance, &SingleInstance::linkReceived);
        QSignalSpy shows(&instance, &SingleInstance::showRequested);
        // The user "nobody" reaches the socket and says a good link: it is
        // hung up on all the same.
        QCOMPARE(sayAs(name, "varnfenn://update?app=orvane\n", uid_t(65534)), 0);
        QTest::qWait(300);
        QCOMPARE(links.count(), 0);
        QCOMPARE(shows.count(), 0);
        // Another link, the same way, from this user is heard; had the other
        // user's come late, it would be here too.
        QCOMPARE(sayAs(name, "varnfenn://update?app=kestrum\n", std::nullopt), 0);
        QTRY_COMPARE(links.count(), 1);
        QCOMPARE(links[0][0].toString(), u"varnfenn://update?app=kestrum"_s);
        QTest::qWait(300);
        QCOMPARE(links.count(), 1);
    }

    void acceptLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("update link") << QByteArray("varnfenn://update?app=orvane") << true;
        QTest::newRow("other scheme") << QByteArray("https://example.com/") << true;
        QTest::newRow("non-ASCII") << QByteArray("varnfenn://update?app=\xc3\xa4") << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("tab") << QByteArray("varnfenn://update?\tapp=orvane") << false;
        QTest::newRow("bidi override") << QByteArray("varnfenn://update?app=\xe2\x80\xaeorvane") << false;
        QTest::newRow("no scheme") << QByteArray("update?app=orvane") << false;
        QTest::newRow("NUL inside") << literal("a://b?c\0d") << false;
        QTest::newRow("line feed inside") << QByteArray("a://b?c\nd") << false;
        QTest::newRow("overlong UTF-8 slash") << QByteArray("a://b?\xc0\xaf") << false;
        QTest::newRow("encoded surrogate") << QByteArray("a://b?\xed\xa0\x80") << false;
        QTest::newRow("Latin-1, not UTF-8") << QByteArray("a://b?\xe4") << false;
        QTest::newRow("longest") << "a://b?" + QByteArray(SingleInstance::maxLine - 6, 'c') << true;
        QTest::newRow("one too long") << "a://b?" + QByteArray(SingleInstance::maxLine - 5, 'c') << false;
    }

    void acceptLine()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, accepted);
        QCOMPARE(SingleInstance::acceptLine(line).has_value(), accepted);
    }
};

VF_TEST_GUILESS_MAIN(TestSingleInstance)
#include "TestSingleInstance.moc"
