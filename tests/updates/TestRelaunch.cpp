/*
 * Checks which names Relaunch::executableOf() accepts from a bundle's Info.plist. The test builds
 * a bundle on disk, puts runnable copies of its script where two of the refused names lead, writes
 * the name into the plist and expects either that name back or nothing. Since those copies exist
 * and can run, their refusal has to come from where the name points.
 */
#include "updates/Relaunch.h"

#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A bundle whose executable leaves a file named "started" beside the bundle.
QString makeBundle(const QString& folder, const QString& name)
{
    const QString bundle = folder + u'/' + name;
    const QString macos = bundle + u"/Contents/MacOS"_s;
    if (!QDir().mkpath(macos))
        return {};
    QFile run(macos + u"/run"_s);
    if (!run.open(QIODevice::WriteOnly))
        return {};
    // The script lies in Contents/MacOS of the bundle, so three steps up from its folder is the
    // folder that holds the bundle.
    run.write("#!/bin/sh\ntouch \"$(dirname \"$0\")/../../../started\"\n");
    run.close();
    // A newly written file has no execute permission, and without it the first row would be
    // refused like the plain data file.
    run.setPermissions(run.permissions() | QFileDevice::ExeOwner);
    return bundle;
}

} // namespace

class TestRelaunch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void checksTheExecutableName_data();
    void checksTheExecutableName();
};

void TestRelaunch::checksTheExecutableName_data()
{
    QTest::addColumn<QString>("name"); // CFBundleExecutable
    QTest::addColumn<bool>("taken");
    QTest::newRow("the executable") << u"run"_s << true;
    // From Contents/MacOS the three steps up leave the bundle and reach outside/run beside it.
    QTest::newRow("a way out") << u"../../../outside/run"_s << false;
    QTest::newRow("a folder inside") << u"../Resources/run"_s << false;
    QTest::newRow("the folder itself") << u".."_s << false;
    QTest::newRow("none") << QString() << false;
    QTest::newRow("not there") << u"missing"_s << false;
    QTest::newRow("not executable") << u"data"_s << false;
}

void TestRelaunch::checksTheExecutableName()
{
    QFETCH(QString, name);
    QFETCH(bool, taken);
    QTemporaryDir folder;
    const QString bundle = makeBundle(folder.path(), u"Varn Fenn.app"_s);
    QVERIFY(!bundle.isEmpty());
    QFile data(bundle + u"/Contents/MacOS/data"_s);
    QVERIFY(data.open(QIODevice::WriteOnly));
    data.close();
    QVERIFY(QDir().mkpath(bundle + u"/Contents/Resources"_s));
    // QFile::copy() carries the permissions over, so this copy can run too.
    QVERIFY(QFile::copy(bundle + u"/Contents/MacOS/run"_s, bundle + u"/Contents/Resources/run"_s));
    QVERIFY(QDir().mkpath(folder.filePath(u"outside"_s)));
    QVERIFY(QFile::copy(bundle + u"/Contents/MacOS/run"_s, folder.filePath(u"outside/run"_s)));
    QFile plist(bundle + u"/Contents/Info.plist"_s);
    QVERIFY(plist.open(QIODevice::WriteOnly));
    // For the row without a name the key is still written, with an empty string as its value.
    plist.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                "<key>CFBundleIdentifier</key><string>com.varnfenn.VarnFenn</string>"
                "<key>CFBundleExecutable</key><string>" + name.toHtmlEscaped().toUtf8() + "</string></dict></plist>\n");
    plist.close();

    QCOMPARE(Relaunch::executableOf(bundle), taken ? std::optional(name) : std::nullopt);
}

VF_TEST_GUILESS_MAIN(TestRelaunch)
#include "TestRelaunch.moc"
