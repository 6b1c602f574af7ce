/*
 * Builds throwaway bundles in temporary folders and checks what BundleInfo reads from their
 * Info.plist, then how AppBundle relates a bundle to its executable. The property list tests go
 * from a made bundle through BundleInfo::read to the typed look-ups, and an input that cannot be
 * read must end as an empty optional. The AppBundle tests work in both directions, from bundle to
 * executable path and from executable path back to bundle. No state is shared between tests: each
 * one that touches the disk owns a QTemporaryDir, which removes its files when the test returns.
 */
#include "platform/BundleInfo.h"
#include "platform/AppBundle.h"

#include "BundleMaker.h"
#include "Fifo.h"

#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Qt Test runs the private slots and pairs a slot with the one of the same name ending in _data,
// calling it once for each row. Renaming one of a pair without the other leaves the test without
// its rows.
class TestBundleInfo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsBothFormats_data();
    void readsBothFormats();
    void unreadable_data();
    void unreadable();
    void fifoInPlace();
    void ownBundle();
    void executableName_data();
    void executableName();
    void holding_data();
    void holding();
};

void TestBundleInfo::readsBothFormats_data()
{
    // The enum travels through the table as an int and is cast back where the bundle is made.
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
    // insert replaces any value already under the key, so the build has to read as absent below.
    values.insert(QStringLiteral("CFBundleVersion"), 57); // a number is not a text
    // The list mixes a text with the number 3: only "orvane" may come back, and the odd entry must
    // not spoil the rest.
    values.insert(QStringLiteral("CFBundleURLTypes"),
                  QVariantList{QVariantMap{{QStringLiteral("CFBundleURLSchemes"),
                                            QVariantList{QStringLiteral("orvane"), 3}}}});
    const QString bundle = BundleMaker::make(dir.path(), QStringLiteral("Orvane"), values,
                                             BundleMaker::Format(format));

    // QVERIFY leaves the test when it fails, so the look-ups below never dereference an empty
    // optional.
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
    // Well-formed XML, but its root is an array, and the look-ups need a dictionary.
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
    // Closing flushes QFile's buffer; without it the read below could meet an empty file in every
    // row.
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
    // It starts empty, so the last check alone would also hold if the read never ran to its end;
    // the check that it finishes has to come first.
    std::optional<BundleInfo> info;
    QVERIFY(Fifo::finishes(BundleInfo::plistPath(bundle), [&] { info = BundleInfo::read(bundle); }));
    QVERIFY(!info);
}

void TestBundleInfo::ownBundle()
{
    QTemporaryDir dir;
    const QString bundle = BundleMaker::make(dir.path(), QStringLiteral("Varn Fenn"), {});
    // QFile creates no parent folders, so this relies on BundleMaker having made Contents/MacOS.
    const QString executable = bundle + QStringLiteral("/Contents/MacOS/varnfenn");
    QFile file(executable);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The same file name outside any bundle: the place decides, not the name.
    QFile loose(dir.filePath(QStringLiteral("varnfenn")));
    QVERIFY(loose.open(QIODevice::WriteOnly));
    loose.close();

    // The answer is a canonical path, so the expected one is resolved too; they would differ where
    // the temporary folder is reached through a symlink.
    QCOMPARE(AppBundle::ofExecutable(executable), QDir(bundle).canonicalPath());
    QVERIFY(!AppBundle::ofExecutable(loose.fileName()));
    QVERIFY(!AppBundle::ofExecutable(dir.filePath(QStringLiteral("nothing/here"))));
}

// Every part that starts or registers a bundle's program joins this name to
// Contents/MacOS: one that leads anywhere else names none.
void TestBundleInfo::executableName_data()
{
    QTest::addColumn<QVariant>("name"); // CFBundleExecutable; invalid: no key
    QTest::addColumn<bool>("named");
    QTest::newRow("plain") << QVariant(QStringLiteral("run")) << true;
    QTest::newRow("with a space and a dot") << QVariant(QStringLiteral("Orvane Helper.bin")) << true;
    QTest::newRow("no key") << QVariant() << false;
    // A QVariant holding a null QString is still valid, so this row writes the key with an empty
    // text, while the row above leaves the key out.
    QTest::newRow("empty") << QVariant(QString()) << false;
    QTest::newRow("a folder") << QVariant(QStringLiteral("bin/run")) << false;
    QTest::newRow("climbing") << QVariant(QStringLiteral("../../../bin/sh")) << false;
    QTest::newRow("dot") << QVariant(QStringLiteral(".")) << false;
    QTest::newRow("dot dot") << QVariant(QStringLiteral("..")) << false;
    // QVariant would turn 7 into the text "7", a usable file name, so the type itself has to be
    // checked.
    QTest::newRow("not a text") << QVariant(7) << false;
}

void TestBundleInfo::executableName()
{
    QFETCH(QVariant, name);
    QFETCH(bool, named);
    QTemporaryDir dir;
    QVariantMap values = BundleMaker::info(QStringLiteral("com.test.Orvane"), QStringLiteral("1.0"), QStringLiteral("1"));
    // Taken out first so that the row without a key really has none, whatever the maker fills in.
    values.remove(QStringLiteral("CFBundleExecutable"));
    if (name.isValid())
        values.insert(QStringLiteral("CFBundleExecutable"), name);
    const QString bundle = BundleMaker::make(dir.path(), QStringLiteral("Orvane"), values);
    const auto info = BundleInfo::read(bundle);
    QVERIFY(info);
    const auto executable = AppBundle::executable(bundle, *info);
    QCOMPARE(bool(executable), named);
    // Past the comparison above, a named row is known to hold a value, so the dereference is
    // sound.
    if (named)
        QCOMPARE(*executable, bundle + QStringLiteral("/Contents/MacOS/") + name.toString());
}

// Which bundle a process runs, read from its executable's path alone.
void TestBundleInfo::holding_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("bundle"); // empty: none
    QTest::newRow("in MacOS") << QStringLiteral("/A/Orvane.app/Contents/MacOS/orvane") << QStringLiteral("/A/Orvane.app");
    // The executable has to sit directly in Contents/MacOS: here its folder is bin, so no bundle
    // is given.
    QTest::newRow("deeper in MacOS") << QStringLiteral("/A/Orvane.app/Contents/MacOS/bin/orvane") << QString();
    QTest::newRow("in Resources") << QStringLiteral("/A/Orvane.app/Contents/Resources/orvane") << QString();
    QTest::newRow("not a bundle") << QStringLiteral("/A/Orvane/Contents/MacOS/orvane") << QString();
    QTest::newRow("a bundle with no name") << QStringLiteral("/A/.app/Contents/MacOS/orvane") << QString();
    QTest::newRow("relative") << QStringLiteral("Orvane.app/Contents/MacOS/orvane") << QString();
    QTest::newRow("nothing") << QString() << QString();
}

void TestBundleInfo::holding()
{
    QFETCH(QString, file);
    QFETCH(QString, bundle);
    // No bundle becomes an empty string, to match the empty column of the rows that expect none.
    QCOMPARE(AppBundle::holding(file).value_or(QString()), bundle);
}

// Q_OBJECT stands in a source file, so the moc output is included below, after the class it
// describes.
VF_TEST_GUILESS_MAIN(TestBundleInfo)
#include "TestBundleInfo.moc"
