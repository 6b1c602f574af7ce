/*
 * Seals a small bundle with the primary key and checks what the verifier makes of it. The rows
 * vary the trusted public keys and whether the script changes after sealing. The order inside the
 * test matters: the script is written first, then sealed, then perhaps altered, and only then
 * verified. A refusal must also come with a reason in the expected form.
 */
#include "platform/linux/SealCodeSeal.h"

#include "fennkit/BundleSeal.h"

#include "BundleMaker.h"

#include "TestMain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// An unreadable file gives an empty array instead of an error, so callers have to notice that
// themselves.
QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(VF_FIXTURES_DIR "/keys/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::string publicKey(const QString& name)
{
    return fixture(name + QStringLiteral(".pub")).trimmed().toStdString();
}

} // namespace

class TestSealCodeSeal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void verify_data();
    void verify();
};

void TestSealCodeSeal::verify_data()
{
    QTest::addColumn<QStringList>("trusted");
    QTest::addColumn<bool>("tamper");
    QTest::addColumn<bool>("passes");
    QTest::newRow("signing key trusted") << QStringList{QStringLiteral("primary")} << false << true;
    // The matching key comes second, so trying only the first would fail here.
    QTest::newRow("among trusted keys") << QStringList{QStringLiteral("backup"), QStringLiteral("primary")} << false << true;
    QTest::newRow("another key") << QStringList{QStringLiteral("backup")} << false << false;
    // An empty list must refuse the bundle, not wave it through.
    QTest::newRow("no trusted key") << QStringList{} << false << false;
    QTest::newRow("file changed after sealing") << QStringList{QStringLiteral("primary")} << true << false;
}

void TestSealCodeSeal::verify()
{
    QFETCH(QStringList, trusted);
    QFETCH(bool, tamper);
    QFETCH(bool, passes);
    QTemporaryDir dir;
    const QString bundle = BundleMaker::make(dir.path(), QStringLiteral("Orvane"),
                                             BundleMaker::info(QStringLiteral("com.test.Orvane"), QStringLiteral("1.0"),
                                                               QStringLiteral("1")));
    QFile run(bundle + QStringLiteral("/Contents/MacOS/run"));
    QVERIFY(run.open(QIODevice::WriteOnly));
    run.write("#!/bin/sh\n");
    run.close();
    const QByteArray seed = fixture(QStringLiteral("primary.key"));
    // Stops here if the key file could not be read, before its bytes are used for signing.
    QCOMPARE(seed.size(), 32);
    // The span only points into seed, which therefore has to outlive the call.
    BundleSeal::write(QFile::encodeName(bundle).toStdString(),
                      std::span(reinterpret_cast<const unsigned char*>(seed.constData()), size_t(seed.size())));
    if (tamper) {
        // Appending keeps the sealed bytes and adds a line, so the key is right but the content is
        // not.
        QVERIFY(run.open(QIODevice::Append));
        run.write("echo more\n");
        run.close();
    }

    std::vector<std::string> keys;
    for (const QString& name : trusted)
        keys.push_back(publicKey(name));
    const Result<void> result = SealCodeSeal(keys).verify(bundle);
    QCOMPARE(result.ok(), passes);
    if (!passes) {
        // The reason, named after the tool the updater reports.
        QVERIFY2(result.error().description.startsWith(QStringLiteral("codesign: ")), qPrintable(result.error().description));
        // The prefix is 10 characters long, so at least three more must follow it.
        QVERIFY(result.error().description.size() > 12);
    }
}

VF_TEST_GUILESS_MAIN(TestSealCodeSeal)
#include "TestSealCodeSeal.moc"
