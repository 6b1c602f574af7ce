#include "catalogue/StrictBase64.h"

#include "TestMain.h"

#include <QRandomGenerator>
#include <QTest>

class TestStrictBase64 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTrip();
    void refuses_data();
    void refuses();
};

// Every length around the quantum boundaries, against Qt's encoder.
void TestStrictBase64::roundTrip()
{
    QRandomGenerator random(7);
    for (int length = 0; length < 70; ++length) {
        QByteArray bytes(length, Qt::Uninitialized);
        for (char& byte : bytes)
            byte = char(random.bounded(256));
        const auto decoded = StrictBase64::decode(bytes.toBase64());
        QVERIFY2(decoded, qPrintable(QString::number(length)));
        QCOMPARE(*decoded, bytes);
    }
}

void TestStrictBase64::refuses_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("missing padding") << QByteArray("aGk");
    QTest::newRow("url alphabet") << QByteArray("a-_k");
    QTest::newRow("line break") << QByteArray("aGVs\nbG8=");
    QTest::newRow("space at the end") << QByteArray("aGk= ");
    QTest::newRow("padding in the middle") << QByteArray("aG==aGk=");
    QTest::newRow("padding before data") << QByteArray("aG=k");
    QTest::newRow("three padding") << QByteArray("a===");
    QTest::newRow("only padding") << QByteArray("====");
    QTest::newRow("non-ascii") << QByteArray("aGk\xc3\xa4" "AA=");
}

void TestStrictBase64::refuses()
{
    QFETCH(QByteArray, text);
    QVERIFY(!StrictBase64::decode(text));
}

VF_TEST_GUILESS_MAIN(TestStrictBase64)
#include "TestStrictBase64.moc"
