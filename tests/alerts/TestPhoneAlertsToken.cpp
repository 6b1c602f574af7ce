// The phone-alerts token file: what reads as on or off, and how enable()
// creates and keeps a token.

#include "alerts/PhoneAlerts.h"

#include "TestFiles.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

using TestFiles::put;
using TestFiles::contents;

// 26 letters and 10 digits, 36 characters in all. Tokens made by enable() are held to this set;
// tokens read from a file are not, as the upper-case row in reading_data() shows.
const QString alphabet = u"abcdefghijklmnopqrstuvwxyz0123456789"_s;
// 26 letters and the digits 0 to 5 make exactly 32 characters. The upper-case twin has the same
// length but letters outside the alphabet, so a test can tell a kept token from one that enable()
// made.
const QString lower32 = u"abcdefghijklmnopqrstuvwxyz012345"_s;
const QString upper32 = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"_s;

// The file as written by this program: compact JSON.
QByteArray stored(const QString& token)
{
    // Nothing is escaped, so the token must hold no quote or backslash. enableCreatesAndStores()
    // compares the file with this byte for byte, so a space more or a different member order would
    // fail there.
    return "{\"token\":\"" + token.toUtf8() + "\"}";
}

// lstat() describes the directory entry itself. With stat() a symlink would report its target, and
// the symlink test below could not tell a link from a regular file.
struct stat statOf(const QString& path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

bool fromAlphabet(const QString& token)
{
    // size() counts UTF-16 units, which equals the number of characters here because the whole
    // alphabet is ASCII.
    if (token.size() != 32)
        return false;
    for (const QChar c : token)
        if (!alphabet.contains(c))
            return false;
    return true;
}

} // namespace

class TestPhoneAlertsToken : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Qt Test calls init() before each test function and each data row, so no row sees the
        // files of the one before. Assigning the new folder destroys the previous QTemporaryDir,
        // which removes its contents.
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }

    void fileIsInTheFamilysPlace()
    {
        // The argument is the base folder, and the rest of the path is added to it. The other
        // tests pass a temporary folder as the base.
        QCOMPARE(PhoneAlerts::file(u"/x/Application Support"_s), u"/x/Application Support/Varn Fenn/notify.json"_s);
    }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<std::optional<QString>>("expected");
        const auto on = [](const QString& t) { return std::optional<QString>(t); };
        // An empty optional: the file gives no token, so alerts read as off.
        const std::optional<QString> off;

        QTest::newRow("32 lower-case") << stored(lower32) << on(lower32);
        QTest::newRow("32 upper-case: accepted as they are")
            << stored(upper32) << on(upper32);
        QTest::newRow("other members are ignored")
            << ("{\"v\": 2, \"token\": \"" + lower32.toUtf8() + "\", \"x\": null}") << on(lower32);
        QTest::newRow("spaces and line breaks")
            << ("{\n  \"token\" : \"" + lower32.toUtf8() + "\"\n}\n") << on(lower32);
        // Characters as a reader counts them: 32 letters with accents made of
        // two code points each.
        const QString accented = QString(u"e\u0301"_s).repeated(32);
        // The repeated pair gives 64 QChars, so a check for size() == 32 would refuse this token.
        // It has to be counted in characters as a reader sees them.
        QTest::newRow("32 characters of two code points each")
            << stored(accented) << on(accented);
        QTest::newRow("three characters") << stored(u"abc"_s) << off;
        // This row and the next stand on either side of the accepted length of 32.
        QTest::newRow("31 characters") << stored(lower32.left(31)) << off;
        QTest::newRow("33 characters") << stored(lower32 + u"6"_s) << off;
        // 32 digits, so the length would fit; what rules it out is that the value is a number and
        // not a string.
        QTest::newRow("a number") << QByteArray("{\"token\":12345678901234567890123456789012}") << off;
        QTest::newRow("null") << QByteArray("{\"token\":null}") << off;
        QTest::newRow("no token member") << ("{\"tokens\":\"" + lower32.toUtf8() + "\"}") << off;
        QTest::newRow("an array") << ("[\"" + lower32.toUtf8() + "\"]") << off;
        QTest::newRow("a bare string") << ("\"" + lower32.toUtf8() + "\"") << off;
        QTest::newRow("not JSON") << QByteArray("token=" + lower32.toUtf8()) << off;
        QTest::newRow("cut short") << ("{\"token\":\"" + lower32.toUtf8()) << off;
        QTest::newRow("empty") << QByteArray() << off;
        // Whoever can write the folder could make the file as large as the disk.
        QTest::newRow("larger than any token file")
            << (stored(lower32) + QByteArray(64 * 1024, ' ')) << off;
    }

    void reading()
    {
        QFETCH(QByteArray, stored);
        QFETCH(std::optional<QString>, expected);
        QVERIFY(put(file(), stored));
        QCOMPARE(PhoneAlerts::token(dir->path()), expected);
    }

    void whatIsNoFileReadsAsOff_data()
    {
        QTest::addColumn<QString>("inPlace");
        QTest::newRow("nothing") << QString();
        QTest::newRow("a folder") << u"folder"_s;
        QTest::newRow("a pipe, without waiting on it") << u"pipe"_s;
    }

    void whatIsNoFileReadsAsOff()
    {
        QFETCH(QString, inPlace);
        // The parent folder is made for each row, so in the "nothing" row the file alone is
        // missing.
        QVERIFY(QDir().mkpath(QFileInfo(file()).absolutePath()));
        if (inPlace == u"folder")
            QVERIFY(QDir().mkpath(file()));
        if (inPlace == u"pipe")
            QVERIFY(::mkfifo(QFile::encodeName(file()).constData(), 0600) == 0);
        QCOMPARE(PhoneAlerts::token(dir->path()), std::nullopt); // a pipe would hang the open otherwise
    }

    void everyReadSeesTheFileAsItIsNow()
    {
        // Two different tokens and then a removal: a value remembered from an earlier read would
        // fail the second or third comparison.
        QVERIFY(put(file(), stored(lower32)));
        QCOMPARE(PhoneAlerts::token(dir->path()), lower32);
        QVERIFY(put(file(), stored(upper32)));
        QCOMPARE(PhoneAlerts::token(dir->path()), upper32);
        QVERIFY(QFile::remove(file()));
        QCOMPARE(PhoneAlerts::token(dir->path()), std::nullopt);
    }

    void enableCreatesAndStores_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("before");
        // An empty optional means that nothing is written beforehand, so even the folder is
        // missing. That is a different case from a file with unusable contents.
        QTest::newRow("no folder yet") << std::optional<QByteArray>();
        QTest::newRow("three-character token") << std::optional<QByteArray>(stored(u"abc"_s));
        QTest::newRow("not JSON") << std::optional<QByteArray>("garbage");
    }

    void enableCreatesAndStores()
    {
        QFETCH(std::optional<QByteArray>, before);
        if (before)
            QVERIFY(put(file(), *before));

        const QString token = PhoneAlerts::enable(dir->path());

        QVERIFY2(fromAlphabet(token), qPrintable(u"not 32 characters of the alphabet"_s));
        QCOMPARE(contents(file()), QByteArray(stored(token)));
        // The mask drops the file type and keeps the permission bits along with set-user-ID,
        // set-group-ID and sticky, so none of those may be set either.
        QCOMPARE(statOf(file()).st_mode & 07777, mode_t(0600));
        QCOMPARE(PhoneAlerts::token(dir->path()), token);
        // Hidden entries are listed too, so a temporary file left beside the token would show up,
        // even with a name that starts with a dot.
        QCOMPARE(QDir(QFileInfo(file()).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"notify.json"_s});
    }

    void enableTwiceWritesOnce()
    {
        const QString first = PhoneAlerts::enable(dir->path());
        const struct stat written = statOf(file());
        QCOMPARE(PhoneAlerts::enable(dir->path()), first);
        const struct stat after = statOf(file());
        // Every write renames a new file into place, so the same inode and
        // change time mean nothing was written.
        QCOMPARE(after.st_ino, written.st_ino);
        // An inode number can be used again once its old file is gone, so the change time is
        // compared as well, down to the nanosecond.
        QCOMPARE(after.st_ctim.tv_sec, written.st_ctim.tv_sec);
        QCOMPARE(after.st_ctim.tv_nsec, written.st_ctim.tv_nsec);
    }

    void enableKeepsAForeignValidToken()
    {
        // The extra member shows whether the file was left alone: rewriting it in the form of
        // stored() would keep the token but lose "from".
        const QByteArray stored = "{\"token\":\"" + upper32.toUtf8() + "\",\"from\":\"another app\"}";
        QVERIFY(put(file(), stored));
        QCOMPARE(PhoneAlerts::enable(dir->path()), upper32);
        QCOMPARE(contents(file()), stored);
    }

    void enableReplacesASymlinkWithoutWritingThroughIt()
    {
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.filePath(u"victim.json"_s);
        // The three-character token matters: it reads as off, so enable() has to write. With a
        // valid token behind the link it could keep that one, and the test would prove nothing
        // about writing.
        QVERIFY(put(victim, stored(u"abc"_s)));
        QVERIFY(QDir().mkpath(QFileInfo(file()).absolutePath()));
        QVERIFY(QFile::link(victim, file()));

        const QString token = PhoneAlerts::enable(dir->path());

        QVERIFY(S_ISREG(statOf(file()).st_mode));
        QCOMPARE(PhoneAlerts::token(dir->path()), token);
        QCOMPARE(contents(victim), stored(u"abc"_s));
    }

    void enableThatCannotStoreStillGivesATokenAndAFreshOneNextTime()
    {
        // A file where the folder "Varn Fenn" should be.
        QVERIFY(put(dir->filePath(u"Varn Fenn"_s), "in the way"));
        // The folder cannot be created, so nothing gets stored, yet the caller still receives a
        // well-formed token.
        const QString first = PhoneAlerts::enable(dir->path());
        QVERIFY(fromAlphabet(first));
        QCOMPARE(PhoneAlerts::token(dir->path()), std::nullopt);
        const QString second = PhoneAlerts::enable(dir->path());
        QVERIFY(fromAlphabet(second));
        // With 36 to the power of 32 possible tokens, two equal ones would mean that the first was
        // remembered, not drawn again by chance.
        QVERIFY(second != first);
    }

    void tokensUseTheWholeAlphabet()
    {
        // 100 tokens are 3,200 draws: every one of the 36 characters shows up
        // unless some are never drawn (the chance of a miss is below 1e-36).
        QSet<QChar> seen;
        QSet<QString> tokens;
        for (int i = 0; i < 100; ++i) {
            // Without this, enable() would find the valid token of the round before and return it
            // 100 times. In the first round there is nothing to remove, so the result is ignored.
            QFile::remove(file());
            const QString token = PhoneAlerts::enable(dir->path());
            QVERIFY(fromAlphabet(token));
            tokens.insert(token);
            for (const QChar c : token)
                seen.insert(c);
        }
        // A set drops duplicates, so a size of 100 means that no two tokens were equal.
        QCOMPARE(tokens.size(), 100);
        // fromAlphabet() has already ruled out other characters, so equal counts mean equal sets.
        QCOMPARE(seen.size(), qsizetype(alphabet.size()));
    }

private:
    // Dereferences dir, so it may be called only once init() has run.
    QString file() const { return PhoneAlerts::file(dir->path()); }

    std::unique_ptr<QTemporaryDir> dir;
};

VF_TEST_GUILESS_MAIN(TestPhoneAlertsToken)
#include "TestPhoneAlertsToken.moc"
