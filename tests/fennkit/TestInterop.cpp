/*
 * Passes keys, documents and signatures between FennKit and the openssl tool in both directions.
 * The set-up finds the tool and encodes one manifest, whose exact bytes the signature tests then
 * share. Keys start as seeds from TestKeys and are wrapped in DER for openssl, while FennKit takes
 * seeds and Base64 public keys directly. Files in a temporary folder carry the data to the tool,
 * and its exit status and output carry the result back.
 */
#include "TestKeys.h"
#include "fennkit/Base64.h"
#include "fennkit/Updates.h"

#include "TestMain.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Signatures made by FennKit and by the openssl command-line tool (an
// implementation that is not ours) must be interchangeable for the same seed.
class TestInterop : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this once before the tests and runs none of them if it fails, so they can rely
    // on openssl_ and manifest_ being set.
    void initTestCase();
    void opensslDerivesTheSamePublicKey_data();
    void opensslDerivesTheSamePublicKey();
    void opensslSignatureVerifiesInFennKit_data();
    void opensslSignatureVerifiesInFennKit();
    void fennKitSignatureVerifiesInOpenssl_data();
    void fennKitSignatureVerifiesInOpenssl();

private:
    QString write(const QString& name, const QByteArray& bytes);
    QByteArray privateKeyDer(const char* key);
    // Runs openssl; returns its exit status, its output in `output`.
    int openssl(const QStringList& arguments, QByteArray* output = nullptr);
    // Adds the key column for the two tests that need nothing else, so both run with the same
    // keys.
    void keyColumns();

    QTemporaryDir dir_;
    QString openssl_;
    QByteArray manifest_;
};

void TestInterop::initTestCase()
{
    openssl_ = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    QVERIFY2(!openssl_.isEmpty(), "the openssl command-line tool is required (scripts/install-deps installs it)");
    Manifest manifest;
    manifest.issued = "2025-04-01T08:00:00Z";
    // The notes hold a letter outside ASCII, which has to survive encoding, signing and decoding;
    // the round trip in opensslSignatureVerifiesInFennKit() would show a change.
    manifest.apps["lunavo"] = {"3.1", "310", "https://localhost:47443/releases/Lunavo-3.1.zip", 5000,
                               std::string(64, 'c'), "com.varnfenn.Lunavo", 14, "Notes with \u00FCnicode."};
    manifest_ = QByteArray::fromStdString(Updates::encode(manifest));
}

QString TestInterop::write(const QString& name, const QByteArray& bytes)
{
    const QString path = dir_.filePath(name);
    QFile file(path);
    // QVERIFY can't be used in a function that returns a value, so a failed write ends the whole
    // program. Truncating matters because several tests and rows write the same names again.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    // The file is closed as the function returns, so its buffer is on disk before openssl opens
    // the path.
    return path;
}

QByteArray TestInterop::privateKeyDer(const char* key)
{
    // PKCS#8 for Ed25519 is a fixed 16-byte prefix followed by the 32-byte seed.
    const std::vector<unsigned char> seed = TestKeys::seed(key);
    // The bytes are copied into the result, which therefore doesn't depend on the local seed.
    return QByteArray::fromHex("302e020100300506032b657004220420")
        + QByteArray(reinterpret_cast<const char*>(seed.data()), static_cast<qsizetype>(seed.size()));
}

int TestInterop::openssl(const QStringList& arguments, QByteArray* output)
{
    QProcess process;
    // Error messages join the normal output, so a caller finds the tool's verdict whichever
    // channel it is printed to.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(openssl_, arguments);
    // Also false when the program can't be started. After 30 seconds or a failed start the result
    // is -1 and `output` stays as it was.
    if (!process.waitForFinished(30000))
        return -1;
    if (output)
        *output = process.readAll();
    // A crashed process has no meaningful exit code, so it gets -1 as well and can't be taken for
    // success.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void TestInterop::keyColumns()
{
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("primary") << QByteArray("primary");
    QTest::newRow("backup") << QByteArray("backup");
}

void TestInterop::opensslDerivesTheSamePublicKey_data()
{
    keyColumns();
}

void TestInterop::opensslDerivesTheSamePublicKey()
{
    QFETCH(QByteArray, key);
    const QString der = write(QStringLiteral("%1.der").arg(QString::fromLatin1(key)), privateKeyDer(key.constData()));
    // Names contain the key, so the files of the two rows stay apart.
    const QString pub = dir_.filePath(QStringLiteral("%1-pub.der").arg(QString::fromLatin1(key)));
    QCOMPARE(openssl({QStringLiteral("pkey"), QStringLiteral("-inform"), QStringLiteral("DER"), QStringLiteral("-in"),
                      der, QStringLiteral("-pubout"), QStringLiteral("-outform"), QStringLiteral("DER"),
                      QStringLiteral("-out"), pub}),
             0);
    QFile file(pub);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // SubjectPublicKeyInfo for Ed25519 ends with the 32 raw bytes.
    QCOMPARE(file.readAll().right(32).toBase64(), QByteArray::fromStdString(TestKeys::publicKey(key.constData())));
}

void TestInterop::opensslSignatureVerifiesInFennKit_data()
{
    keyColumns();
}

void TestInterop::opensslSignatureVerifiesInFennKit()
{
    QFETCH(QByteArray, key);
    const QString name = QString::fromLatin1(key);
    const QString der = write(name + QStringLiteral(".der"), privateKeyDer(key.constData()));
    const QString document = write(QStringLiteral("manifest.json"), manifest_);
    const QString signature = dir_.filePath(name + QStringLiteral(".sig.bin"));
    QByteArray output;
    // With -rawin the tool takes the document itself, not a digest made beforehand. Ed25519 signs
    // the whole message, as Updates::sign() is given it below.
    QCOMPARE(openssl({QStringLiteral("pkeyutl"), QStringLiteral("-sign"), QStringLiteral("-rawin"),
                      QStringLiteral("-keyform"), QStringLiteral("DER"), QStringLiteral("-inkey"), der,
                      QStringLiteral("-in"), document, QStringLiteral("-out"), signature},
                     &output),
             0);
    QFile file(signature);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    // An Ed25519 signature is 64 raw bytes; text or an error message in the file would be noticed
    // here, before FennKit sees it.
    QCOMPARE(raw.size(), 64);

    // As a maker would publish it: Base64 with a line break after it.
    const std::string text = raw.toBase64().toStdString() + "\n";
    // Both keys are offered in each row, so the backup row shows that a signature by the second
    // key in the list is enough.
    const std::vector<std::string> keys {TestKeys::publicKey("primary"), TestKeys::publicKey("backup")};
    const auto decoded = Updates::manifest(manifest_.toStdString(), text, keys);
    QVERIFY(decoded.has_value());
    // Encoding the decoded manifest must give the signed bytes again, which shows that no field
    // was lost or altered on the way.
    QCOMPARE(QByteArray::fromStdString(Updates::encode(*decoded)), manifest_);
    // Ed25519 is deterministic: both implementations produce the same bytes.
    QCOMPARE(QByteArray::fromStdString(Updates::sign(manifest_.toStdString(), TestKeys::seed(key.constData()))),
             raw.toBase64());
    // And the other key does not accept it.
    const char* other = key == "primary" ? "backup" : "primary";
    // The same document and signature, but a list with only the other key: the result must be
    // empty.
    QVERIFY(!Updates::manifest(manifest_.toStdString(), text, {TestKeys::publicKey(other)}));
}

void TestInterop::fennKitSignatureVerifiesInOpenssl_data()
{
    // Doesn't use keyColumns(), because each row also says whether the document is changed.
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("tamper");
    QTest::newRow("primary") << QByteArray("primary") << false;
    QTest::newRow("backup") << QByteArray("backup") << false;
    QTest::newRow("primary, document changed after signing") << QByteArray("primary") << true;
}

void TestInterop::fennKitSignatureVerifiesInOpenssl()
{
    QFETCH(QByteArray, key);
    QFETCH(bool, tamper);
    const QString name = QString::fromLatin1(key);
    const std::string signature = Updates::sign(manifest_.toStdString(), TestKeys::seed(key.constData()));
    // FennKit returns Base64, but openssl expects the raw bytes in the signature file.
    const QString signatureFile = write(name + QStringLiteral(".fk.sig"),
                                        QByteArray::fromBase64(QByteArray::fromStdString(signature)));
    // A copy, so that the change below leaves manifest_ intact for the other rows. Replacing "3.1"
    // by "3.2" alters the version and the file name in the URL, after the signature was made.
    QByteArray served = manifest_;
    if (tamper)
        served.replace("3.1", "3.2");
    const QString document = write(name + QStringLiteral(".served.json"), served);
    // The public key as SubjectPublicKeyInfo: a fixed 12-byte prefix and the raw key.
    const QByteArray rawPublic = QByteArray::fromBase64(QByteArray::fromStdString(TestKeys::publicKey(key.constData())));
    // The public key comes from TestKeys and not from openssl, so this test doesn't depend on
    // files left by opensslDerivesTheSamePublicKey().
    const QString pub = write(name + QStringLiteral(".spki.der"), QByteArray::fromHex("302a300506032b6570032100") + rawPublic);
    QByteArray output;
    const int status = openssl({QStringLiteral("pkeyutl"), QStringLiteral("-verify"), QStringLiteral("-rawin"),
                                QStringLiteral("-pubin"), QStringLiteral("-keyform"), QStringLiteral("DER"),
                                QStringLiteral("-inkey"), pub, QStringLiteral("-in"), document,
                                QStringLiteral("-sigfile"), signatureFile},
                               &output);
    // Status and message are both checked: an unchanged document needs 0 and the success text, a
    // changed one must give neither.
    QCOMPARE(status == 0, !tamper);
    QCOMPARE(output.contains("Signature Verified Successfully"), !tamper);
}

VF_TEST_GUILESS_MAIN(TestInterop)
#include "TestInterop.moc"
