#include "platform/BundleInfo.h"
#include "platform/OwnBundle.h"

#include "BundleMaker.h"
#include "Fifo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestBundleInfo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsBothFormats_data();
    void readsBothFormats();
    void unreadable_data();
    void unreadable();
    void fifoInPlace();
    void ownBundle();
};

void TestBundleInfo::readsBothFormats_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("xml") << int(BundleMaker::Format::Xml);
    QTest::newRow("binary") << int(BundleMaker::Format::Binary);
}

void TestBundleInfo::readsBothFormats()
{
    QFETCH(int, format);
    QTemporaryDir dir;
    QVariantMap values = BundleMaker::info(QStringLiteral("com.test.Orvane"), QStringLiteral("2.10.1"),
                                           QStringLiteral("57"));
    values.insert(QStringLiteral("CFBundleVersion"), 57); // a number is not a text
    values.insert(QStringLiteral("CFBundleURLTypes"),
                  QVariantList{QVariantMap{{QStringLiteral("CFBundleURLSchemes"),
                                            QVariantList{QStringLiteral("orvane"), 3}}}});
    const QString bundle = BundleMaker::make(dir.path(), QStringLiteral("Orvane"), values,
                                             BundleMaker::Format(format));

    const auto info = BundleInfo::read(bundle);
    QVERIFY(info);
    QCOMPARE(info->identifier(), QStringLiteral("com.test.Orvane"));
    QCOMPARE(info->version(), QStringLiteral("2.10.1"));
    QVERIFY(!info->build());
    QVERIFY(!info->string(QStringLiteral("Missing")));
    QCOMPARE(info->urlSchemes(), QStringList{QStringLiteral("orvane")});
}

void TestBundleInfo::unreadable_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("garbage") << QByteArray("not a property list");
    QTest::newRow("list at the top") << QByteArray(
        R"(<?xml version="1.0"?><plist version="1.0"><array><string>x</string></array></plist>)");
    QTest::newRow("truncated binary") << QByteArray("bplist00\xd1\x01\x02", 11);
    // Keys whose UTF-16 text holds a NUL: libplist aborts the process when
    // asked for such a key, so reading them must refuse the file instead.
    QTest::newRow("key holding a NUL") << QByteArray::fromHex(
        "62706c6973743030d10102630061000000625178080b12"
        "0000000000000101000000000000000300000000000000000000000000000014");
    QTest::newRow("nested key holding a NUL") << QByteArray::fromHex(
        "62706c6973743030d2010203045f1012434642756e646c654964656e7469666965725f1010434642756e646c6555524c54797065"
        "735178a105d106036200e90000080d223537393c0000000000000101000000000000000700000000000000000000000000000041");
}

void TestBundleInfo::unreadable()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString bundle = dir.filePath(QStringLiteral("X.app"));
    QDir().mkpath(bundle + QStringLiteral("/Contents"));
    QFile file(BundleInfo::plistPath(bundle));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    QVERIFY(!BundleInfo::read(bundle));
    QVERIFY(!BundleInfo::read(dir.filePath(QStringLiteral("Missing.app"))));
}

// Anyone who can write an Applications folder can make a bundle whose
// Info.plist is a FIFO: opening it would wait for a writer for ever.
void TestBundleInfo::fifoInPlace()
{
    QTemporaryDir dir;
    const QString bundle = dir.filePath(QStringLiteral("X.app"));
    QVERIFY(QDir().mkpath(bundle + QStringLiteral("/Contents")));
    QVERIFY(Fifo::make(BundleInfo::plistPath(bundle)));
    std::optional<BundleInfo> info;
    QVERIFY(Fifo::finishes(BundleInfo::plistPath(bundle), [&] { info = BundleInfo::read(bundle); }));
    QVERIFY(!info);
}

void TestBundleInfo::ownBundle()
{
    QTemporaryDir dir;
    const QString bundle = BundleMaker::make(dir.path(), QStringLiteral("Varn Fenn"), {});
    const QString executable = bundle + QStringLiteral("/Contents/MacOS/varnfenn");
    QFile file(executable);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QFile loose(dir.filePath(QStringLiteral("varnfenn")));
    QVERIFY(loose.open(QIODevice::WriteOnly));
    loose.close();

    QCOMPARE(OwnBundle::containing(executable), QDir(bundle).canonicalPath());
    QVERIFY(!OwnBundle::containing(loose.fileName()));
    QVERIFY(!OwnBundle::containing(dir.filePath(QStringLiteral("nothing/here"))));
}

QTEST_GUILESS_MAIN(TestBundleInfo)
#include "TestBundleInfo.moc"
