// The pairing QR code: read back by a decoder that is not ours (zbarimg),
// sharp 8-pixel modules, and error correction level M.

#include "alerts/PhoneAlerts.h"

#include "TestMain.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int scale = 8;

Site site(const QString& base)
{
    return {.baseURL = QUrl(base), .host = QUrl(base).host(), .keys = {}, .extraCA = {}};
}

// The code with a white quiet zone of four modules, as a scanner expects and
// as the sheet draws it with its white margin.
QImage withQuietZone(const QImage& code)
{
    const int margin = 4 * scale;
    QImage out(code.width() + 2 * margin, code.height() + 2 * margin, QImage::Format_Grayscale8);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage(margin, margin, code);
    return out;
}

bool dark(const QImage& code, int row, int column)
{
    return qGray(code.pixel(column * scale + scale / 2, row * scale + scale / 2)) < 128;
}

} // namespace

class TestQrCode : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesBackToTheAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("local site") << PhoneAlerts::pairingAddress(site(u"https://localhost:47443"_s),
                                                                  u"k3v9q0x7m2p8r4t6w1y5z0a9b8c7d6e5"_s)
                                           .toString();
        QTest::newRow("a longer site address")
            << PhoneAlerts::pairingAddress(site(u"https://alerts.maker.example.com/"_s),
                                           u"00000000000000000000000000000000"_s)
                   .toString();
    }

    void decodesBackToTheAddress()
    {
        QFETCH(QString, text);
        const QString zbarimg = QStandardPaths::findExecutable(u"zbarimg"_s);
        if (zbarimg.isEmpty())
            QFAIL("zbarimg (Debian zbar-tools) is needed to read the code back; scripts/install-deps installs it");
        const auto code = PhoneAlerts::qr(text);
        QVERIFY(code);
        QTemporaryDir dir;
        const QString png = dir.filePath(u"code.png"_s);
        QVERIFY(withQuietZone(*code).save(png, "PNG"));

        QProcess decoder;
        decoder.start(zbarimg, {u"--quiet"_s, u"--raw"_s, png});
        QVERIFY(decoder.waitForFinished(30000));
        QCOMPARE(decoder.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(decoder.readAllStandardOutput()).trimmed(), text);
    }

    void modulesAreSharpSquaresOfEightPixels()
    {
        const auto code = PhoneAlerts::qr(u"https://localhost:47443/alerts?d=k3v9q0x7m2p8r4t6w1y5z0a9b8c7d6e5"_s);
        QVERIFY(code);
        QCOMPARE(code->width(), code->height());
        QCOMPARE(code->width() % scale, 0);
        const int modules = code->width() / scale;
        QCOMPARE((modules - 17) % 4, 0); // 21, 25, … modules: versions 1 to 40
        for (int y = 0; y < code->height(); ++y)
            for (int x = 0; x < code->width(); ++x) {
                const QRgb pixel = code->pixel(x, y);
                // No grey from smoothing, and each pixel like its module's corner.
                QVERIFY(pixel == qRgb(0, 0, 0) || pixel == qRgb(255, 255, 255));
                QCOMPARE(pixel, code->pixel(x - x % scale, y - y % scale));
            }
    }

    void errorCorrectionIsLevelM_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("short") << u"hello"_s;
        QTest::newRow("pairing address") << u"https://localhost:47443/alerts?d=abcdefghijklmnopqrstuvwxyz012345"_s;
    }

    void errorCorrectionIsLevelM()
    {
        // The format information (ISO/IEC 18004) starts with the level's two
        // bits, masked with 10: level M (00) reads dark, light. Both copies:
        // row 8 from the left edge, and column 8 up from the bottom edge.
        QFETCH(QString, text);
        const auto code = PhoneAlerts::qr(text);
        QVERIFY(code);
        const int n = code->width() / scale;
        QVERIFY(dark(*code, 8, 0));
        QVERIFY(!dark(*code, 8, 1));
        QVERIFY(dark(*code, n - 1, 8));
        QVERIFY(!dark(*code, n - 2, 8));
    }

    void nothingWhenTheTextDoesNotFit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("beyond the largest code at level M") << QString(2400, u'a');
    }

    void nothingWhenTheTextDoesNotFit()
    {
        QFETCH(QString, text);
        QCOMPARE(PhoneAlerts::qr(text), std::nullopt);
    }
};

VF_TEST_GUILESS_MAIN(TestQrCode)
#include "TestQrCode.moc"
