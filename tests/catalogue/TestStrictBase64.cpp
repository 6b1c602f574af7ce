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
    void refusesAnywhere_data();
    void refusesAnywhere();
};

// Every length around the quantum boundaries and the 32-character steps of
// the wide decoder, and a thumbnail's size, against Qt's encoder.
void TestStrictBase64::roundTrip()
{
    QRandomGenerator random(7);
    QList<int> lengths;
    for (int length = 0; length < 200; ++length)
        lengths.append(length);
    lengths.append(300001);
    for (const int length : std::as_const(lengths)) {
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

// A character outside the alphabet at any place of a long text, where the
// wide decoder or the one for the rest sees it.
void TestStrictBase64::refusesAnywhere_data()
{
    QTest::addColumn<char>("bad");
    for (const char bad : {'=', '-', '_', '\n', ' ', '.', '@', '[', '`', '{', '\0', '\x80', '\xff'})
        QTest::newRow(QByteArray::number(quint8(bad)).constData()) << bad;
}

void TestStrictBase64::refusesAnywhere()
{
    QFETCH(char, bad);
    QByteArray bytes(150, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 37);
    const QByteArray text = bytes.toBase64();
    QVERIFY(StrictBase64::decode(text));
    // (An "=" in the last place is padding.)
    for (qsizetype at = 0; at < text.size() - (bad == '=' ? 1 : 0); ++at) {
        QByteArray broken = text;
        broken[at] = bad;
        QVERIFY2(!StrictBase64::decode(broken), qPrintable(QString::number(at)));
    }
}

VF_TEST_GUILESS_MAIN(TestStrictBase64)
#include "TestStrictBase64.moc"
