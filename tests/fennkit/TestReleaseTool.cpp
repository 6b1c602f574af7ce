/*
 * Runs the fenn-release program as a separate process and checks what it prints, returns and
 * leaves on disk. One flow goes through keygen, seal, pack, sign and verify in that order, each
 * step using files or output of earlier ones, with FennKit's own functions as the cross-check. A
 * table of bad calls then pins exit codes and messages. Both use one temporary folder, which
 * initTestCase fills with broken bundles, keys and manifests. The output of finished runs is
 * collected, so that it can be searched for private keys at the end.
 */
#include "BundleBuilder.h"
#include "TestKeys.h"
#include "fennkit/Base64.h"
#include "fennkit/BundleSeal.h"
#include "fennkit/Ed25519.h"
#include "fennkit/Updates.h"

#include "TestMain.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <archive.h>
#include <archive_entry.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// The status stays -1 when the process did not start, finish in time or exit normally. No test
// expects -1, so such a run fails its first status check.
struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Expands a zip the way the app does: libarchive refusing ".." and writes
// through symlinks, modes kept. (The destination is prefixed here, so absolute
// paths are refused by the prefix rather than by a flag.)
bool extract(const fs::path& zip, const fs::path& into)
{
    archive* reader = archive_read_new();
    archive_read_support_format_zip(reader);
    archive* writer = archive_write_disk_new();
    // The mode and time flags matter to the caller, which checks the seal of the expanded bundle
    // afterwards.
    archive_write_disk_set_options(writer, ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT
                                               | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    bool ok = archive_read_open_filename(reader, zip.c_str(), 1 << 16) == ARCHIVE_OK;
    archive_entry* entry = nullptr;
    // One pass per entry. Failures clear ok and leave the loop instead of returning, so both
    // archive handles are freed below on these paths too.
    while (ok) {
        const int status = archive_read_next_header(reader, &entry);
        // The end of the archive is the one way out that leaves ok true.
        if (status == ARCHIVE_EOF)
            break;
        ok = status == ARCHIVE_OK;
        if (!ok)
            break;
        const std::string name = archive_entry_pathname(entry);
        // Joining a path with an absolute one drops the left side, so "/etc/x" would land outside
        // the destination. It therefore has to be refused before the join.
        if (name.empty() || name.front() == '/') {
            ok = false;
            break;
        }
        const std::string target = (into / name).string();
        archive_entry_set_pathname(entry, target.c_str());
        ok = archive_write_header(writer, entry) == ARCHIVE_OK;
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int data = ARCHIVE_OK;
        // Blocks carry their own offset, so gaps in a sparse file are kept. The loop also ends on
        // a read error, which is why the next check asks for ARCHIVE_EOF.
        while (ok && (data = archive_read_data_block(reader, &block, &size, &offset)) == ARCHIVE_OK)
            ok = archive_write_data_block(writer, block, size, offset) == ARCHIVE_OK;
        ok = ok && data == ARCHIVE_EOF && archive_write_finish_entry(writer) == ARCHIVE_OK;
    }
    // Freeing the disk writer also closes it, and libarchive sets some folder attributes only at
    // that point. It therefore has to happen before the caller looks at the result.
    archive_write_free(writer);
    archive_read_free(reader);
    return ok;
}

} // namespace

class TestReleaseTool : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void releaseFlow_data();
    void releaseFlow();
    void errors_data();
    void errors();
    void cleanupTestCase();

private:
    Run run(const QStringList& arguments);
    QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

    // Shared by all tests of the class and removed with its contents on destruction. Tests that
    // create files use names or subfolders of their own.
    QTemporaryDir dir_;
    // Grows with each normally finished run, across tests and rows, and is never cleared, so later
    // searches cover earlier runs as well.
    QList<QByteArray> outputs_;
};

// QtTest calls this before the other tests. The file and bundle names made here are used by the
// rows in errors_data, so a rename has to be made in both places.
void TestReleaseTool::initTestCase()
{
    QVERIFY(dir_.isValid());
    QVERIFY(QFile::exists(QStringLiteral(FENN_RELEASE)));
    const fs::path root = dir_.path().toStdString();
    // One byte short of a 32-byte seed, to reach the length check on a file that can be read.
    BundleBuilder::writeFile(root / "short.key", std::string(31, 'k'), 0600);
    // The content serves as a marker: errors compares it after each row, to show that keygen did
    // not overwrite the file.
    BundleBuilder::writeFile(root / "existing.key", "keep me", 0600);
    Manifest manifest;
    manifest.issued = "2025-05-01";
    manifest.apps["kestrum"] = {"1.0", "1", "https://localhost:47443/k.zip", 1, std::string(64, 'f'), "k", 14, ""};
    const std::string good = Updates::encode(manifest);
    BundleBuilder::writeFile(root / "good.json", good);
    BundleBuilder::writeFile(root / "good.json.sig", Updates::sign(good, TestKeys::seed("primary")));
    nlohmann::json bad = nlohmann::json::parse(good);
    // A string in place of the integer 1. The document is then signed correctly, so verify has to
    // tell a good signature from a bad shape.
    bad["apps"]["kestrum"]["size"] = "1";
    BundleBuilder::writeFile(root / "bad.json", bad.dump());
    BundleBuilder::writeFile(root / "bad.json.sig", Updates::sign(bad.dump(), TestKeys::seed("primary")));
    // Has an executable but no Info.plist, so seal and pack can fail only on the missing property
    // list.
    BundleBuilder::writeFile(root / "NoPlist.app/Contents/MacOS/app", "#!/bin/sh\n", 0755);
    // A binary Info.plist with a key whose UTF-16 text holds a NUL: libplist
    // aborts when asked for such a key, so the tool must refuse the file first.
    BundleBuilder::writeFile(root / "NulKey.app/Contents/MacOS/app", "#!/bin/sh\n", 0755);
    BundleBuilder::writeFile(root / "NulKey.app/Contents/Info.plist",
                             QByteArray::fromHex("62706c6973743030d10102630061000000625178080b12"
                                                 "0000000000000101000000000000000300000000000000000000000000000014")
                                 .toStdString());
    // The bundle is complete except for the pipe, which can be neither sealed nor zipped. Several
    // rows also use it to show which of two errors is reported first.
    const fs::path fifo = BundleBuilder::make(root, "Fifo", false);
    QCOMPARE(::mkfifo((fifo / "Contents/Resources/pipe").c_str(), 0644), 0);
    const fs::path writable = BundleBuilder::make(root, "Writable", false);
    // Set with chmod, because a mode given at creation is reduced by the umask and might not end
    // up as 0777.
    QCOMPARE(::chmod((writable / "Contents/Resources").c_str(), 0777), 0);
}

Run TestReleaseTool::run(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(FENN_RELEASE), arguments);
    Run result;
    // waitForFinished is also false when the program could not be started. The output of such a
    // run is neither returned nor added to outputs_.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.status = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    outputs_ << result.out << result.err;
    return result;
}

void TestReleaseTool::releaseFlow_data()
{
    QTest::addColumn<bool>("binaryPlist");
    QTest::newRow("XML Info.plist") << false;
    QTest::newRow("binary Info.plist") << true;
}

void TestReleaseTool::releaseFlow()
{
    QFETCH(bool, binaryPlist);
    // Both rows share one temporary folder, so the tag keeps their keys, bundles and zips apart;
    // keygen would otherwise stop at the key file of the first row.
    const QString tag = binaryPlist ? QStringLiteral("bin") : QStringLiteral("xml");
    const fs::path work = (dir_.path() + QStringLiteral("/flow-") + tag).toStdString();
    fs::create_directories(work);

    // keygen: a 0600 seed, its public key printed.
    const fs::path key = work / "maker.key";
    const Run keygen = run({QStringLiteral("keygen"), QString::fromStdString(key)});
    QCOMPARE(keygen.status, 0);
    struct stat status;
    QCOMPARE(::stat(key.c_str(), &status), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions alone.
    QCOMPARE(status.st_mode & 0777, 0600u);
    const std::string seed = BundleBuilder::readFile(key);
    QCOMPARE(seed.size(), std::size_t(32));
    // Derived from the seed file itself, so the printed key is checked against what was really
    // stored, down to the single line break.
    const std::string publicKey = Base64::encode(
        Ed25519::publicKey(std::span(reinterpret_cast<const unsigned char*>(seed.data()), seed.size())));
    QCOMPARE(keygen.out, QByteArray::fromStdString(publicKey + "\n"));

    // seal: deep, and only this key is trusted for it.
    const fs::path bundle = BundleBuilder::make(work / "build", "Orvane", true,
                                                binaryPlist ? BundleBuilder::PlistFormat::binary
                                                            : BundleBuilder::PlistFormat::xml);
    const Run seal = run({QStringLiteral("seal"), QString::fromStdString(bundle), QStringLiteral("--key"),
                          QString::fromStdString(key)});
    QCOMPARE(seal.status, 0);
    QVERIFY(seal.err.isEmpty());
    const SealResult sealed = BundleSeal::verify(bundle, {publicKey});
    QVERIFY2(sealed.passed, sealed.reason.c_str());
    // The same seal checked with a key that did not make it: this shows that the pass above
    // depends on the key.
    QVERIFY(!BundleSeal::verify(bundle, {TestKeys::publicKey("primary")}).passed);
    // The nested helper has to pass when checked alone, which a seal on the outer bundle only
    // would not achieve.
    QVERIFY(BundleSeal::verify(bundle / BundleBuilder::helperPath, {publicKey}).passed);

    // pack: the printed entry is a valid release describing the zip.
    const fs::path zip = work / "Orvane-2.10.1.zip";
    const std::string url = "https://localhost:47443/releases/Orvane-2.10.1.zip";
    // The notes begin with "--" on purpose: the argument after an option is its value even when it
    // looks like an option. The non-ASCII letter checks that the text survives the command line
    // and JSON.
    const Run pack = run({QStringLiteral("pack"), QString::fromStdString(bundle), QStringLiteral("--url"),
                          QString::fromStdString(url), QStringLiteral("--min-macos"), QStringLiteral("14"),
                          QStringLiteral("--notes"), QStringLiteral("-- Faster brushes, \u00FCber-smooth."),
                          QStringLiteral("-o"), QString::fromStdString(zip)});
    QCOMPARE(pack.status, 0);
    QVERIFY2(pack.err.isEmpty(), pack.err.constData());
    Release release;
    // Parsing and conversion throw on malformed or incomplete output; catching it here turns that
    // into a test failure that carries the reason.
    try {
        release = nlohmann::json::parse(pack.out.toStdString()).get<Release>();
    } catch (const std::exception& error) {
        QFAIL(error.what());
    }
    QCOMPARE(QString::fromStdString(release.version), QStringLiteral("2.10.1"));
    QCOMPARE(QString::fromStdString(release.build), QStringLiteral("57"));
    QCOMPARE(QString::fromStdString(release.bundleID), QStringLiteral("com.example.Orvane"));
    QCOMPARE(QString::fromStdString(release.url), QString::fromStdString(url));
    QCOMPARE(release.minMacOS, std::int64_t(14));
    QCOMPARE(QString::fromStdString(release.notes), QStringLiteral("-- Faster brushes, \u00FCber-smooth."));
    // Size and hash are measured again from the finished file, so an entry computed before the
    // last write to the zip would be noticed.
    QCOMPARE(release.size, static_cast<std::int64_t>(fs::file_size(zip)));
    QCOMPARE(QString::fromStdString(release.sha256), QString::fromStdString(Updates::sha256(zip)));
    QVERIFY(!fs::exists(zip.string() + ".partial"));

    // The zip expands, modes and symlinks intact, into a bundle that still passes its seal.
    const fs::path expanded = work / "expanded";
    fs::create_directories(expanded);
    QVERIFY(extract(zip, expanded));
    // Checked apart from the seal, so that a link expanded into a copy of its target is reported
    // as such.
    QVERIFY(fs::is_symlink(expanded / "Orvane.app/Contents/Resources/current"));
    const SealResult unpacked = BundleSeal::verify(expanded / "Orvane.app", {publicKey});
    QVERIFY2(unpacked.passed, unpacked.reason.c_str());

    // sign: the manifest naming that release verifies in FennKit and with the tool.
    Manifest manifest;
    manifest.issued = "2025-06-01T12:00:00Z";
    // Takes the entry as pack printed it, which ties the signed manifest to the real zip instead
    // of to made-up values.
    manifest.apps["orvane"] = release;
    const fs::path document = work / "manifest.json";
    BundleBuilder::writeFile(document, Updates::encode(manifest));
    const Run sign = run({QStringLiteral("sign"), QString::fromStdString(document), QStringLiteral("--key"),
                          QString::fromStdString(key)});
    QCOMPARE(sign.status, 0);
    const std::string signature = BundleBuilder::readFile(document.string() + ".sig");
    // The file holds the bare Base64 text, unlike the output of keygen, which ends in a line
    // break.
    QCOMPARE(signature.find('\n'), std::string::npos);
    // The key that matches stands second, so this also covers going on after a key that does not
    // verify. The verify run below does the same with two values after one --key.
    const auto verified = Updates::manifest(BundleBuilder::readFile(document), signature, {TestKeys::publicKey("primary"), publicKey});
    QVERIFY(verified.has_value());
    QVERIFY(*verified == manifest);
    const Run verify = run({QStringLiteral("verify"), QString::fromStdString(document),
                            QString::fromStdString(document.string() + ".sig"), QStringLiteral("--key"),
                            QString::fromStdString(TestKeys::publicKey("backup")), QString::fromStdString(publicKey)});
    QCOMPARE(verify.status, 0);
    QVERIFY(verify.out.startsWith("verified: 1 apps"));

    // Nothing the tool printed contains the private key, in any common encoding.
    const QByteArray raw = QByteArray::fromStdString(seed);
    for (const QByteArray& output : std::as_const(outputs_)) {
        QVERIFY(!output.contains(raw.toBase64()));
        QVERIFY(!output.contains(raw.toHex()));
        QVERIFY(!output.contains(raw));
    }
}

// %D stands for the temporary folder and is filled in by errors. Status 2 marks a command line
// that does not fit the command, such as an unknown or missing option; status 1 marks a
// well-formed call that fails, including one with a bad option value.
void TestReleaseTool::errors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    const QString primary = QString::fromStdString(TestKeys::path("primary", "key"));
    const QString backup = QString::fromStdString(TestKeys::publicKey("backup"));
    const auto s = [](const char* text) { return QString::fromUtf8(text); };
    QTest::newRow("no such manifest") << QStringList {s("sign"), s("%D/none.json"), s("--key"), primary} << 1
                                      << s("cannot read %D/none.json");
    QTest::newRow("no such key file") << QStringList {s("sign"), s("%D/good.json"), s("--key"), s("%D/none.key")} << 1
                                      << s("cannot read key %D/none.key: No such file or directory");
    QTest::newRow("key of 31 bytes") << QStringList {s("sign"), s("%D/good.json"), s("--key"), s("%D/short.key")} << 1
                                     << s("bad key %D/short.key: not a 32-byte Ed25519 private key");
    QTest::newRow("manifest of the wrong shape") << QStringList {s("sign"), s("%D/bad.json"), s("--key"), primary} << 1
                                                 << s("%D/bad.json is not a valid manifest: app \"kestrum\": \"size\" is not an integer");
    QTest::newRow("seal: bundle without Info.plist") << QStringList {s("seal"), s("%D/NoPlist.app"), s("--key"), primary}
                                                     << 1 << s("%D/NoPlist.app has no Contents/Info.plist");
    QTest::newRow("pack: bundle without Info.plist")
        << QStringList {s("pack"), s("%D/NoPlist.app"), s("--url"), s("https://h/x.zip"), s("--min-macos"), s("14"),
                        s("-o"), s("%D/x.zip")}
        << 1 << s("%D/NoPlist.app has no Contents/Info.plist");
    QTest::newRow("pack: a NUL in an Info.plist key")
        << QStringList {s("pack"), s("%D/NulKey.app"), s("--url"), s("https://h/x.zip"), s("--min-macos"), s("14"),
                        s("-o"), s("%D/x.zip")}
        << 1 << s("%D/NulKey.app/Contents/Info.plist is not a property list");
    QTest::newRow("seal: no such bundle") << QStringList {s("seal"), s("%D/None.app"), s("--key"), primary} << 1
                                          << s("no bundle folder at %D/None.app");
    QTest::newRow("seal: bundle with a fifo") << QStringList {s("seal"), s("%D/Fifo.app"), s("--key"), primary} << 1
                                              << s("cannot seal %D/Fifo.app: special file: Contents/Resources/pipe");
    QTest::newRow("seal: a folder anyone may write")
        << QStringList {s("seal"), s("%D/Writable.app"), s("--key"), primary} << 1
        << s("cannot seal %D/Writable.app: writable by other users (mode 0777): Contents/Resources");
    // Both the bundle and the key are bad here. Expecting the key message pins the order: the key
    // is checked before the bundle is searched for special files.
    QTest::newRow("seal: bad key") << QStringList {s("seal"), s("%D/Fifo.app"), s("--key"), s("%D/short.key")} << 1
                                   << s("bad key %D/short.key");
    // "14.0" is refused although its value is whole. The bundle holds a pipe as well, so the
    // option has to be checked before zipping starts.
    QTest::newRow("pack: --min-macos not a number")
        << QStringList {s("pack"), s("%D/Fifo.app"), s("--url"), s("https://h/x.zip"), s("--min-macos"), s("14.0"),
                        s("-o"), s("%D/x.zip")}
        << 1 << s("--min-macos is not a whole number: 14.0");
    // The pipe is met only while packing, so this row also shows that a failure midway leaves
    // neither the zip nor its .partial file.
    QTest::newRow("pack: special file") << QStringList {s("pack"), s("%D/Fifo.app"), s("--url"), s("https://h/x.zip"),
                                                        s("--min-macos"), s("14"), s("-o"), s("%D/x.zip")}
                                        << 1 << s("cannot zip a special file: Contents/Resources/pipe");
    QTest::newRow("pack: no -o") << QStringList {s("pack"), s("%D/Fifo.app"), s("--url"), s("u"), s("--min-macos"), s("14")}
                                 << 2 << s("pack needs -o");
    // The manifest and signature are good, but were made with the primary key. This differs from
    // the next row, where no key can be used at all and the message says so.
    QTest::newRow("verify: wrong key") << QStringList {s("verify"), s("%D/good.json"), s("%D/good.json.sig"), s("--key"), backup}
                                       << 1 << s("signature does not verify with the given keys");
    QTest::newRow("verify: malformed key") << QStringList {s("verify"), s("%D/good.json"), s("%D/good.json.sig"),
                                                           s("--key"), s("c2hvcnQ=")}
                                           << 1 << s("no usable key");
    // Uses the key that did sign bad.json, so the signature holds and the message has to blame the
    // document.
    QTest::newRow("verify: signed but not a manifest")
        << QStringList {s("verify"), s("%D/bad.json"), s("%D/bad.json.sig"), s("--key"),
                        QString::fromStdString(TestKeys::publicKey("primary"))}
        << 1 << s("signature verifies, but the document is not a valid manifest");
    QTest::newRow("keygen over an existing file") << QStringList {s("keygen"), s("%D/existing.key")} << 1
                                                  << s("cannot create key %D/existing.key: File exists");
    QTest::newRow("unknown command") << QStringList {s("frobnicate")} << 2 << s("unknown command frobnicate");
    QTest::newRow("option without a value") << QStringList {s("sign"), s("%D/good.json"), s("--key")} << 2
                                            << s("option --key needs a value");
    QTest::newRow("unknown option") << QStringList {s("seal"), s("%D/Fifo.app"), s("--kee"), primary} << 2
                                    << s("seal has no option --kee");
    QTest::newRow("missing argument") << QStringList {s("keygen")} << 2 << s("usage: fenn-release keygen OUT");
}

void TestReleaseTool::errors()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    // By reference, because the placeholder is replaced in the list that is passed on. The message
    // needs the same replacement, since errors name full paths.
    for (QString& argument : arguments)
        argument.replace(QStringLiteral("%D"), dir_.path());
    message.replace(QStringLiteral("%D"), dir_.path());

    const Run result = run(arguments);
    QCOMPARE(result.status, status);
    // A failed call writes nothing to standard output, so a script that captures it cannot mistake
    // an error for a result.
    QVERIFY(result.out.isEmpty());
    // Together with the check for a final line break this means exactly one line: a second line
    // would raise the count, and an unfinished one would fail the next check.
    QCOMPARE(result.err.count('\n'), 1);
    QVERIFY(result.err.endsWith('\n'));
    const QString line = QString::fromUtf8(result.err).trimmed();
    QVERIFY2(line.startsWith(QStringLiteral("fenn-release: ")), qPrintable(line));
    // A substring match, so a row may give just the telling part: "bad key %D/short.key" matches
    // whatever explanation follows it.
    QVERIFY2(line.contains(message), qPrintable(line));
    // Checked after each row and not just those for pack. All rows use the same output name, so a
    // file left by one would also fail the rows after it.
    QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("x.zip"))));
    QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("x.zip.partial"))));
    QCOMPARE(QString::fromStdString(BundleBuilder::readFile(dir_.filePath(QStringLiteral("existing.key")).toStdString())),
             QStringLiteral("keep me"));
}

// QtTest runs this after the last test, when outputs_ is complete. The key made in releaseFlow is
// different for each row and is therefore searched for there.
void TestReleaseTool::cleanupTestCase()
{
    // The fixture key signed files above; no output may ever show it.
    const std::vector<unsigned char> seed = TestKeys::seed("primary");
    const QByteArray raw(reinterpret_cast<const char*>(seed.data()), static_cast<qsizetype>(seed.size()));
    for (const QByteArray& output : std::as_const(outputs_)) {
        QVERIFY(!output.contains(raw.toBase64()));
        QVERIFY(!output.contains(raw.toHex()));
    }
}

VF_TEST_GUILESS_MAIN(TestReleaseTool)
#include "TestReleaseTool.moc"
