/*
 * Tests how fonts are found and registered: which files in a folder count, which folder wins when
 * two hold the same file, and which family and style each role ends up with. Registration lasts
 * for the whole process, so the tests share that state and their order matters: the first one
 * needs a process where nothing is registered yet. Most tests fill temporary folders with copies
 * of the real fonts and compare the list registerAll() returns. The last ones register the source
 * tree and look at the faces Qt resolves.
 */
#include "ui/Fonts.h"

#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(Fonts::Role)

namespace {

// VF_SOURCE_DIR is joined to the path at compile time, so the build has to define it as a quoted
// string.
const QString sourceFonts = QStringLiteral(VF_SOURCE_DIR "/Resources/Fonts");

// Makes the target's folder first, since QFile::copy() doesn't, and copy() also fails if the
// target exists. The target's name is free, which lets a test give a real font another ending or
// place in the order.
void copyFont(const QString& file, const QString& to)
{
    QDir().mkpath(QFileInfo(to).path());
    QVERIFY2(QFile::copy(sourceFonts + QLatin1Char('/') + file, to), qPrintable(to));
}

// Makes an empty file. That is enough for candidates(), which goes by names and loads nothing.
void touch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

class TestFonts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs first: nothing is registered yet in this process.
    void capitalTtfIsNotRegistered();
    void candidates_data();
    void candidates();
    void sourceResources_data();
    void sourceResources();
    void bundleFirstThenSourceTree();
    void sourceTreeWithoutBundle();
    void damagedFileIsPassedOver();
    void facesResolveToBundledFiles_data();
    void facesResolveToBundledFiles();
    void defaultFontIsTheTextFace();

private:
    // A folder that lives as long as the test: a registered file must stay
    // where it was registered from, or later lookups of its family fail.
    QString kept();

    // Folders are only ever added here, and are removed with the test object after the last test.
    std::vector<std::unique_ptr<QTemporaryDir>> m_kept;
};

QString TestFonts::kept()
{
    m_kept.push_back(std::make_unique<QTemporaryDir>());
    return m_kept.back()->path();
}

void TestFonts::capitalTtfIsNotRegistered()
{
    // Where the machine has the display face of its own, only what was
    // registered can tell.
    const bool machineHasIt = Fonts::available(Fonts::Role::Display);
    const QDir dir(kept());
    copyFont(QStringLiteral("Anton-Regular.ttf"), dir.filePath(QStringLiteral("Fonts/Anton-Regular.TTF")));
    // The returned list is the firm evidence here. Whether the face is available says something
    // only on a machine without its own copy, hence the condition below.
    QCOMPARE(Fonts::registerAll(dir.path(), QString()), QStringList());
    if (!machineHasIt)
        QVERIFY(!Fonts::available(Fonts::Role::Display));

    // The same file with the exact ending is a font.
    copyFont(QStringLiteral("Anton-Regular.ttf"), dir.filePath(QStringLiteral("Fonts/Anton-Regular.ttf")));
    // The .TTF copy still lies in the same folder, and only the .ttf one is listed.
    QCOMPARE(Fonts::registerAll(dir.path(), QString()),
             QStringList{dir.filePath(QStringLiteral("Fonts/Anton-Regular.ttf"))});
    QVERIFY(Fonts::available(Fonts::Role::Display));
}

void TestFonts::candidates_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("expected");

    // Given as b, a and expected as a, b: the result is sorted by name, not by the order of
    // creation.
    QTest::newRow("only .ttf") << QStringList{QStringLiteral("b.ttf"), QStringLiteral("a.ttf")}
                               << QStringList{QStringLiteral("a.ttf"), QStringLiteral("b.ttf")};
    QTest::newRow("capitals and mixed case skipped")
        << QStringList{QStringLiteral("A.TTF"), QStringLiteral("b.Ttf"), QStringLiteral("c.ttf")}
        << QStringList{QStringLiteral("c.ttf")};
    QTest::newRow("other font formats skipped")
        << QStringList{QStringLiteral("a.otf"), QStringLiteral("b.woff2"), QStringLiteral("c.ttc")} << QStringList{};
    QTest::newRow("ending must be exact")
        << QStringList{QStringLiteral("a.ttf.bak"), QStringLiteral("attf"), QStringLiteral("licence.txt")}
        << QStringList{};
    QTest::newRow("subfolders not searched") << QStringList{QStringLiteral("sub/a.ttf")} << QStringList{};
    // The file x only serves to make dir.ttf a folder.
    QTest::newRow("a folder named like a font is no font") << QStringList{QStringLiteral("dir.ttf/x")}
                                                           << QStringList{};
}

void TestFonts::candidates()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    for (const QString& file : files) {
        // Rows such as sub/a.ttf need their subfolder before the file can be made.
        QDir().mkpath(QFileInfo(dir.filePath(file)).path());
        touch(dir.filePath(file));
    }
    QStringList names;
    // Full paths come back; they are cut down to names within the temporary folder, which differs
    // from run to run.
    for (const QString& path : Fonts::candidates(dir.path()))
        names.append(QDir(dir.path()).relativeFilePath(path));
    QCOMPARE(names, expected);
}

void TestFonts::sourceResources_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");
    // The file name and two folders are cut off and Resources is added:
    // /home/b/tree/src/app/Scene.cpp gives /home/b/tree, then /home/b/tree/Resources. A path
    // without that many folders gives an empty string, and a relative one stays relative.
    QTest::newRow("scene two folders down") << QStringLiteral("/home/b/tree/src/app/Scene.cpp")
                                            << QStringLiteral("/home/b/tree/Resources");
    QTest::newRow("relative path") << QStringLiteral("tree/src/app/Scene.cpp") << QStringLiteral("tree/Resources");
    QTest::newRow("too short") << QStringLiteral("app/Scene.cpp") << QString();
    QTest::newRow("a bare name") << QStringLiteral("Scene.cpp") << QString();
}

void TestFonts::sourceResources()
{
    QFETCH(QString, file);
    QFETCH(QString, expected);
    QCOMPARE(Fonts::sourceResources(file.toLocal8Bit().constData()), expected);
}

void TestFonts::bundleFirstThenSourceTree()
{
    const QDir bundle(kept());
    const QDir source(kept());
    // The same file goes into both folders, so three copies are made but only two are registered.
    copyFont(QStringLiteral("Archivo-SemiBold.ttf"), bundle.filePath(QStringLiteral("Fonts/Archivo-SemiBold.ttf")));
    copyFont(QStringLiteral("Archivo-SemiBold.ttf"), source.filePath(QStringLiteral("Fonts/Archivo-SemiBold.ttf")));
    copyFont(QStringLiteral("IBMPlexMono-Medium.ttf"),
             source.filePath(QStringLiteral("Fonts/IBMPlexMono-Medium.ttf")));
    // The face in both folders comes from the bundle; the source tree adds what the bundle lacks.
    QCOMPARE(Fonts::registerAll(bundle.path(), source.path()),
             (QStringList{bundle.filePath(QStringLiteral("Fonts/Archivo-SemiBold.ttf")),
                          source.filePath(QStringLiteral("Fonts/IBMPlexMono-Medium.ttf"))}));
}

void TestFonts::sourceTreeWithoutBundle()
{
    QTemporaryDir none;
    // A bundle folder that doesn't exist is no error; it just adds nothing.
    const QStringList registered =
        Fonts::registerAll(none.filePath(QStringLiteral("no such bundle")), QStringLiteral(VF_SOURCE_DIR "/Resources"));
    // Every font in the source tree, so a .ttf file added to Resources/Fonts changes this number.
    // All three are listed although earlier tests registered the same file names from other
    // folders: a file is passed over as a duplicate only within one call.
    QCOMPARE(registered.size(), 3);
    for (const QString& file : registered)
        QVERIFY2(file.startsWith(sourceFonts), qPrintable(file));
}

void TestFonts::damagedFileIsPassedOver()
{
    const QDir dir(kept());
    QDir().mkpath(dir.filePath(QStringLiteral("Fonts")));
    // The name sorts before b-good.ttf, so the damaged file is met first and the test shows that
    // the ones after it are still registered.
    QFile damaged(dir.filePath(QStringLiteral("Fonts/a-damaged.ttf")));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a font at all");
    // Closed so that its bytes are on disk before registerAll() reads the folder.
    damaged.close();
    copyFont(QStringLiteral("Anton-Regular.ttf"), dir.filePath(QStringLiteral("Fonts/b-good.ttf")));
    QCOMPARE(Fonts::registerAll(dir.path(), QString()), QStringList{dir.filePath(QStringLiteral("Fonts/b-good.ttf"))});
}

void TestFonts::facesResolveToBundledFiles_data()
{
    QTest::addColumn<Fonts::Role>("role");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("style");
    QTest::newRow("display") << Fonts::Role::Display << QStringLiteral("Anton") << QStringLiteral("Regular");
    QTest::newRow("text") << Fonts::Role::Text << QStringLiteral("Archivo") << QStringLiteral("SemiBold");
    QTest::newRow("mono") << Fonts::Role::Mono << QStringLiteral("IBM Plex Mono") << QStringLiteral("Medium");
}

void TestFonts::facesResolveToBundledFiles()
{
    QFETCH(Fonts::Role, role);
    QFETCH(QString, family);
    QFETCH(QString, style);
    // As the program starts: the fonts of the source tree (no bundle here).
    Fonts::registerAll(QString(), QStringLiteral(VF_SOURCE_DIR "/Resources"));
    QVERIFY(Fonts::available(role));
    // QFontInfo describes the font Qt really uses, not the one asked for, so a silent substitute
    // would show here.
    const QFontInfo info(Fonts::face(role, 13));
    QCOMPARE(info.family(), family);
    QCOMPARE(info.styleName(), style);
    // Design points are device-independent pixels.
    QCOMPARE(info.pixelSize(), 13);
}

void TestFonts::defaultFontIsTheTextFace()
{
    // Earlier tests have already called registerAll(), so the default font is first set to
    // something else; only the call below can then make it Archivo.
    QGuiApplication::setFont(QFont(QStringLiteral("Sans Serif")));
    Fonts::registerAll(QString(), QStringLiteral(VF_SOURCE_DIR "/Resources"));
    QCOMPARE(QFontInfo(QGuiApplication::font()).family(), QStringLiteral("Archivo"));
    QCOMPARE(QFontInfo(QGuiApplication::font()).styleName(), QStringLiteral("SemiBold"));
}

VF_TEST_MAIN(TestFonts)
#include "TestFonts.moc"
