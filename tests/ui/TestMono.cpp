/*
 * Checks a monospaced label class from the text it shows through its font and size to the pixels
 * it paints. The static helpers shown(), font() and measure() are tested directly, and widgets are
 * then compared with widths worked out here from the same font without its letter spacing. Each
 * _data slot fills the table of rows for the slot it is named after, which then runs once per row.
 * The fonts are registered in initTestCase(), which Qt Test calls first, because the face and
 * width checks depend on them.
 */
#include "FontsForTests.h"

#include "ui/Mono.h"
#include "ui/Theme.h"

#include "TestMain.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QTest>

class TestMono : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void upperCase_data();
    void upperCase();
    void upperCaseIgnoresTheLocale();
    void face_data();
    void face();
    void letterSpacingWidensByItsAmountPerLetter_data();
    void letterSpacingWidensByItsAmountPerLetter();
    void naturalSize_data();
    void naturalSize();
    void defaultColour();
    void drawsInItsColour();
    void cutWhenNarrow();
};

void TestMono::initTestCase()
{
    // Qt quietly substitutes another family for one it can't find, so without this call the tests
    // would measure whatever font the machine offers.
    registerFontsForTests();
}

void TestMono::upperCase_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a word") << QStringLiteral("Done") << QStringLiteral("DONE");
    QTest::newRow("number label") << QStringLiteral("No. 07") << QStringLiteral("NO. 07");
    QTest::newRow("umlaut") << QStringLiteral("\u00e4") << QStringLiteral("\u00c4");
    // The shown text can be longer than the given one: 6 characters become 7 here. Widths
    // therefore have to be counted on shown(s), as naturalSize() does.
    QTest::newRow("sharp s becomes two letters") << QStringLiteral("stra\u00dfe") << QStringLiteral("STRASSE");
    QTest::newRow("version text") << QStringLiteral("v1.2.0-beta") << QStringLiteral("V1.2.0-BETA");
    QTest::newRow("empty") << QString() << QString();
}

void TestMono::upperCase()
{
    QFETCH(QString, s);
    QFETCH(QString, shown);
    QCOMPARE(Mono::shown(s), shown);
    const Mono mono(s);
    QCOMPARE(mono.text(), s); // kept as given; only the drawing is upper case
}

void TestMono::upperCaseIgnoresTheLocale()
{
    const QLocale before;
    // Under Turkish rules "links" would get a dotted capital. The default locale is shared by the
    // whole process, so it is put back before the comparison: a failing QCOMPARE returns at once
    // and would leave Turkish set for the later tests.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    const QString shown = Mono::shown(QStringLiteral("links"));
    QLocale::setDefault(before);
    // Not the dotted capital İ of Turkish.
    QCOMPARE(shown, QStringLiteral("LINKS"));
}

void TestMono::face_data()
{
    QTest::addColumn<double>("size");
    QTest::newRow("card labels") << 10.5;
    QTest::newRow("project card labels") << 9.5;
}

void TestMono::face()
{
    QFETCH(double, size);
    const QFont font = Mono::font(size);
    // QFontInfo reports the font that was matched, while QFont would just repeat the family that
    // was asked for.
    QCOMPARE(QFontInfo(font).family(), QStringLiteral("IBM Plex Mono"));
    QCOMPARE(QFontInfo(font).styleName(), QStringLiteral("Medium"));
    // The spacing is a fixed amount and not a percentage: 10.5 * 0.09 = 0.945 for the larger size,
    // 9.5 * 0.09 = 0.855 for the smaller.
    QCOMPARE(font.letterSpacingType(), QFont::AbsoluteSpacing);
    // Qt keeps the spacing in 64ths of a pixel.
    QVERIFY(std::abs(font.letterSpacing() - size * 0.09) <= 1.0 / 64);
    // A monospaced face really resolved: narrow and wide letters take the same room.
    const QFontMetricsF metrics(font);
    QCOMPARE(metrics.horizontalAdvance(QStringLiteral("IIII")), metrics.horizontalAdvance(QStringLiteral("WWWW")));
}

void TestMono::letterSpacingWidensByItsAmountPerLetter_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<double>("size");
    QTest::newRow("4 letters at 10.5") << QStringLiteral("ABCD") << 10.5;
    // The space counts too: 3 + 1 + 9 = 13.
    QTest::newRow("13 letters at 10.5") << QStringLiteral("Not installed") << 10.5;
    QTest::newRow("3 letters at 9.5") << QStringLiteral("Rec") << 9.5;
}

void TestMono::letterSpacingWidensByItsAmountPerLetter()
{
    QFETCH(QString, s);
    QFETCH(double, size);
    QFont plain = Mono::font(size);
    plain.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    // Measured on the upper-case text, since that is what measure() is compared with.
    const double unspaced = QFontMetricsF(plain).horizontalAdvance(Mono::shown(s));
    const double spaced = Mono::measure(s, size).width();
    // The last letter gets its spacing as well, so "ABCD" at 10.5 grows by 4 * 0.945 = 3.78. The
    // tolerance allows each letter one 64th of rounding, 0.0625 for these four. Counting s instead
    // of the shown text works because no row holds a letter that turns into two.
    QVERIFY2(std::abs(spaced - unspaced - s.size() * size * 0.09) <= s.size() / 64.0,
             qPrintable(QStringLiteral("%1 vs %2").arg(spaced).arg(unspaced)));
}

void TestMono::naturalSize_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<double>("size");
    QTest::newRow("No. 03") << QStringLiteral("No. 03") << 10.5;
    QTest::newRow("Drive not connected") << QStringLiteral("Drive not connected") << 9.5;
}

void TestMono::naturalSize()
{
    QFETCH(QString, s);
    QFETCH(double, size);
    const Mono mono(s, size);
    const QFont spaced = Mono::font(size);
    QFont plain = spaced;
    plain.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    const QFontMetricsF metrics(spaced);
    // Every character of a monospaced face has one advance, and each gets the spacing.
    const double advance = QFontMetricsF(plain).horizontalAdvance(QLatin1Char('M')) + spaced.letterSpacing();
    // Rounded up once for the whole text, so the last fraction of a pixel still fits. Rounding
    // every letter instead could make the 19 characters of "Drive not connected" almost 19 pixels
    // too wide.
    QCOMPARE(mono.sizeHint().width(), int(std::ceil(advance * Mono::shown(s).size())));
    QCOMPARE(mono.sizeHint().height(), int(std::ceil(metrics.height())));
    // Keeps the label to one compact line: below 21 pixels at size 10.5 and below 19 at 9.5.
    QVERIFY(mono.sizeHint().height() < int(size * 2));
}

void TestMono::defaultColour()
{
    QCOMPARE(Mono(QStringLiteral("x")).color(), Theme::text3());
    QCOMPARE(Mono(QStringLiteral("x"), 10.5, Theme::red()).color(), Theme::red());
}

void TestMono::drawsInItsColour()
{
    Mono mono(QStringLiteral("MMMM"), 10.5, Theme::red());
    // No layout sizes this widget, and the image below takes its size from it.
    mono.resize(mono.sizeHint());
    // On black, a partly covered pixel is the colour scaled down: its hue stays.
    QImage image(mono.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    // DrawChildren alone leaves out the window background, which would otherwise cover the black
    // that the colour check relies on.
    mono.render(&image, {}, {}, QWidget::DrawChildren);
    const QColor red = Theme::red();
    int inked = 0;
    int other = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Skips the background and faint edges. Their ratios would be distorted by rounding to
            // whole colour values, and pure black would divide by zero.
            if (pixel.red() < 120)
                continue;
            // Ratios to red don't change with coverage: (240, 120, 60) and its three-quarter shade
            // (180, 90, 45) both give 0.5 and 0.25.
            const double g = double(pixel.green()) / pixel.red();
            const double b = double(pixel.blue()) / pixel.red();
            const bool near = std::abs(g - double(red.green()) / red.red()) < 0.05
                && std::abs(b - double(red.blue()) / red.red()) < 0.05;
            ++(near ? inked : other);
        }
    }
    // The lower bound keeps an empty image from passing, and a single bright pixel of another hue
    // is enough to fail.
    QVERIFY2(inked > 10 && other == 0, qPrintable(QStringLiteral("%1 red, %2 other").arg(inked).arg(other)));
}

void TestMono::cutWhenNarrow()
{
    Mono mono(QStringLiteral("Drive not connected"));
    // A layout may squeeze the label to under a quarter of its text's width, but the height stays
    // that of a full line.
    QVERIFY(mono.minimumSizeHint().width() < mono.sizeHint().width() / 4);
    QCOMPARE(mono.minimumSizeHint().height(), mono.sizeHint().height());
}

VF_TEST_MAIN(TestMono)
#include "TestMono.moc"
