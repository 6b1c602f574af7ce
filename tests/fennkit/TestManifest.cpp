/*
 * Tests the signed update manifest from both ends: encoding and signing on one side, verification
 * and decoding on the other. The main table starts from one document signed with a fixture key,
 * then alters the document, the signature, the key list or the JSON shape; an empty expected value
 * means that Updates::manifest has to refuse the input. Rows with a wrong shape are signed afresh,
 * so that the refusal comes from decoding and not from the signature. The remaining tests pin the
 * JSON keys, equality, the manifest address and signing against published vectors.
 */
#include "Metatypes.h"
#include "TestKeys.h"
#include "fennkit/Base64.h"
#include "fennkit/Updates.h"

#include "TestMain.h"

#include <QTest>

#include <nlohmann/json.hpp>

#include <limits>
#include <stdexcept>

namespace {

// Other tests lean on these values: one edits the text "2.10.1" inside the encoded document,
// another changes the first "a" of the orvane hash. Change them together.
Manifest sample()
{
    Manifest manifest;
    manifest.issued = "2025-03-01T10:00:00Z";
    manifest.apps["orvane"] = {"2.10.1", "57", "https://localhost:47443/releases/Orvane-2.10.1.zip", 123456789,
                               std::string(64, 'a'), "com.varnfenn.Orvane", 14, "Faster brushes."};
    manifest.apps["varnfenn"] = {"1.0.0", "3", "https://localhost:47443/releases/VarnFenn-1.0.0.zip", 42,
                                 std::string(64, '0'), "com.varnfenn.VarnFenn", 13, ""};
    return manifest;
}

std::string text(const nlohmann::json& json)
{
    return json.dump(2);
}

// Returns the signature as Base64 text. It covers exactly the bytes passed in, so a row has to
// store the same string that it signs.
std::string signedBy(const std::string& bytes, const char* key)
{
    return Updates::sign(bytes, TestKeys::seed(key));
}

} // namespace

class TestManifest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void verification_data();
    void verification();
    void encodingWritesEveryKey();
    void equalityCoversEveryField();
    void manifestURL();
    void signRejectsBadKeys_data();
    void signRejectsBadKeys();
    void signMatchesRfc8032();
};

void TestManifest::verification_data()
{
    QTest::addColumn<std::string>("document");
    QTest::addColumn<std::string>("signature");
    QTest::addColumn<std::vector<std::string>>("keys");
    QTest::addColumn<std::optional<Manifest>>("expected");

    const Manifest manifest = sample();
    // Encoded once, so that the rows below alter copies of the very bytes that the signature
    // covers.
    const std::string document = Updates::encode(manifest);
    const std::string primary = TestKeys::publicKey("primary");
    const std::string backup = TestKeys::publicKey("backup");
    const std::vector<std::string> both {primary, backup};
    const std::string signature = signedBy(document, "primary");

    QTest::newRow("round trip") << document << signature << both << std::optional(manifest);
    QTest::newRow("primary key alone") << document << signature << std::vector {primary} << std::optional(manifest);
    QTest::newRow("no keys") << document << signature << std::vector<std::string> {} << std::optional<Manifest>();

    std::string changed = document;
    // Offset 5 is the last digit of "2.10.1", which becomes "2.10.2" in the first place the text
    // occurs. The result is still well-formed JSON, so the signature alone can give the change
    // away.
    changed[changed.find("2.10.1") + 5] = '2';
    QTest::newRow("one byte changed") << changed << signature << both << std::optional<Manifest>();
    // The JSON values are the same and just the indentation differs: the signature is checked over
    // bytes, not over parsed content.
    QTest::newRow("re-indented") << nlohmann::json::parse(document).dump(4) << signature << both
                                 << std::optional<Manifest>();
    QTest::newRow("trailing line break added") << document + "\n" << signature << both << std::optional<Manifest>();

    const std::string byBackup = signedBy(document, "backup");
    QTest::newRow("signed with the backup key") << document << byBackup << both << std::optional(manifest);
    QTest::newRow("backup signature, backup not trusted") << document << byBackup << std::vector {primary}
                                                          << std::optional<Manifest>();

    // A key that cannot be used is passed over and the next one tried; it must not make the whole
    // list fail.
    QTest::newRow("first key not Base64") << document << signature << std::vector<std::string> {"not*base64", primary}
                                          << std::optional(manifest);
    // Valid Base64, but one byte short of the 32 that an Ed25519 public key has, so decoding alone
    // does not catch it.
    const std::vector<unsigned char> shortKey(31, 7);
    QTest::newRow("first key 31 bytes") << document << signature
                                        << std::vector<std::string> {Base64::encode(shortKey), primary}
                                        << std::optional(manifest);
    // Signed by the second key, so the row passes as long as the odd first entry does not stop the
    // search.
    QTest::newRow("first key with white space") << document << byBackup
                                                << std::vector<std::string> {" " + primary, backup}
                                                << std::optional(manifest);

    QTest::newRow("signature ends with a line break") << document << signature + "\n" << both
                                                      << std::optional(manifest);
    QTest::newRow("signature in spaces and line breaks") << document << " \t\r\n" + signature + "\r\n \n" << both
                                                         << std::optional(manifest);
    // U+00A0 and U+2029 are white space and line break in Unicode's sense.
    QTest::newRow("signature in Unicode white space") << document << "\u00A0" + signature + "\u2029" << both
                                                      << std::optional(manifest);
    std::string split = signature;
    // White space is tolerated around the signature but not within it; position 40 lies inside the
    // 88 characters that 64 bytes take in Base64.
    split.insert(40, "\n");
    QTest::newRow("line break inside the signature") << document << split << both << std::optional<Manifest>();
    QTest::newRow("signature not Base64") << document << std::string("this is not base64!") << both << std::optional<Manifest>();
    // 64 bytes leave one over after groups of three, so the text ends in "==". Cutting two
    // characters removes the padding and no data.
    QTest::newRow("signature without padding") << document << signature.substr(0, signature.size() - 2) << both
                                               << std::optional<Manifest>();
    // 64 characters are 16 full groups of four and decode cleanly to 16 * 3 = 48 bytes, so this
    // row exercises the signature length and not the Base64 syntax.
    QTest::newRow("signature of 48 bytes") << document << signature.substr(0, 64) << both << std::optional<Manifest>();
    QTest::newRow("empty signature") << document << std::string() << both << std::optional<Manifest>();

    // Correctly signed documents of the wrong shape decode to nothing.
    const nlohmann::json json = nlohmann::json::parse(document);
    // Captures both by reference, so it may be called only while this function runs; QtTest keeps
    // its own copies of the row data.
    const auto signedShape = [&](const char* name, const nlohmann::json& shaped, std::optional<Manifest> expected) {
        const std::string bytes = text(shaped);
        QTest::newRow(name) << bytes << signedBy(bytes, "primary") << both << expected;
    };
    // Reset from json before each change, so that a row differs from the valid document in its own
    // fault alone.
    nlohmann::json edited = json;
    edited["apps"]["orvane"].erase("notes");
    signedShape("missing notes", edited, std::nullopt);
    edited = json;
    edited["apps"]["orvane"]["size"] = "123456789";
    signedShape("size as a string", edited, std::nullopt);
    edited = json;
    // The value is whole, but the JSON library stores it as a floating-point number, and the type
    // is what counts.
    edited["apps"]["orvane"]["size"] = 1.0;
    signedShape("size as 1.0", edited, std::nullopt);
    edited = json;
    // This is 2^63, which fits an unsigned 64-bit integer but not a signed one. A plain cast while
    // decoding would turn it negative instead of refusing it.
    edited["apps"]["orvane"]["size"] = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
    signedShape("size beyond 64 bits", edited, std::nullopt);
    edited = json;
    edited["apps"]["orvane"]["minMacOS"] = nullptr;
    signedShape("minMacOS null", edited, std::nullopt);
    edited = json;
    edited["apps"]["orvane"]["bundleID"] = 5;
    signedShape("bundleID as a number", edited, std::nullopt);
    edited = json;
    edited.erase("issued");
    signedShape("missing issued", edited, std::nullopt);
    edited = json;
    edited["apps"] = nlohmann::json::array();
    signedShape("apps as an array", edited, std::nullopt);
    edited = json;
    edited["apps"]["kestrum"] = "1.0";
    signedShape("release as a string", edited, std::nullopt);
    {
        // The object itself is complete; the comma after it makes the text as a whole invalid
        // JSON.
        const std::string bytes = R"({"issued": "x", "apps": {}})" "\n,";
        QTest::newRow("not JSON") << bytes << signedBy(bytes, "primary") << both << std::optional<Manifest>();
    }
    {
        // Written by hand because a dumped number would not keep the exponent form. 1e3 equals
        // 1000 but is parsed as floating point, so it is refused like 1.0.
        const std::string bytes = R"({"issued": "x", "apps": {"a": {"version": "1", "build": "1", "url": "u",
            "size": 1e3, "sha256": "s", "bundleID": "b", "minMacOS": 14, "notes": ""}}})";
        QTest::newRow("size as 1e3") << bytes << signedBy(bytes, "primary") << both << std::optional<Manifest>();
    }

    // The expected manifest and the JSON get the same two edits, one through the struct and one
    // through the document. No range check applies to minMacOS: -1 has to come through unchanged.
    Manifest limits = manifest;
    limits.apps["orvane"].size = std::numeric_limits<std::int64_t>::max();
    limits.apps["orvane"].minMacOS = -1;
    edited = json;
    edited["apps"]["orvane"]["size"] = std::numeric_limits<std::int64_t>::max();
    edited["apps"]["orvane"]["minMacOS"] = -1;
    signedShape("64-bit limit and a negative integer", edited, limits);
    edited = json;
    // Extra keys are added at the top level and inside a release, since both levels have to
    // tolerate fields that a later format may bring.
    edited["future"] = {1, 2, 3};
    edited["apps"]["orvane"]["channel"] = "beta";
    signedShape("unknown keys ignored", edited, manifest);
}

void TestManifest::verification()
{
    QFETCH(std::string, document);
    QFETCH(std::string, signature);
    QFETCH(std::vector<std::string>, keys);
    QFETCH(std::optional<Manifest>, expected);

    const std::optional<Manifest> result = Updates::manifest(document, signature, keys);
    // Has to come before the dereference below: QCOMPARE returns from the test on a mismatch, so
    // *result is reached only when it holds a value.
    QCOMPARE(result.has_value(), expected.has_value());
    if (expected)
        QVERIFY2(*result == *expected, Updates::encode(*result).c_str());
}

void TestManifest::encodingWritesEveryKey()
{
    const Manifest manifest = sample();
    const nlohmann::json json = nlohmann::json::parse(Updates::encode(manifest));
    std::vector<std::string> topKeys;
    for (const auto& [key, value] : json.items())
        topKeys.push_back(key);
    // The library iterates object keys in sorted order, so "apps" comes first whatever order the
    // encoder used.
    QVERIFY(topKeys == (std::vector<std::string> {"apps", "issued"}));
    const nlohmann::json& release = json["apps"]["orvane"];
    for (const char* key : {"version", "build", "url", "size", "sha256", "bundleID", "minMacOS", "notes"})
        QVERIFY2(release.contains(key), key);
    // Together with the loop above this proves the exact set: eight known keys are present and the
    // size leaves no room for a ninth.
    QCOMPARE(release.size(), std::size_t(8));
    QVERIFY(release["size"].is_number_integer());
    QVERIFY(release["minMacOS"].is_number_integer());
    QVERIFY(Updates::decode(Updates::encode(manifest)) == std::optional(manifest));
}

void TestManifest::equalityCoversEveryField()
{
    const Release base = sample().apps.at("orvane");
    // Copies 0 to 7 each get one changed field. Copy 8 stays untouched as the control: without it,
    // an equality that returned false for everything would pass.
    std::vector<Release> variants(9, base);
    variants[0].version += "1";
    variants[1].build += "1";
    variants[2].url += "1";
    variants[3].size += 1;
    variants[4].sha256[0] = 'b';
    variants[5].bundleID += "1";
    variants[6].minMacOS += 1;
    variants[7].notes += "1";
    // A new field in Release needs another variant, and this bound and the control index have to
    // move with it.
    for (std::size_t i = 0; i < 8; ++i)
        QVERIFY2(!(variants[i] == base), std::to_string(i).c_str());
    QVERIFY(variants[8] == base);

    Manifest other = sample();
    other.apps["kestrum"] = base;
    QVERIFY(!(other == sample()));
    other = sample();
    other.issued += "1";
    QVERIFY(!(other == sample()));
}

void TestManifest::manifestURL()
{
    QCOMPARE(QString::fromStdString(Updates::manifestURL("https://localhost:47443")),
             QStringLiteral("https://localhost:47443/updates/manifest.json"));
    QCOMPARE(QString::fromStdString(Updates::manifestURL("https://updates.example.com")),
             QStringLiteral("https://updates.example.com/updates/manifest.json"));
}

void TestManifest::signRejectsBadKeys_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << 0;
    QTest::newRow("31 bytes") << 31;
    QTest::newRow("33 bytes") << 33;
    // A common form of Ed25519 secret key is the 32-byte seed followed by the public key. Signing
    // takes the bare seed, so this longer form is refused rather than cut down.
    QTest::newRow("64-byte secret key form") << 64;
}

void TestManifest::signRejectsBadKeys()
{
    QFETCH(int, size);
    // The content is arbitrary; only the length is under test.
    const std::vector<unsigned char> key(static_cast<std::size_t>(size), 1);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Updates::sign("bytes", key));
}

void TestManifest::signMatchesRfc8032()
{
    // RFC 8032, section 7.1, TEST 1 (empty message) and TEST 2 (one byte 0x72).
    const auto bytes = [](const char* hex) {
        return QByteArray::fromHex(QByteArray(hex));
    };
    const QByteArray seed1 = bytes("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
    const QByteArray signature1 = bytes("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e"
                                        "39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
    const QByteArray seed2 = bytes("4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb");
    const QByteArray signature2 = bytes("92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f"
                                        "3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00");
    // The span borrows the bytes of the QByteArray, so the seeds are named locals that outlive the
    // calls below.
    const auto span = [](const QByteArray& data) {
        return std::span(reinterpret_cast<const unsigned char*>(data.constData()), static_cast<std::size_t>(data.size()));
    };
    // Ed25519 signatures are deterministic, which is what allows comparison with a fixed value.
    // The vectors are raw bytes, hence the Base64 step on the expected side.
    QCOMPARE(QByteArray::fromStdString(Updates::sign("", span(seed1))), signature1.toBase64());
    QCOMPARE(QByteArray::fromStdString(Updates::sign("\x72", span(seed2))), signature2.toBase64());
}

VF_TEST_GUILESS_MAIN(TestManifest)
#include "TestManifest.moc"
