// Updates by difference with the real varnfenn binary against the real local
// site: an installed, sealed Kestrum 1.4 updated to 2.0 fetches only what
// changed and ends with the same tree as the packed release; every reason to
// give way lands on the whole download; a release that must not be installed
// isn't, whichever way it was fetched. fenn-site's own records show what was
// fetched, the program's log why it gave way.

#include "FennRelease.h"
#include "SampleBundle.h"
#include "SiteClient.h"
#include "World.h"

#include "TestMain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <functional>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using Samples::issued;
using Samples::kestrum14;
using Samples::kestrum20;

const QString zipPath = u"/releases/Kestrum-2.0.zip"_s;
const QString installed = u"install failed: "_s;

// Resources of a sample bundle: path under Contents/Resources → bytes.
using Resources = QMap<QString, QByteArray>;

// Bytes that don't compress, so that what is fetched shows in the counts.
QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// Kestrum 1.4's resources: four of 256 KiB.
Resources oldResources()
{
    Resources resources;
    for (int i = 0; i < 4; ++i)
        resources.insert(u"part%1"_s.arg(i), noise(256 * 1024, 100 + i));
    return resources;
}

QString makeBundle(const QString& folder, const SampleApp& app, const Resources& resources)
{
    const QString bundle = SampleBundle::make(folder, app);
    for (auto it = resources.cbegin(); it != resources.cend(); ++it) {
        const QString file = bundle + u"/Contents/Resources/"_s + it.key();
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        if (bundle.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(*it) != it->size())
            return {};
    }
    return bundle;
}

// Every item of a bundle: its kind, mode and contents (or target).
QMap<QString, QString> treeOf(const QString& bundle)
{
    QMap<QString, QString> tree;
    QDirIterator it(bundle, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString mode = QString::number(info.permissions(), 16);
        QString what;
        if (info.isSymLink()) {
            char target[4096];
            const ssize_t length = ::readlink(QFile::encodeName(info.filePath()).constData(), target, sizeof target);
            what = u"link "_s + QString::fromUtf8(target, std::max<ssize_t>(length, 0));
        } else if (info.isDir()) {
            what = u"folder "_s + mode;
        } else {
            QFile file(info.filePath());
            file.open(QIODevice::ReadOnly);
            what = u"file "_s + mode + u' '
                + QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
        }
        tree.insert(QDir(bundle).relativeFilePath(info.filePath()), what);
    }
    return tree;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A change to the release after it was sealed and packed: the zip's bytes on
// the site, and whether the list names the changed bytes' size and digest.
struct Repack {
    std::function<bool(const QString& bundle, const QString& zip)> change;
    bool relist = true;
};

// The machine: Kestrum 1.4 sealed in the system Applications folder; the
// site: Kestrum 2.0 with its resources, sealed with the key, packed, changed.
struct Setup {
    Resources resources = oldResources();
    std::function<void(Resources&)> update;
    QString keyFile;                                                 // empty: the trusted one
    std::function<bool(const QString& bundle)> beforeSeal;           // the bundle before it is sealed
    std::function<bool(const QString& bundle)> afterSeal;            // …after
    Repack repack;
    bool sealInstalled = true;
    std::function<bool(const QString& installedBundle)> onMachine;   // the installed copy
    std::function<bool(World&)> onSite;                              // the site, once started
};

struct Made {
    QString target;  // the installed copy
    QString release; // the bundle that was packed
    qint64 archiveSize = 0;
};

std::optional<Made> build(World& world, const Setup& setup)
{
    Made made;
    made.target = makeBundle(world.systemApplications(), kestrum14, setup.resources);
    if (made.target.isEmpty() || (setup.sealInstalled && !FennRelease::seal(made.target, UpdateSite::primaryKey())))
        return std::nullopt;
    if (setup.onMachine && !setup.onMachine(made.target))
        return std::nullopt;

    Resources resources = setup.resources;
    if (setup.update)
        setup.update(resources);
    const QString staging = world.root() + u"/staging/kestrum"_s;
    made.release = makeBundle(staging, kestrum20, resources);
    const QString key = setup.keyFile.isEmpty() ? UpdateSite::primaryKey() : setup.keyFile;
    if (made.release.isEmpty() || (setup.beforeSeal && !setup.beforeSeal(made.release))
        || !FennRelease::seal(made.release, key) || (setup.afterSeal && !setup.afterSeal(made.release)))
        return std::nullopt;
    const QString zip = staging + u"/Kestrum-2.0.zip"_s;
    auto entry = FennRelease::pack(made.release, world.site().base().toString() + zipPath, 14, zip);
    if (!entry || (setup.repack.change && !setup.repack.change(made.release, zip)))
        return std::nullopt;
    const QByteArray bytes = readFile(zip);
    made.archiveSize = bytes.size();
    if (setup.repack.relist) {
        entry->insert(u"size"_s, bytes.size());
        entry->insert(u"sha256"_s, QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    }
    if (!world.site().publish(u"kestrum"_s, zip, *entry) || !world.site().writeManifest(issued) || !world.site().start())
        return std::nullopt;
    if (setup.onSite && !setup.onSite(world))
        return std::nullopt;
    return made;
}

// What the site saw and sent for the release's archive.
struct Seen {
    QJsonArray requests;
    qint64 bytes = 0;

    bool wholeDownload() const
    {
        for (const QJsonValue& request : requests) {
            if (request[u"range"_s].isNull() && request[u"status"_s].toInt() == 200)
                return true;
        }
        return false;
    }
    bool onlyRanges() const
    {
        for (const QJsonValue& request : requests) {
            if (request[u"range"_s].isNull() || request[u"status"_s].toInt() != 206)
                return false;
        }
        return !requests.isEmpty();
    }
};

Seen seen(World& world)
{
    SiteClient client;
    const QJsonObject stats =
        QJsonDocument::fromJson(client.get(QUrl(world.site().base().toString() + u"/_admin/stats"_s)).body).object();
    const QJsonObject path = stats[u"paths"_s][zipPath].toObject();
    return {path[u"requests"_s].toArray(), path[u"bytes"_s].toInteger()};
}

bool addFault(World& world, const QJsonObject& fault)
{
    SiteClient client;
    return client.post(QUrl(world.site().base().toString() + u"/_admin/faults"_s), QJsonDocument(fault).toJson()).status
        == 200;
}

QString logOf(const World& world)
{
    return QString::fromUtf8(readFile(world.home() + u"/.local/state/varnfenn/varnfenn.log"_s));
}

const QString gaveWay = u"by difference gave way to the whole download: "_s;

// Runs a tool in a folder; whether it ended well.
bool runIn(const QString& folder, const QString& program, const QStringList& arguments, const QString& output = {})
{
    QProcess process;
    process.setWorkingDirectory(folder);
    if (!output.isEmpty())
        process.setStandardOutputFile(output);
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The zip's central directory: where it starts and how many records it has.
struct Directory {
    qsizetype start = 0;
    qsizetype end = 0; // its end record
};

Directory directoryOf(const QByteArray& zip)
{
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    const auto at = [&zip](qsizetype i) {
        return quint32(quint8(zip[i])) | quint32(quint8(zip[i + 1])) << 8 | quint32(quint8(zip[i + 2])) << 16
            | quint32(quint8(zip[i + 3])) << 24;
    };
    return {qsizetype(at(end + 16)), end};
}

void put32(QByteArray& bytes, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

// The central record of the member with this name.
qsizetype recordOf(const QByteArray& zip, const QByteArray& name)
{
    const Directory directory = directoryOf(zip);
    return zip.indexOf(name, directory.start) - 46;
}

quint32 offsetIn(const QByteArray& zip, qsizetype record)
{
    return quint32(quint8(zip[record + 42])) | quint32(quint8(zip[record + 43])) << 8
        | quint32(quint8(zip[record + 44])) << 16 | quint32(quint8(zip[record + 45])) << 24;
}

std::optional<QString> versionAt(const QString& bundle)
{
    QFile plist(bundle + u"/Contents/Info.plist"_s);
    if (!plist.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = plist.readAll();
    const qsizetype key = text.indexOf("CFBundleShortVersionString");
    const qsizetype start = text.indexOf("<string>", key) + 8;
    return QString::fromUtf8(text.mid(start, text.indexOf("</string>", start) - start));
}

VarnFennRun install(World& world)
{
    return world.run({u"--install=kestrum"_s});
}

QString lastLine(const VarnFennRun& run)
{
    const QStringList lines = run.output().split(u'\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last();
}

} // namespace

Q_DECLARE_METATYPE(Setup)

class TestDifferenceRun : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fetchesOnlyWhatChanged_data();
    void fetchesOnlyWhatChanged();
    void givesWayToTheWholeDownload_data();
    void givesWayToTheWholeDownload();
    void neverInstallsARefusedRelease_data();
    void neverInstallsARefusedRelease();
};

void TestDifferenceRun::fetchesOnlyWhatChanged_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<double>("share"); // of the archive, at most, that the site sends

    Setup one;
    one.update = [](Resources& r) { r[u"part2"_s] = noise(256 * 1024, 7); };
    QTest::newRow("one of four resources changed") << one << 0.35;
    Setup moved;
    moved.update = [](Resources& r) {
        r[u"sub/renamed"_s] = r.take(u"part1"_s);
        r.remove(u"part3"_s);
        r[u"added"_s] = QByteArray(2000, 'a');
    };
    // Members between two fetched ones are fetched with them (here the executable).
    QTest::newRow("a resource moved, one gone, a small one added") << moved << 0.2;
    QTest::newRow("only the version changed") << Setup() << 0.1;
    Setup links;
    links.beforeSeal = [](const QString& bundle) {
        return QFile::link(u"part0"_s, bundle + u"/Contents/Resources/current"_s)
            && QFile::setPermissions(bundle + u"/Contents/Resources/part3"_s, QFile::ReadOwner | QFile::ReadGroup
                                                                                 | QFile::ReadOther);
    };
    QTest::newRow("a symlink added, a mode changed") << links << 0.1;
}

void TestDifferenceRun::fetchesOnlyWhatChanged()
{
    QFETCH(Setup, setup);
    QFETCH(double, share);
    World world;
    QVERIFY(world.isValid());
    const std::optional<Made> made = build(world, setup);
    QVERIFY2(made, qPrintable(world.site().error() + FennRelease::lastError()));

    const VarnFennRun run = install(world);
    QVERIFY2(run.finished && run.exitStatus == QProcess::NormalExit, run.describe());
    QCOMPARE(lastLine(run), u"installed Kestrum 2.0"_s);
    QVERIFY2(!logOf(world).contains(gaveWay), qPrintable(logOf(world)));
    // The same tree the whole download expands: the bundle that was packed.
    QCOMPARE(treeOf(made->target), treeOf(made->release));
    const Seen site = seen(world);
    QVERIFY2(site.onlyRanges(), QJsonDocument(site.requests).toJson());
    QVERIFY2(site.bytes <= share * double(made->archiveSize),
             qPrintable(u"%1 of %2 bytes"_s.arg(site.bytes).arg(made->archiveSize)));
    QCOMPARE(world.workFolders(), QStringList());
    // The replaced copy went to the Trash, as with every update.
    QCOMPARE(versionAt(world.trash() + u"/Kestrum.app"_s), std::optional(u"1.4"_s));
}

void TestDifferenceRun::givesWayToTheWholeDownload_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("why"); // a piece of the logged reason

    Setup whole;
    whole.onSite = [](World& w) {
        return addFault(w, {{u"path"_s, zipPath}, {u"kind"_s, u"whole"_s}, {u"times"_s, 1}});
    };
    QTest::newRow("the site answers a range with the whole file") << whole << u"answered 200 to a range"_s;
    Setup unsealed;
    unsealed.sealInstalled = false;
    QTest::newRow("the installed copy has no seal") << unsealed << u"the installed copy doesn't pass its seal"_s;
    Setup changed;
    changed.onMachine = [](const QString& bundle) {
        return writeFile(bundle + u"/Contents/Resources/part0"_s, "changed since it was sealed");
    };
    QTest::newRow("the installed copy changed since it was sealed") << changed
                                                                     << u"the installed copy doesn't pass its seal"_s;
    Setup zip64;
    zip64.repack.change = [](const QString& bundle, const QString& zip) {
        return QFile::remove(zip) && runIn(QFileInfo(bundle).path(), u"zip"_s, {u"-q"_s, u"-y"_s, u"-r"_s, u"-fz"_s, zip,
                                                                                 QFileInfo(bundle).fileName()});
    };
    QTest::newRow("a zip64 archive") << zip64 << u"zip64"_s;
    Setup streamed;
    streamed.repack.change = [](const QString& bundle, const QString& zip) {
        // Written to a pipe, every stored member carries a data descriptor.
        return QFile::remove(zip) && runIn(QFileInfo(bundle).path(), u"sh"_s, {u"-c"_s, u"zip -q -y -r -0 - \"$0\" | cat"_s,
                                                                                QFileInfo(bundle).fileName()},
                                           zip);
    };
    QTest::newRow("stored members with data descriptors") << streamed << u"stored member with a data descriptor"_s;
    Setup beside;
    beside.repack.change = [](const QString& bundle, const QString& zip) {
        return writeFile(QFileInfo(bundle).path() + u"/README"_s, "read me")
            && runIn(QFileInfo(bundle).path(), u"zip"_s, {u"-q"_s, zip, u"README"_s});
    };
    QTest::newRow("an item beside the bundle") << beside << u"more than the bundle folder"_s;
    Setup everything;
    everything.update = [](Resources& r) {
        for (auto it = r.begin(); it != r.end(); ++it)
            *it = noise(it->size(), 900 + quint32(std::distance(r.begin(), it)));
        r[u"big"_s] = noise(4 * 1024 * 1024, 999);
    };
    QTest::newRow("nearly everything changed") << everything << u"bytes changed"_s;
}

void TestDifferenceRun::givesWayToTheWholeDownload()
{
    QFETCH(Setup, setup);
    QFETCH(QString, why);
    World world;
    QVERIFY(world.isValid());
    const std::optional<Made> made = build(world, setup);
    QVERIFY2(made, qPrintable(world.site().error() + FennRelease::lastError()));

    const VarnFennRun run = install(world);
    QVERIFY2(run.finished && run.exitStatus == QProcess::NormalExit, run.describe());
    QVERIFY2(lastLine(run) == u"installed Kestrum 2.0"_s, run.describe());
    const QString log = logOf(world);
    QVERIFY2(log.contains(gaveWay) && log.section(gaveWay, 1).contains(why), qPrintable(log));
    QVERIFY2(!run.out.contains("gave way") && !run.err.contains("gave way"), run.describe());
    QCOMPARE(treeOf(made->target), treeOf(made->release));
    QVERIFY2(seen(world).wholeDownload(), QJsonDocument(seen(world).requests).toJson());
    QCOMPARE(world.workFolders(), QStringList());
}

void TestDifferenceRun::neverInstallsARefusedRelease_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("why");     // a piece of the logged reason
    QTest::addColumn<QString>("failure"); // the whole download's last line
    // At most what was fetched by range before giving way, -1 for no bound: a
    // seal or directory refused first leaves the changed member (256 KiB) unfetched.
    QTest::addColumn<qint64>("ranged");
    const qint64 beforeTheMembers = 128 * 1024;

    const QString doesNotMatch = installed + u"The download doesn't match the update list. Nothing was changed."_s;
    const QString sealBroken = installed + u"The download didn't pass codesign. Nothing was changed."_s;
    const auto changed = [](Resources& r) { r[u"part2"_s] = noise(256 * 1024, 7); };

    Setup tampered;
    tampered.update = changed;
    tampered.repack.relist = false;
    tampered.repack.change = [](const QString&, const QString& zip) {
        // A byte of the changed resource's data in the archive, not in the list's digest.
        QByteArray bytes = readFile(zip);
        const qsizetype record = recordOf(bytes, "Kestrum.app/Contents/Resources/part2");
        bytes[offsetIn(bytes, record) + 30 + 36 + 32 + 1000] ^= 0x55;
        return writeFile(zip, bytes);
    };
    QTest::newRow("a tampered member") << tampered << u"Resources/part2"_s << doesNotMatch << qint64(-1);
    Setup sealedOther;
    sealedOther.update = changed;
    sealedOther.afterSeal = [](const QString& bundle) {
        return writeFile(bundle + u"/Contents/Resources/part2"_s, noise(256 * 1024, 8));
    };
    QTest::newRow("a member whose sealed digest differs") << sealedOther << u"not what the seal says"_s << sealBroken << qint64(-1);
    Setup untrusted;
    untrusted.update = changed;
    untrusted.keyFile = u"untrusted"_s; // made in the test's world
    QTest::newRow("a seal not signed by a trusted key") << untrusted << u"not signed by a trusted key"_s << sealBroken
                                                        << beforeTheMembers;
    Setup outside;
    outside.update = changed;
    outside.repack.change = [](const QString&, const QString& zip) {
        QByteArray bytes = readFile(zip);
        put32(bytes, directoryOf(bytes).end + 16, quint32(bytes.size()));
        return writeFile(zip, bytes);
    };
    QTest::newRow("a directory that points outside the archive") << outside << u"points outside the archive"_s
                                                                 << QString() << beforeTheMembers;
    Setup overlapping;
    overlapping.update = changed;
    overlapping.repack.change = [](const QString&, const QString& zip) {
        // The changed resource's record points into the one before it.
        QByteArray bytes = readFile(zip);
        const qsizetype record = recordOf(bytes, "Kestrum.app/Contents/Resources/part2");
        put32(bytes, record + 42, offsetIn(bytes, recordOf(bytes, "Kestrum.app/Contents/Resources/part1")) + 100);
        return writeFile(zip, bytes);
    };
    QTest::newRow("overlapping members") << overlapping << u"overlap"_s << QString() << beforeTheMembers;
}

// Refused by the path, and by the whole download after it where that can
// tell; in no case is anything but the sealed release put in place.
void TestDifferenceRun::neverInstallsARefusedRelease()
{
    QFETCH(Setup, setup);
    QFETCH(QString, why);
    QFETCH(QString, failure);
    QFETCH(qint64, ranged);
    World world;
    QVERIFY(world.isValid());
    if (setup.keyFile == u"untrusted"_s) {
        setup.keyFile = world.root() + u"/untrusted.key"_s; // TEST-ONLY, made for this test
        QVERIFY(FennRelease::keygen(setup.keyFile));
    }
    const std::optional<Made> made = build(world, setup);
    QVERIFY2(made, qPrintable(world.site().error() + FennRelease::lastError()));
    const QMap<QString, QString> before = treeOf(made->target);

    const VarnFennRun run = install(world);
    QVERIFY2(run.finished && run.exitStatus == QProcess::NormalExit, run.describe());
    const QString log = logOf(world);
    QVERIFY2(log.contains(gaveWay) && log.section(gaveWay, 1).contains(why), qPrintable(log));
    const Seen site = seen(world);
    QVERIFY2(site.wholeDownload(), QJsonDocument(site.requests).toJson());
    if (ranged >= 0)
        QVERIFY2(site.bytes - made->archiveSize <= ranged,
                 qPrintable(u"%1 bytes by range"_s.arg(site.bytes - made->archiveSize)));
    if (!failure.isEmpty()) {
        QCOMPARE(lastLine(run), failure);
        QCOMPARE(treeOf(made->target), before);
    } else if (lastLine(run) == u"installed Kestrum 2.0"_s) {
        // The whole download reads the same archive its own way; whatever it
        // installs has passed the seal, so it is the release as sealed.
        QCOMPARE(treeOf(made->target), treeOf(made->release));
    } else {
        QVERIFY2(lastLine(run).startsWith(installed), run.describe());
        QCOMPARE(treeOf(made->target), before);
    }
    QCOMPARE(world.workFolders(), QStringList());
}

VF_TEST_GUILESS_MAIN(TestDifferenceRun)
#include "TestDifferenceRun.moc"
