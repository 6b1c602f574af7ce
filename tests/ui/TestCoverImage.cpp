/*
 * Tests CoverImage in two layers: the static decode() on raw bytes, then an object that decodes in
 * the background through want(), pending(), ready and drop(). The pictures are three colour bands
 * encoded in memory, so a wrong crop shows up as a wrong colour. The background tests call want()
 * and drop() back to back, then let the event loop run until the cover settles. They check both
 * the picture held and, in most cases, how many ready signals came.
 */
#include "ui/CoverImage.h"

#include "PostedEvents.h"

#include "TestMain.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

namespace {

// Three bands across the longer side: red, green in the middle third, blue.
QImage bands(const QSize& size, Qt::Orientation across)
{
    QImage image(size, QImage::Format_RGB32);
    const int length = across == Qt::Horizontal ? size.width() : size.height();
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int at = across == Qt::Horizontal ? x : y;
            // Integer division sets the bands: for a length of 2000, red is 0 to 665, green 666 to
            // 1332 and blue the rest.
            image.setPixelColor(x, y, at < length / 3 ? Qt::red : at < 2 * length / 3 ? Qt::green : Qt::blue);
        }
    }
    return image;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Quality 100 keeps the JPEG's bands close to their pure colours; PNG loses nothing anyway.
    image.save(&buffer, format, 100);
    return bytes;
}

bool near(const QColor& a, const QColor& b)
{
    // The margin takes in JPEG loss and scaling, yet cannot mix up two bands: pure red and pure
    // green differ by 255 in two channels.
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40
        && std::abs(a.blue() - b.blue()) < 40;
}

} // namespace

class TestCoverImage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodeCoversAndCrops_data();
    void decodeCoversAndCrops();
    void notAnImage();
    void wantDecodesOnceAndSignals();
    void sizeChangeWhileDecodingEndsAtTheNewSize();
    void dropLetsGo();
    void wantedAgainAfterADrop();
};

void TestCoverImage::decodeCoversAndCrops_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("pixels");

    // Covering 16:9 from 20:3 (or 3:20) keeps the middle quarter or so: inside the green band.
    const QImage wide = bands(QSize(2000, 300), Qt::Horizontal);
    const QImage tall = bands(QSize(300, 2000), Qt::Vertical);
    // A 2000x300 picture covering 16:9 keeps 300 * 16 / 9 = 533 columns, about 733 to 1266, well
    // inside the green ones.
    QTest::newRow("wide PNG: sides cut") << encoded(wide, "PNG") << QSize(160, 90);
    QTest::newRow("wide JPEG: sides cut") << encoded(wide, "JPEG") << QSize(320, 180);
    QTest::newRow("tall PNG: top and bottom cut") << encoded(tall, "PNG") << QSize(160, 90);
    QTest::newRow("tall JPEG at 2x") << encoded(tall, "JPEG") << QSize(640, 360);
    // Green is columns 26 to 52 of 80, and the crop keeps about 21 of them, 29 to 50. The spare
    // columns on each side keep red and blue from bleeding in when the picture is enlarged 15
    // times.
    QTest::newRow("small picture scaled up") << encoded(bands(QSize(80, 12), Qt::Horizontal), "PNG")
                                             << QSize(320, 180);
}

void TestCoverImage::decodeCoversAndCrops()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, pixels);
    const QImage image = CoverImage::decode(bytes, pixels);
    QCOMPARE(image.size(), pixels);
    // Only the middle band is left, edge to edge.
    for (const QPoint& at : {QPoint(1, 1), QPoint(pixels.width() - 2, pixels.height() - 2),
                             QPoint(pixels.width() / 2, pixels.height() / 2)})
        QVERIFY2(near(image.pixelColor(at), Qt::green), qPrintable(image.pixelColor(at).name()));
}

void TestCoverImage::notAnImage()
{
    QVERIFY(CoverImage::decode(QByteArrayLiteral("not a picture"), QSize(160, 90)).isNull());
    QVERIFY(CoverImage::decode(QByteArray(), QSize(160, 90)).isNull());
}

void TestCoverImage::wantDecodesOnceAndSignals()
{
    CoverImage cover(encoded(bands(QSize(320, 180), Qt::Horizontal), "PNG"));
    QSignalSpy ready(&cover, &CoverImage::ready);
    cover.want(QSize(160, 90));
    QVERIFY(cover.pending());
    QVERIFY(ready.wait());
    QCOMPARE(cover.image().size(), QSize(160, 90));
    // The same size again is already held.
    cover.want(QSize(160, 90));
    QVERIFY(!cover.pending());
    // Had it decoded again, that decode would be over and its signal delivered by now.
    CoverImage::decoders()->waitForDone();
    QVERIFY(deliverPosted());
    QCOMPARE(ready.size(), 1);
}

void TestCoverImage::sizeChangeWhileDecodingEndsAtTheNewSize()
{
    CoverImage cover(encoded(bands(QSize(1920, 1080), Qt::Horizontal), "PNG"));
    QSignalSpy ready(&cover, &CoverImage::ready);
    cover.want(QSize(160, 90));
    cover.want(QSize(320, 180));
    // The second want() came with no turn of the event loop after the first, so the size asked
    // last must win. One ready signal in all means the outdated size is not announced.
    QTRY_COMPARE(cover.image().size(), QSize(320, 180));
    QVERIFY(!cover.pending());
    QCOMPARE(ready.size(), 1);
}

void TestCoverImage::dropLetsGo()
{
    CoverImage cover(encoded(bands(QSize(320, 180), Qt::Horizontal), "PNG"));
    QSignalSpy ready(&cover, &CoverImage::ready);
    cover.want(QSize(160, 90));
    cover.drop(); // hidden before the decode ended
    // Waiting for pending() to clear lets a decode already started finish, so its result has had
    // the chance to arrive and be thrown away.
    QTRY_VERIFY(!cover.pending());
    QVERIFY(cover.image().isNull());
    QCOMPARE(ready.size(), 0);

    // Braces, because parentheses here would declare a function. With no bytes there is nothing to
    // decode, and want() must not leave the cover pending.
    CoverImage none{QByteArray()};
    none.want(QSize(160, 90));
    QVERIFY(!none.pending());
}

void TestCoverImage::wantedAgainAfterADrop()
{
    // Hidden and shown again before the first decode ended: the picture still comes.
    CoverImage cover(encoded(bands(QSize(1920, 1080), Qt::Horizontal), "PNG"));
    cover.want(QSize(160, 90));
    cover.drop();
    // The size is the same as before the drop, so this call must not be passed over as already
    // asked for.
    cover.want(QSize(160, 90));
    QTRY_COMPARE(cover.image().size(), QSize(160, 90));
    QVERIFY(!cover.pending());
}

VF_TEST_MAIN(TestCoverImage)
#include "TestCoverImage.moc"
