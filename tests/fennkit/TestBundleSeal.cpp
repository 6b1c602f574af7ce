/*
 * Checks that sealing an app bundle and verifying it agree: an untouched bundle passes, and a
 * bundle altered afterwards is refused with an exact reason. Each case builds a fresh bundle in
 * its own temporary folder, so no state passes from one case to the next. For verification, a
 * bundle is sealed, put through one named change from a shared table and verified again; the row's
 * name is what ties the change to its expected reason. Other tests vary the trusted keys, try to
 * seal bundles that must be refused, compare repeated seals and seal bundles nested two levels
 * deep. Order matters in the nested changes: the helper is altered first and the outer bundle
 * resealed after it.
 */
#include "BundleBuilder.h"
#include "TestKeys.h"
#include "fennkit/Base64.h"
#include "fennkit/BundleSeal.h"
#include "fennkit/Ed25519.h"
#include "fennkit/Seal.h"
#include "fennkit/SealFiles.h"

#include "TestMain.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>

namespace fs = std::filesystem;

namespace {

using Change = std::function<void(const fs::path& bundle)>;

// Holds the primary key alone. The rows that seal with "backup" count on its absence here to be
// refused.
std::vector<std::string> trusted()
{
    return {TestKeys::publicKey("primary")};
}

// Adds an item to a bundle's seal and re-signs it with the trusted key: what
// an attacker holding the key could list, which verification must still refuse.
void forgeEntry(const fs::path& bundle, SealEntry entry)
{
    // Starts from the listing on disk, so calls add up: a second call keeps the entry that the
    // first one added, as the rows with two links need.
    Seal seal = Seal::fromText(BundleBuilder::readFile(bundle / Seal::listingPath));
    seal.entries.push_back(std::move(entry));
    // The new entry was appended at the end, so the listing has to be put back in order before its
    // text is made.
    seal.sort();
    const std::string listing = seal.toText();
    // The very string that is written is also the one signed. Making the text a second time for
    // either use would risk a signature that doesn't fit the file.
    SealFiles::write(bundle, listing, Base64::encode(Ed25519::sign(listing, TestKeys::seed("primary"))));
}

// Makes the link on disk and, with forge, lists it in the seal too. Both are needed to reach the
// checks on where a link leads: an unlisted link would already be refused as not in the seal. The
// target need not exist.
void addLink(const fs::path& bundle, const std::string& path, const std::string& target, bool forge)
{
    fs::create_symlink(target, bundle / path);
    if (forge)
        forgeEntry(bundle, {path, SealEntry::Kind::symlink, 0, 0, {}, target});
}

// By default the bundles inside are sealed again with the same key. Nested::keep leaves their
// seals as they are, so that a helper's broken or foreign seal is still there when the outer one
// is written over it.
void sealWith(const fs::path& bundle, const char* key, BundleSeal::Nested nested = BundleSeal::Nested::reseal)
{
    BundleSeal::write(bundle, TestKeys::seed(key), nested);
}

// The changes by name. Each name must also be a row in verify_data(), which holds the reason
// expected for it; a change without a row is not run.
const std::map<QByteArray, Change>& changes()
{
    static const std::map<QByteArray, Change> all {
        {"nothing", [](const fs::path&) {}},
        {"extra file", [](const fs::path& b) { BundleBuilder::writeFile(b / "Contents/Resources/extra", "x"); }},
        {"extra file at the top", [](const fs::path& b) { BundleBuilder::writeFile(b / "README", "x"); }},
        {"extra file beside the seal",
         [](const fs::path& b) { BundleBuilder::writeFile(b / "Contents/_CodeSignature/other", "x"); }},
        {"extra folder", [](const fs::path& b) { fs::create_directory(b / "Contents/Plugins"); }},
        {"missing file", [](const fs::path& b) { fs::remove(b / "Contents/Resources/data.bin"); }},
        {"missing empty file", [](const fs::path& b) { fs::remove(b / "Contents/Resources/empty"); }},
        {"one byte changed",
         [](const fs::path& b) {
             // Opening for reading and writing together doesn't truncate the file, so the byte at
             // offset 40000 is replaced in place. The row needs that byte to be something other
             // than 0x7F beforehand.
             std::fstream file(b / "Contents/Resources/data.bin", std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(40000);
             file.put('\x7F');
         }},
        {"file grown",
         [](const fs::path& b) {
             // The stream is a temporary, closed at the end of the statement, so the added line is
             // on disk before the bundle is verified.
             std::ofstream(b / "Contents/MacOS/app", std::ios::app | std::ios::binary) << "rm -rf ~\n";
         }},
        {"empty file filled", [](const fs::path& b) { BundleBuilder::writeFile(b / "Contents/Resources/empty", "x"); }},
        {"file mode changed", [](const fs::path& b) { ::chmod((b / "Contents/MacOS/app").c_str(), 0777); }},
        {"setuid added", [](const fs::path& b) { ::chmod((b / "Contents/MacOS/app").c_str(), 04755); }},
        {"folder mode changed", [](const fs::path& b) { ::chmod((b / "Contents/Resources").c_str(), 0777); }},
        {"bundle folder mode changed", [](const fs::path& b) { ::chmod(b.c_str(), 0700); }},
        // A seal that lists an item others may write, signed with the trusted
        // key and matching the disk: refused all the same.
        {"group-writable file, listed",
         [](const fs::path& b) {
             ::chmod((b / "Contents/MacOS/app").c_str(), 0775);
             // forgeEntry() would add a second entry for the file; here the one it has is edited,
             // so that listing and disk both say 0775 and no changed mode can be reported in place
             // of the writable one.
             Seal seal = Seal::fromText(BundleBuilder::readFile(b / Seal::listingPath));
             for (SealEntry& entry : seal.entries) {
                 if (entry.path == "Contents/MacOS/app")
                     entry.mode = 0775;
             }
             // No path changed, so the entries are still in order and need no sorting.
             const std::string listing = seal.toText();
             SealFiles::write(b, listing, Base64::encode(Ed25519::sign(listing, TestKeys::seed("primary"))));
         }},
        {"symlink retargeted",
         [](const fs::path& b) {
             // A link can't be created over an existing item, so the old one goes first.
             fs::remove(b / "Contents/Resources/current");
             fs::create_symlink("Versions/A/lib.txt", b / "Contents/Resources/current");
         }},
        {"file replaced by a symlink",
         [](const fs::path& b) {
             fs::remove(b / "Contents/Resources/empty");
             fs::create_symlink("data.bin", b / "Contents/Resources/empty");
         }},
        {"symlink replaced by a file",
         [](const fs::path& b) {
             // Removed first, because opening a path that is a link for writing would follow it
             // and change the target instead of replacing the link.
             fs::remove(b / "Contents/Resources/current");
             BundleBuilder::writeFile(b / "Contents/Resources/current", "library text\n");
         }},
        {"hard link added",
         [](const fs::path& b) { fs::create_hard_link(b / "Contents/MacOS/app", b / "Contents/MacOS/app2"); }},
        {"fifo added", [](const fs::path& b) { ::mkfifo((b / "Contents/Resources/pipe").c_str(), 0644); }},
        {"absolute symlink, listed",
         [](const fs::path& b) { addLink(b, "Contents/Resources/passwd", "/etc/passwd", true); }},
        {"symlink climbing out, listed",
         [](const fs::path& b) { addLink(b, "Contents/Resources/out", "../../../outside", true); }},
        {"symlink out through another, listed",
         [](const fs::path& b) {
             // Lexically "top/.." stays inside; followed, "top" is the bundle folder.
             addLink(b, "Contents/Resources/top", "../..", true);
             // "top" leads from Contents/Resources up two levels to the bundle folder, so "top/.."
             // is the folder that holds the bundle. The second link is the one reported, since a
             // link to the bundle folder itself is accepted.
             addLink(b, "Contents/Resources/escape", "top/..", true);
         }},
        {"symlink loop, listed",
         [](const fs::path& b) {
             // Each link leads to the other, so following them never ends. Both must be listed, or
             // the unlisted one would be refused for that instead.
             addLink(b, "Contents/Resources/ping", "pong", true);
             addLink(b, "Contents/Resources/pong", "ping", true);
         }},
        {"symlink to the bundle folder, listed",
         [](const fs::path& b) { addLink(b, "Contents/Resources/root", "../..", true); }},
        {"path leaving the bundle, listed",
         [](const fs::path& b) {
             // Only the listing gets this entry, nothing on disk. The path goes into Contents, up
             // to the bundle folder, up again to its parent and then to x, and is refused as a
             // malformed seal, not as a missing item.
             forgeEntry(b, {"Contents/../../x", SealEntry::Kind::directory, 0755, 0, {}, {}});
         }},
        {"seal edited",
         [](const fs::path& b) { std::ofstream(b / Seal::listingPath, std::ios::app | std::ios::binary) << " "; }},
        {"seal removed", [](const fs::path& b) { fs::remove(b / Seal::listingPath); }},
        {"seal signature removed", [](const fs::path& b) { fs::remove(b / Seal::signaturePath); }},
        {"seal signature of another seal",
         [](const fs::path& b) {
             // A genuine signature by the trusted key, but over a text one newline longer than the
             // listing on disk, which stays as it was.
             const std::string other = BundleBuilder::readFile(b / Seal::listingPath) + "\n";
             BundleBuilder::writeFile(b / Seal::signaturePath,
                                      Base64::encode(Ed25519::sign(other, TestKeys::seed("primary"))));
         }},
        {"seal replaced by a symlink",
         [](const fs::path& b) {
             // The listing moves beside the bundle, where it can't count as an extra item. Through
             // the link its bytes are unchanged and still match the signature, so the link itself
             // is the only ground for refusal.
             fs::rename(b / Seal::listingPath, b / "../seal-copy.json");
             fs::create_symlink(fs::absolute(b / "../seal-copy.json"), b / Seal::listingPath);
         }},
        {"resealed by an untrusted key", [](const fs::path& b) { sealWith(b, "backup"); }},
        {"helper file changed",
         [](const fs::path& b) {
             // The outer seal isn't renewed here. It lists the helper's files as well, so it is
             // the outer check that reports this one, with the path from the top bundle.
             std::ofstream(fs::path(b / BundleBuilder::helperPath) / "Contents/MacOS/helper", std::ios::app) << "#\n";
         }},
        {"helper changed, outer resealed",
         [](const fs::path& b) {
             std::ofstream(fs::path(b / BundleBuilder::helperPath) / "Contents/MacOS/helper", std::ios::app) << "#\n";
             // The outer seal now matches the changed file, which leaves the helper's own seal to
             // catch it. Resealing the helper as well would make the change legitimate.
             sealWith(b, "primary", BundleSeal::Nested::keep);
         }},
        {"helper file added, outer resealed",
         [](const fs::path& b) {
             BundleBuilder::writeFile(fs::path(b / BundleBuilder::helperPath) / "Contents/Resources/x", "x");
             sealWith(b, "primary", BundleSeal::Nested::keep);
         }},
        {"helper seal removed, outer resealed",
         [](const fs::path& b) {
             // Both files go before the outer bundle is resealed, so the outer seal doesn't report
             // them as missing.
             fs::remove(fs::path(b / BundleBuilder::helperPath) / Seal::listingPath);
             fs::remove(fs::path(b / BundleBuilder::helperPath) / Seal::signaturePath);
             sealWith(b, "primary", BundleSeal::Nested::keep);
         }},
        {"helper sealed by an untrusted key",
         [](const fs::path& b) {
             // The helper comes first, so the outer seal covers the seal files written here.
             // Without Nested::keep the second call would replace them with ones signed by the
             // primary key.
             sealWith(b / BundleBuilder::helperPath, "backup");
             sealWith(b, "primary", BundleSeal::Nested::keep);
         }},
        {"helper symlink into the outer bundle, outer resealed",
         [](const fs::path& b) {
             // From the helper's Contents/Resources, four levels up is the outer Contents, so the
             // link ends at the outer Contents/Resources.
             const fs::path helper = b / BundleBuilder::helperPath;
             // Inside the outer bundle, but outside the helper's own.
             addLink(helper, "Contents/Resources/shared", "../../../../Resources", true);
             sealWith(b, "primary", BundleSeal::Nested::keep);
         }},
    };
    return all;
}

} // namespace

// Qt Test calls a slot's _data partner first and then the slot once for each row; slots without a
// partner run once.
class TestBundleSeal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void verify_data();
    void verify();
    void trustedKeys_data();
    void trustedKeys();
    void refusesToSeal_data();
    void refusesToSeal();
    void sealIsDeterministic();
    void helperInsideAHelper();
};

// An empty reason means that the changed bundle must still pass. Other reasons are compared in
// full, so rewording a message in the verifier means changing its row here.
void TestBundleSeal::verify_data()
{
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<QString>("reason");

    // Uses the name twice: as the row's label and as the key that verify() looks up in changes().
    const auto row = [](const char* change, const char* reason) {
        QTest::newRow(change) << QByteArray(change) << QString::fromUtf8(reason);
    };
    row("nothing", "");
    row("extra file", "not in the seal: Contents/Resources/extra");
    row("extra file at the top", "not in the seal: README");
    row("extra file beside the seal", "not in the seal: Contents/_CodeSignature/other");
    row("extra folder", "not in the seal: Contents/Plugins");
    row("missing file", "missing: Contents/Resources/data.bin");
    row("missing empty file", "missing: Contents/Resources/empty");
    row("one byte changed", "changed file: Contents/Resources/data.bin");
    row("file grown", "changed file: Contents/MacOS/app");
    row("empty file filled", "changed file: Contents/Resources/empty");
    row("file mode changed", "changed mode: Contents/MacOS/app (0777, sealed 0755)");
    // The setuid bit is part of the comparison: the permission bits proper are still 0755 here.
    row("setuid added", "changed mode: Contents/MacOS/app (4755, sealed 0755)");
    row("folder mode changed", "changed mode: Contents/Resources (0777, sealed 0755)");
    // "." stands for the bundle folder itself. 0700 grants less than the sealed 0755 and is
    // refused too: the mode has to be equal, not merely no wider.
    row("bundle folder mode changed", "changed mode: . (0700, sealed 0755)");
    row("group-writable file, listed", "writable by other users (mode 0775): Contents/MacOS/app");
    row("symlink retargeted", "changed symlink: Contents/Resources/current");
    row("file replaced by a symlink", "changed type: Contents/Resources/empty (link, sealed file)");
    row("symlink replaced by a file", "changed type: Contents/Resources/current (file, sealed link)");
    // Both names now belong to one file with two links, and the sealed name is reported, not the
    // added app2.
    row("hard link added", "hard link: Contents/MacOS/app");
    row("fifo added", "special file: Contents/Resources/pipe");
    row("absolute symlink, listed", "symlink leaves the bundle: Contents/Resources/passwd");
    row("symlink climbing out, listed", "symlink leaves the bundle: Contents/Resources/out");
    row("symlink out through another, listed", "symlink leaves the bundle: Contents/Resources/escape");
    row("symlink loop, listed", "symlink loop: Contents/Resources/ping");
    row("symlink to the bundle folder, listed", "");
    row("path leaving the bundle, listed", "malformed seal: path leaves the bundle: \"Contents/../../x\"");
    row("seal edited", "seal not signed by a trusted key");
    row("seal removed", "not sealed: no Contents/_CodeSignature/seal.json");
    row("seal signature removed", "not sealed: no Contents/_CodeSignature/seal.json.sig");
    row("seal signature of another seal", "seal not signed by a trusted key");
    row("seal replaced by a symlink", "symlink in place of Contents/_CodeSignature/seal.json");
    row("resealed by an untrusted key", "seal not signed by a trusted key");
    // Without a "Helper.app: " prefix the outer seal found the fault; with one, as in the rows
    // below, it was the helper's own seal, and the item's path usually starts at the helper.
    row("helper file changed", "changed file: Contents/Helpers/Helper.app/Contents/MacOS/helper");
    row("helper changed, outer resealed", "Contents/Helpers/Helper.app: changed file: Contents/MacOS/helper");
    row("helper file added, outer resealed", "Contents/Helpers/Helper.app: not in the seal: Contents/Resources/x");
    // Here the path of the absent seal is given from the top bundle even after the prefix.
    row("helper seal removed, outer resealed",
        "Contents/Helpers/Helper.app: not sealed: no Contents/Helpers/Helper.app/Contents/_CodeSignature/seal.json");
    row("helper sealed by an untrusted key", "Contents/Helpers/Helper.app: seal not signed by a trusted key");
    row("helper symlink into the outer bundle, outer resealed",
        "Contents/Helpers/Helper.app: symlink leaves the bundle: Contents/Resources/shared");
}

void TestBundleSeal::verify()
{
    QFETCH(QByteArray, change);
    QFETCH(QString, reason);
    const QTemporaryDir dir;
    const fs::path bundle = BundleBuilder::make(dir.path().toStdString(), "Sample", true);
    sealWith(bundle, "primary");
    // The bundle must pass before it is changed; otherwise a refusal below could come from the
    // sealing and not from the change.
    QVERIFY2(BundleSeal::verify(bundle, trusted()).passed, BundleSeal::verify(bundle, trusted()).reason.c_str());

    // at() throws for a name that changes() doesn't have, so a mistyped row can't pass as an
    // unchanged bundle.
    changes().at(change)(bundle);
    const SealResult result = BundleSeal::verify(bundle, trusted());
    // The reason is compared first because a mismatch ends the test there, and its text says more
    // than a bare true or false.
    QCOMPARE(QString::fromStdString(result.reason), reason);
    QCOMPARE(result.passed, reason.isEmpty());
}

void TestBundleSeal::trustedKeys_data()
{
    QTest::addColumn<QByteArray>("signer");
    QTest::addColumn<std::vector<std::string>>("keys");
    QTest::addColumn<QString>("reason");
    const std::string primary = TestKeys::publicKey("primary");
    const std::string backup = TestKeys::publicKey("backup");
    // One matching key in the list is enough, and it needn't be the first.
    QTest::newRow("backup signer, both trusted") << QByteArray("backup") << std::vector {primary, backup} << QString();
    // The bad keys stand before the good one, so giving up at the first bad key would fail this
    // row. The element type is spelled out because string literals would otherwise not give the
    // std::vector<std::string> that the column holds.
    QTest::newRow("malformed keys skipped") << QByteArray("backup")
                                            << std::vector<std::string> {"%%%", primary.substr(4), backup} << QString();
    QTest::newRow("backup signer, primary trusted") << QByteArray("backup") << std::vector {primary}
                                                    << QStringLiteral("seal not signed by a trusted key");
    // A list with no key that can be used gets a reason of its own, distinct from a signature that
    // fits none of the keys.
    QTest::newRow("no usable key") << QByteArray("primary") << std::vector<std::string> {"not a key", ""}
                                   << QStringLiteral("no usable trusted key");
}

void TestBundleSeal::trustedKeys()
{
    QFETCH(QByteArray, signer);
    QFETCH(std::vector<std::string>, keys);
    QFETCH(QString, reason);
    const QTemporaryDir dir;
    const fs::path bundle = BundleBuilder::make(dir.path().toStdString(), "Keys", true);
    // The bundle has a helper, which is sealed with the same signer, so the keys must accept both
    // seals.
    sealWith(bundle, signer.constData());
    const SealResult result = BundleSeal::verify(bundle, keys);
    QCOMPARE(QString::fromStdString(result.reason), reason);
    QCOMPARE(result.passed, reason.isEmpty());
}

// The error is only looked for within the message, so a row can leave out the parts that hold the
// temporary folder's path.
void TestBundleSeal::refusesToSeal_data()
{
    QTest::addColumn<QByteArray>("setup");
    QTest::addColumn<QString>("error");
    QTest::newRow("absolute symlink") << QByteArray("absolute") << QStringLiteral("symlink leaves the bundle: Contents/Resources/passwd");
    QTest::newRow("symlink out of the helper") << QByteArray("helper-out")
                                               << QStringLiteral("Contents/Helpers/Helper.app: symlink leaves the bundle: Contents/Resources/shared");
    QTest::newRow("hard link") << QByteArray("hardlink") << QStringLiteral("hard link: Contents/MacOS/app");
    QTest::newRow("fifo") << QByteArray("fifo") << QStringLiteral("special file: Contents/Resources/pipe");
    QTest::newRow("group-writable file") << QByteArray("group-writable")
                                         << QStringLiteral("writable by other users (mode 0775): Contents/MacOS/app");
    // 0757 gives write access to others but not to the group, where 0775 above does the opposite,
    // so the two rows cover both write bits.
    QTest::newRow("world-writable folder") << QByteArray("world-writable")
                                           << QStringLiteral("writable by other users (mode 0757): Contents/Resources");
    QTest::newRow("no Contents folder") << QByteArray("no-contents") << QStringLiteral("not a bundle (no Contents folder)");
    QTest::newRow("seal folder is a symlink") << QByteArray("seal-folder-link") << QStringLiteral("not a folder:");
    QTest::newRow("bundle is a symlink") << QByteArray("bundle-link") << QStringLiteral("Link.app (a symlink, not a bundle folder)");
}

void TestBundleSeal::refusesToSeal()
{
    QFETCH(QByteArray, setup);
    QFETCH(QString, error);
    const QTemporaryDir dir;
    // Not sealed before the setup, so the seal folder's path is still free for the row that puts a
    // symlink there. Not const, as two setups point it at another path.
    fs::path bundle = BundleBuilder::make(dir.path().toStdString(), "Bad", true);
    if (setup == "absolute")
        fs::create_symlink("/etc/passwd", bundle / "Contents/Resources/passwd");
    else if (setup == "helper-out")
        fs::create_symlink("../../../../Resources", bundle / BundleBuilder::helperPath / "Contents/Resources/shared");
    else if (setup == "hardlink")
        fs::create_hard_link(bundle / "Contents/MacOS/app", bundle / "Contents/MacOS/app2");
    else if (setup == "fifo")
        QCOMPARE(::mkfifo((bundle / "Contents/Resources/pipe").c_str(), 0644), 0);
    else if (setup == "group-writable")
        QCOMPARE(::chmod((bundle / "Contents/MacOS/app").c_str(), 0775), 0);
    else if (setup == "world-writable")
        QCOMPARE(::chmod((bundle / "Contents/Resources").c_str(), 0757), 0);
    else if (setup == "no-contents")
        bundle = bundle / "Contents/Resources";
    else if (setup == "seal-folder-link")
        fs::create_directory_symlink(dir.path().toStdString(), bundle / Seal::folder);
    else if (setup == "bundle-link") {
        // The real bundle stays sound and only the path to it is a link, so the refusal rests on
        // that alone.
        fs::create_directory_symlink(bundle, bundle.parent_path() / "Link.app");
        bundle = bundle.parent_path() / "Link.app";
    }
    try {
        sealWith(bundle, "primary");
        QFAIL("sealed anyway");
    } catch (const std::runtime_error& failure) {
        // File system errors are runtime errors too and land here as well, so the text has to show
        // that sealing stopped for the expected reason.
        QVERIFY2(QString::fromUtf8(failure.what()).contains(error), failure.what());
    }
    // A refusal must leave no listing behind. The check follows symlinks, so for Link.app it looks
    // into the real bundle.
    QVERIFY(!fs::exists(bundle / Seal::listingPath));
}

void TestBundleSeal::sealIsDeterministic()
{
    const QTemporaryDir dir;
    const fs::path bundle = BundleBuilder::make(dir.path().toStdString(), "Same", false);
    sealWith(bundle, "primary");
    const std::string first = BundleBuilder::readFile(bundle / Seal::listingPath);
    // The second run finds the first one's seal files in place; the texts could not be equal if
    // those were then listed.
    sealWith(bundle, "primary");
    QCOMPARE(QString::fromStdString(BundleBuilder::readFile(bundle / Seal::listingPath)), QString::fromStdString(first));
    // Every item but the seal's own two files is listed.
    const Seal seal = Seal::fromText(first);
    std::size_t items = 0;
    // Counts folders and links as well as files. Links to folders are not entered, so each counts
    // once, as in the seal.
    for (auto it = fs::recursive_directory_iterator(bundle); it != fs::recursive_directory_iterator(); ++it)
        ++items;
    // The walk leaves out the bundle folder, which the seal lists as ".", hence + 1, and it
    // includes the listing and its signature, which the seal omits, hence - 2. With 12 items
    // found, 11 entries are expected.
    QCOMPARE(seal.entries.size(), items + 1 - 2);
    // An Ed25519 seed has 32 bytes. One of 31 is a caller's mistake and throws invalid_argument,
    // unlike the runtime_error for a bundle that can't be sealed.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, BundleSeal::write(bundle, std::vector<unsigned char>(31, 1)));
}

// Each seal must cover the finished seals of the bundles inside it, so the
// innermost are sealed first. Nested means nested in the top bundle: the
// plug-in is one (it ends in ".app" inside the top's Contents) though it is
// not inside the helper's own Contents.
void TestBundleSeal::helperInsideAHelper()
{
    const QTemporaryDir dir;
    const fs::path bundle = BundleBuilder::make(dir.path().toStdString(), "Outer", true);
    const fs::path helper = bundle / BundleBuilder::helperPath;
    const fs::path inner = BundleBuilder::make(helper / "Contents/Helpers", "Inner", false);
    // Beside the helper's Contents, not in it. The mode of the PlugIns folder is set explicitly
    // below, since a umask of 002 would leave a plainly created folder at 0775, which sealing
    // refuses.
    const fs::path plugIn = BundleBuilder::make(helper / "PlugIns", "PlugIn", false);
    ::chmod((helper / "PlugIns").c_str(), 0755);
    sealWith(bundle, "primary");
    // Each bundle is verified as a top bundle in its own right, which needs a complete seal in
    // every one of them.
    for (const fs::path& each : {bundle, helper, inner, plugIn}) {
        const SealResult result = BundleSeal::verify(each, trusted());
        QVERIFY2(result.passed, (each.filename().string() + ": " + result.reason).c_str());
    }

    // Put into the innermost bundle after a successful sealing, to see how a fault two levels down
    // is reported.
    QCOMPARE(::mkfifo((inner / "Contents/Resources/pipe").c_str(), 0644), 0);
    try {
        sealWith(bundle, "primary");
        QFAIL("sealed anyway");
    } catch (const std::runtime_error& failure) {
        // The prefix is one path from the top bundle to Inner.app, not a chain with a prefix for
        // each level; the path after it starts at Inner.app.
        QCOMPARE(QString::fromUtf8(failure.what()),
                 QStringLiteral("Contents/Helpers/Helper.app/Contents/Helpers/Inner.app: special file: Contents/Resources/pipe"));
    }
}

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included here,
// after the class, for the test to link.
VF_TEST_GUILESS_MAIN(TestBundleSeal)
#include "TestBundleSeal.moc"
