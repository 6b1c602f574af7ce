/*
 * Checks how LinuxWorkspace finds an app's bundles by identifier, opens one with a URL and reads
 * its icon. Each test builds its own WorkspaceWorld, whose places all lie in a temporary folder,
 * so apps installed on the machine don't take part. The tests place bundles and desktop entries on
 * disk first and then ask the workspace, which has to notice changes between two calls: one test
 * rewrites the registration and asks again with the same object.
 */
#include "platform/linux/DesktopEntry.h"
#include "platform/linux/LinuxWorkspace.h"

#include "BundleMaker.h"

#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString orvaneID = QStringLiteral("com.test.Orvane");

// The members depend on each other in this order: places takes its paths from dir, and workspace
// is built from places. Only the root folder exists at first; a test makes the others as it needs
// them.
struct WorkspaceWorld {
    QTemporaryDir dir;
    Places places{.home = dir.filePath(QStringLiteral("home")),
                  .applications = dir.filePath(QStringLiteral("Applications")),
                  .appSupport = dir.filePath(QStringLiteral("home/.local/share")),
                  .temp = dir.filePath(QStringLiteral("tmp"))};
    LinuxWorkspace workspace{places};

    // Makes a bundle called Orvane in the given folder and returns its path. The name stays the
    // same for other identifiers, so a search by name instead of identifier would be caught.
    QString bundle(const QString& folder, const QString& bundleID = orvaneID,
                   BundleMaker::Format format = BundleMaker::Format::Xml)
    {
        return BundleMaker::make(folder, QStringLiteral("Orvane"),
                                 BundleMaker::info(bundleID, QStringLiteral("1.0"), QStringLiteral("1")), format);
    }

    // Writes the desktop entry that ties an identifier to a bundle path. Opening for writing
    // empties the file, so a second call replaces the first registration, and the file is closed
    // on return, before the workspace reads it.
    void registerBundle(const QString& bundleID, const QString& path)
    {
        const QString entry = DesktopEntry::path(places.appSupport, bundleID);
        QDir().mkpath(QFileInfo(entry).path());
        QFile file(entry);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Orvane\nX-VarnFenn-Bundle=" + path.toUtf8() + "\n");
    }
};

} // namespace

class TestLinuxWorkspace : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void findsBundlesInApplicationsFolders();
    void registeredFirst();
    void ignoresWhatIsNotTheApp();
    void open();
    void icon_data();
    void icon();
};

void TestLinuxWorkspace::findsBundlesInApplicationsFolders()
{
    WorkspaceWorld world;
    const QString system = world.bundle(world.places.applications);
    // Two folders down and with a binary property list, so this one bundle covers both the descent
    // into subfolders and the second format.
    const QString nested = world.bundle(world.places.applications + QStringLiteral("/Studio/Tools"), orvaneID,
                                        BundleMaker::Format::Binary);
    const QString personal = world.bundle(world.places.homeApplications());

    // The order counts: the shared folder comes before the personal one, and in it the bundle at
    // the top before the nested one.
    QCOMPARE(world.workspace.applications(orvaneID), (QStringList{system, nested, personal}));
    QVERIFY(world.workspace.applications(QStringLiteral("com.test.Other")).isEmpty());
}

void TestLinuxWorkspace::registeredFirst()
{
    WorkspaceWorld world;
    const QString system = world.bundle(world.places.applications);
    // Lies in none of the searched folders, so only its registration can bring it up.
    const QString elsewhere = world.bundle(world.dir.filePath(QStringLiteral("build")));
    world.registerBundle(orvaneID, elsewhere);

    QCOMPARE(world.workspace.applications(orvaneID), (QStringList{elsewhere, system}));

    // A registration whose bundle is gone, or is another app, counts for nothing.
    world.registerBundle(orvaneID, world.dir.filePath(QStringLiteral("gone/Orvane.app")));
    QCOMPARE(world.workspace.applications(orvaneID), QStringList{system});
    const QString other = world.bundle(world.dir.filePath(QStringLiteral("other")), QStringLiteral("com.test.Other"));
    world.registerBundle(orvaneID, other);
    // The registered path exists this time, but its bundle carries another identifier, so the
    // entry alone must not be believed.
    QCOMPARE(world.workspace.applications(orvaneID), QStringList{system});
}

void TestLinuxWorkspace::ignoresWhatIsNotTheApp()
{
    WorkspaceWorld world;
    // Has another identifier, so it is no match itself; only the Orvane bundle placed inside it
    // could wrongly turn up.
    const QString outer = world.bundle(world.places.applications, QStringLiteral("com.test.Outer"));
    world.bundle(outer + QStringLiteral("/Contents/Helpers")); // never inside another bundle
    // Has the right ending but no Info.plist, so there is no identifier to compare.
    QDir().mkpath(world.places.applications + QStringLiteral("/Empty.app"));
    const QString real = world.bundle(world.dir.filePath(QStringLiteral("real")));
    // The link leads to the folder holding a genuine bundle. The search must not follow it, or the
    // bundle would be listed under a path through the link.
    QVERIFY(QFile::link(QFileInfo(real).path(), world.places.applications + QStringLiteral("/link")));

    QVERIFY(world.workspace.applications(orvaneID).isEmpty());
}

void TestLinuxWorkspace::open()
{
    WorkspaceWorld world;
    const QString bundle = world.bundle(world.places.applications);
    const QString marker = world.dir.filePath(QStringLiteral("opened"));
    // The script takes the place of the bundle's program, so what it leaves behind shows what it
    // was started with.
    QFile script(bundle + QStringLiteral("/Contents/MacOS/run"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // Writes its first argument to a temporary name and then renames it. The marker therefore
    // appears only when complete, and the wait below can't read it half written.
    script.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + marker.toUtf8() + ".tmp' && mv '" + marker.toUtf8() + ".tmp' '"
                 + marker.toUtf8() + "'\n");
    // Must be closed before the launch: the text is flushed by then, and Linux refuses to run a
    // file that is still open for writing.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QVERIFY(world.workspace.open(bundle, QUrl(QStringLiteral("orvane://open?project=a%20b"))));
    // The app runs as a process of its own, so the marker may come some time after open returns;
    // this polls until it appears or the time runs out.
    QTRY_VERIFY(QFile::exists(marker));
    QFile result(marker);
    QVERIFY(result.open(QIODevice::ReadOnly));
    // The %20 has to arrive still encoded: a URL decoded on the way would reach the app as a
    // different string.
    QCOMPARE(result.readAll(), QByteArray("orvane://open?project=a%20b"));

    QVERIFY(!world.workspace.open(world.dir.filePath(QStringLiteral("Missing.app")), std::nullopt));
}

// The icon is the Resources file the bundle names, with or without its
// ending; a name that would reach outside Resources, or a file that is no
// picture, gives none.
void TestLinuxWorkspace::icon_data()
{
    QTest::addColumn<QVariant>("iconFile"); // the CFBundleIconFile value; invalid: no key
    QTest::addColumn<QString>("writtenAt");  // relative to Contents/
    QTest::addColumn<bool>("picture");       // a real PNG there, or bytes that are none
    QTest::addColumn<bool>("found");

    QTest::newRow("named with its ending") << QVariant(QStringLiteral("orvane.png"))
                                           << QStringLiteral("Resources/orvane.png") << true << true;
    QTest::newRow("named without it") << QVariant(QStringLiteral("orvane")) << QStringLiteral("Resources/orvane.png")
                                      << true << true;
    QTest::newRow("no key") << QVariant() << QStringLiteral("Resources/orvane.png") << true << false;
    QTest::newRow("empty name") << QVariant(QString()) << QStringLiteral("Resources/orvane.png") << true << false;
    // From Resources this name leads to Contents/secret.png, where a real picture is written. The
    // file could be loaded, so only a rule about the name can give no icon.
    QTest::newRow("a name climbing out of Resources") << QVariant(QStringLiteral("../secret.png"))
                                                      << QStringLiteral("secret.png") << true << false;
    // Here too the picture exists and even lies inside Resources; a name with a folder in it is
    // turned down all the same.
    QTest::newRow("a name with a folder") << QVariant(QStringLiteral("icons/orvane.png"))
                                          << QStringLiteral("Resources/icons/orvane.png") << true << false;
    QTest::newRow("not a picture") << QVariant(QStringLiteral("orvane.png")) << QStringLiteral("Resources/orvane.png")
                                   << false << false;
    QTest::newRow("missing file") << QVariant(QStringLiteral("other.png")) << QStringLiteral("Resources/orvane.png")
                                  << true << false;
}

void TestLinuxWorkspace::icon()
{
    QFETCH(QVariant, iconFile);
    QFETCH(QString, writtenAt);
    QFETCH(bool, picture);
    QFETCH(bool, found);

    WorkspaceWorld world;
    QVariantMap info = BundleMaker::info(orvaneID, QStringLiteral("1.0"), QStringLiteral("1"));
    // An invalid variant means the key is left out altogether, which is a different case from a
    // key with an empty name.
    if (iconFile.isValid())
        info[QStringLiteral("CFBundleIconFile")] = iconFile;
    const QString bundle = BundleMaker::make(world.places.applications, QStringLiteral("Orvane"), info);
    const QString path = bundle + QStringLiteral("/Contents/") + writtenAt;
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    // One flat colour in a lossless format, so the loaded icon can be compared pixel by pixel.
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(QColor(200, 30, 40));
    if (picture) {
        QVERIFY(image.save(path, "PNG"));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Starts with the PNG signature, so the file passes for a picture at first sight and fails
        // only when it is decoded.
        file.write("\x89PNG\r\n\x1a\n but nothing more");
    }

    const QImage icon = world.workspace.icon(bundle);
    QCOMPARE(!icon.isNull(), found);
    // Images of different formats don't compare equal as such, and the loader may choose its own,
    // so the icon is converted first.
    if (found)
        QCOMPARE(icon.convertToFormat(QImage::Format_ARGB32), image);
}

VF_TEST_GUILESS_MAIN(TestLinuxWorkspace)
#include "TestLinuxWorkspace.moc"
