/*
 * Checks a capsule-shaped button from its size in a layout to its single pixels, its clickable
 * area and its outline path. Expected widths come from titleAdvance(), which builds the title font
 * on its own, so a wrong font in the button can't cancel out. Pixels come from rendered(), which
 * paints onto a transparent image where alpha 0 means that nothing was drawn. Most tests run once
 * for a filled and once for an outlined button, and an empty optional colour stands for outlined.
 * The fonts must be registered before anything is measured, which initTestCase() does.
 */
#include "FontsForTests.h"

#include "ui/Pill.h"
#include "ui/Theme.h"

#include "TestMain.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

// Lets the optional colour be used as a column of test data, which Qt stores by its registered
// type.
Q_DECLARE_METATYPE(std::optional<QColor>)

namespace {

// The title's advance measured on its own, not through Pill.
double titleAdvance(const QString& title)
{
    QFont font(QStringLiteral("Archivo"));
    font.setStyleName(QStringLiteral("SemiBold"));
    // Points for a 13-pixel font at 96 dots per inch: 13 * 72 / 96 = 9.75.
    font.setPointSizeF(13 * 0.75);
    return QFontMetricsF(font).horizontalAdvance(title);
}

QImage rendered(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    // A new QImage holds arbitrary memory, so it has to be cleared before its alpha values mean
    // anything.
    image.fill(Qt::transparent);
    // Without DrawChildren as the only flag, the window background could be painted too and fill
    // the corners outside the capsule.
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

} // namespace

class TestPill : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void size_data();
    void size();
    void titleFaceAndColour_data();
    void titleFaceAndColour();
    void capsuleDrawing_data();
    void capsuleDrawing();
    void wholeCapsuleIsTheHitArea_data();
    void wholeCapsuleIsTheHitArea();
    void capsuleGeometry();
};

void TestPill::initTestCase()
{
    registerFontsForTests();
}

void TestPill::size_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<bool>("full");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("expected"); // -1: title + 36

    QTest::newRow("outlined, natural") << QStringLiteral("Open") << false << false << 300 << -1;
    QTest::newRow("filled, natural") << QStringLiteral("Get") << true << false << 300 << -1;
    QTest::newRow("filled, full") << QStringLiteral("Open") << true << true << 300 << 300;
    QTest::newRow("outlined, full") << QStringLiteral("Get") << false << true << 300 << 300;
    // A full button follows its column down as well as up: the long title doesn't push it past
    // 120.
    QTest::newRow("full, long title, narrow column")
        << QStringLiteral("Update to 10.20.30 for everyone") << true << true << 120 << 120;
    QTest::newRow("long title, natural") << QStringLiteral("Install \u00B7 149 MB") << true << false << 300 << -1;
}

void TestPill::size()
{
    QFETCH(QString, title);
    QFETCH(bool, filled);
    QFETCH(bool, full);
    QFETCH(int, column);
    QFETCH(int, expected);

    QWidget container;
    auto* layout = new QVBoxLayout(&container);
    // With no margins, the column's width is exactly what the button is offered.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* pill = new Pill(title, filled ? std::optional(Theme::lime()) : std::nullopt, Theme::ink(), full);
    // The layout makes the container the button's parent, which then deletes it.
    layout->addWidget(pill);
    container.setFixedWidth(column);
    container.show();
    QVERIFY(QTest::qWaitForWindowExposed(&container));

    // Widgets have whole-pixel widths, so the layout's result is rounded up, while naturalWidth()
    // keeps the fraction. An advance of 31.2 would give 67.2 there and a button 68 wide.
    const int natural = int(std::ceil(titleAdvance(title) + 36));
    QCOMPARE(pill->width(), expected < 0 ? natural : expected);
    QCOMPARE(pill->height(), 34);
    QCOMPARE(Pill::naturalWidth(title), titleAdvance(title) + 36);
}

void TestPill::titleFaceAndColour_data()
{
    QTest::addColumn<std::optional<QColor>>("fill");
    QTest::addColumn<QColor>("title");
    QTest::newRow("filled: ink") << std::optional(Theme::lime()) << Theme::ink();
    QTest::newRow("outlined: primary text") << std::optional<QColor>() << Theme::text1();
}

void TestPill::titleFaceAndColour()
{
    QFETCH(std::optional<QColor>, fill);
    QFETCH(QColor, title);
    // Both rows pass ink as the title colour, but an outlined button is expected to use the
    // primary text colour in its place.
    const Pill pill(QStringLiteral("Open"), fill, Theme::ink(), false);
    QCOMPARE(pill.titleColor(), title);
    QCOMPARE(QFontInfo(pill.font()).family(), QStringLiteral("Archivo"));
    QCOMPARE(QFontInfo(pill.font()).pixelSize(), 13);
}

void TestPill::capsuleDrawing_data()
{
    QTest::addColumn<std::optional<QColor>>("fill");
    QTest::addColumn<bool>("insideIsFilled");
    QTest::newRow("filled") << std::optional(Theme::lime()) << true;
    QTest::newRow("outlined") << std::optional<QColor>() << false;
}

void TestPill::capsuleDrawing()
{
    QFETCH(std::optional<QColor>, fill);
    QFETCH(bool, insideIsFilled);
    Pill pill(QStringLiteral("Go"), fill, Theme::ink(), false);
    // The fixed size makes the sampled points meaningful: at 34 high the ends have a radius of 17,
    // so the top edge is straight from x = 17 to 103 and x = 40 lies well on it.
    pill.resize(120, Pill::capsuleHeight);
    const QImage image = rendered(pill);

    // Outside the rounded ends: nothing.
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(image.pixelColor(119, 33).alpha(), 0);
    // On the straight top edge, past the end's curve.
    const QColor edge = image.pixelColor(40, 0);
    // Inside, above the title.
    const QColor inside = image.pixelColor(40, 4);
    if (insideIsFilled) {
        QCOMPARE(inside.rgb(), fill->rgb());
        // A filled button has no separate border colour: its edge matches its inside.
        QCOMPARE(edge.rgb(), fill->rgb());
    } else {
        QCOMPARE(inside.alpha(), 0);
        // A 1-pixel hairline of white at 10 %, inside the edge.
        QCOMPARE(edge.alpha(), qRound(255 * 0.1));
        // The second row must be empty. A line not aligned to the pixel grid would spread over
        // both rows and be too faint in the first. The expected alpha there is 255 * 0.1 = 25.5,
        // rounded to 26.
        QCOMPARE(image.pixelColor(40, 1).alpha(), 0);
    }
}

void TestPill::wholeCapsuleIsTheHitArea_data()
{
    QTest::addColumn<bool>("filled");
    QTest::addColumn<QPoint>("at");
    QTest::newRow("outlined, left padding") << false << QPoint(6, 17);
    // Nothing is painted at this point, yet a click there has to count.
    QTest::newRow("outlined, transparent inside above the title") << false << QPoint(60, 3);
    QTest::newRow("outlined, right padding") << false << QPoint(113, 17);
    QTest::newRow("filled, centre") << true << QPoint(60, 17);
}

void TestPill::wholeCapsuleIsTheHitArea()
{
    QFETCH(bool, filled);
    QFETCH(QPoint, at);
    Pill pill(QStringLiteral("Go"), filled ? std::optional(Theme::lime()) : std::nullopt, Theme::ink(), false);
    pill.resize(120, Pill::capsuleHeight);
    pill.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pill));
    QSignalSpy clicked(&pill, &QAbstractButton::clicked);
    QTest::mouseClick(&pill, Qt::LeftButton, {}, at);
    // Exactly one, so a click is neither lost nor reported twice.
    QCOMPARE(clicked.size(), 1);
}

void TestPill::capsuleGeometry()
{
    // Semicircular ends: the radius is half the height.
    const QPainterPath capsule = Pill::capsule(QRectF(0, 0, 100, 34));
    QVERIFY(capsule.contains(QPointF(17, 17)));
    // The left end's circle has its centre at (17, 17). This point is 16 away and inside, while
    // (2, 2) is about 21.2 away, beyond the radius of 17.
    QVERIFY(capsule.contains(QPointF(1, 17)));
    QVERIFY(!capsule.contains(QPointF(2, 2)));
    QVERIFY(capsule.contains(QPointF(50, 0.5)));
    // The path fills the given rectangle and doesn't reach past it.
    QCOMPARE(capsule.boundingRect(), QRectF(0, 0, 100, 34));
}

VF_TEST_MAIN(TestPill)
#include "TestPill.moc"
