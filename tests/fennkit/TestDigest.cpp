/*
 * Checks the SHA-256 digests of files on disk, through both the path-based call that returns hex
 * text and the descriptor-based one that returns raw bytes. Each success test writes known bytes
 * into a shared temporary folder, closes the file, has it digested and compares the result with
 * Qt's hash of the same bytes or with a fixed value. Sizes sit around 4 MiB block edges, where a
 * chunked reader could lose or repeat data. The failure test expects a system error with the exact
 * errno.
 */
#include "fennkit/Fd.h"
#include "fennkit/FileDigest.h"
#include "fennkit/Updates.h"

#include "TestMain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <system_error>

class TestDigest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest pairs a table with its test by the _data suffix, so rename both together or QFETCH
    // finds no columns.
    void matchesIndependentDigest_data();
    void matchesIndependentDigest();
    void emptyFileIsDigestOfNoBytes();
    void statedSizeStillReadsWholeFile_data();
    void statedSizeStillReadsWholeFile();
    void unreadableFileThrows_data();
    void unreadableFileThrows();

private:
    // One folder serves every test and row, and files stay until the object is destroyed, so names
    // must not clash between tests.
    QTemporaryDir dir_;
};

namespace {

// Typed qsizetype so that sums such as 4 * MiB + 1 match the column type; a plain int streamed
// into a row would not.
constexpr qsizetype MiB = 1024 * 1024;

// Gives the same bytes for a given size on every run. The content varies along the file, so a
// block skipped, repeated or read out of order changes the digest.
QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Must not be zero: the shifts and XORs below would then yield zero forever.
    quint32 state = 2463534242u;
    for (qsizetype i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = static_cast<char>(state);
    }
    return bytes;
}

} // namespace

void TestDigest::matchesIndependentDigest_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::newRow("one byte") << qsizetype(1);
    QTest::newRow("one block less one") << 4 * MiB - 1;
    QTest::newRow("exactly one 4 MiB block") << 4 * MiB;
    QTest::newRow("one block and one byte") << 4 * MiB + 1;
    // Two full 4 MiB blocks, then 1 MiB + 7 bytes, so a full block is followed by another before
    // the short one.
    QTest::newRow("two blocks and a tail") << 9 * MiB + 7;
}

void TestDigest::matchesIndependentDigest()
{
    QFETCH(qsizetype, size);
    const QByteArray bytes = pattern(size);
    const QString path = dir_.filePath(QStringLiteral("data-%1").arg(size));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), size);
    // Closing flushes QFile's buffer; without it the digest could miss the last bytes.
    file.close();

    const std::string digest = Updates::sha256(path.toStdString());
    // Qt's own SHA-256 is an independent implementation of the same function.
    QCOMPARE(QByteArray::fromStdString(digest), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(QString::fromStdString(digest)).hasMatch());
}

void TestDigest::emptyFileIsDigestOfNoBytes()
{
    const QString path = dir_.filePath(QStringLiteral("empty"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // FIPS 180-2's digest of the empty message.
    QCOMPARE(QString::fromStdString(Updates::sha256(path.toStdString())),
             QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}

// The size a walk stat'ed may be out of date by the time the file is read:
// the digest is still of every byte the file holds then.
void TestDigest::statedSizeStillReadsWholeFile_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<qint64>("stated");
    QTest::newRow("small, as stated") << qsizetype(6) << qint64(6);
    QTest::newRow("empty, as stated") << qsizetype(0) << qint64(0);
    // A reader that trusted the stated 6 would leave out the seventh byte.
    QTest::newRow("grew by a byte") << qsizetype(7) << qint64(6);
    QTest::newRow("grew past the buffer") << 5 * MiB << qint64(6);
    // End of file comes after 3 bytes although 6 were stated; the digest must cover just those 3.
    QTest::newRow("shrank") << qsizetype(3) << qint64(6);
    QTest::newRow("one 4 MiB block, as stated") << 4 * MiB << qint64(4 * MiB);
    QTest::newRow("one block and a tail, as stated") << 4 * MiB + 1 << qint64(4 * MiB + 1);
    QTest::newRow("grew by a byte past one block") << 4 * MiB + 1 << qint64(4 * MiB);
}

void TestDigest::statedSizeStillReadsWholeFile()
{
    QFETCH(qsizetype, size);
    QFETCH(qint64, stated);
    const QByteArray bytes = pattern(size);
    // Both numbers are in the name because two rows share the size 4 MiB + 1 and differ only in
    // what is stated.
    const QString path = dir_.filePath(QStringLiteral("stated-%1-%2").arg(size).arg(stated));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), size);
    file.close();

    const Fd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    QVERIFY(fd.valid());
    FileDigest digest;
    const FileDigest::Bytes sha = digest.ofDescriptor(fd.get(), path.toStdString(), stated);
    // The descriptor call returns raw bytes, so Qt's hash is compared without toHex.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(sha.data()), qsizetype(sha.size())),
             QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
}

void TestDigest::unreadableFileThrows_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    QTest::newRow("missing file") << QStringLiteral("missing") << ENOENT;
    QTest::newRow("a folder (open works, read fails)") << QStringLiteral("folder") << EISDIR;
    QTest::newRow("below a regular file") << QStringLiteral("plain/inside") << ENOTDIR;
}

void TestDigest::unreadableFileThrows()
{
    QFETCH(QString, name);
    QFETCH(int, error);
    // Runs for every row, as mkpath also succeeds on an existing folder. Nothing may create
    // "missing", or its row would no longer give ENOENT.
    QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("folder")));
    QFile plain(dir_.filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();

    try {
        Updates::sha256(dir_.filePath(name).toStdString());
        // Reached only if the call returned; QFAIL records the failure and leaves the function.
        QFAIL("no exception");
    } catch (const std::system_error& failure) {
        QCOMPARE(failure.code().value(), error);
        // The message carries the OS error's own description for the caller's log.
        QVERIFY2(std::strstr(failure.what(), std::strerror(error)) != nullptr, failure.what());
    }
}

VF_TEST_GUILESS_MAIN(TestDigest)
#include "TestDigest.moc"
