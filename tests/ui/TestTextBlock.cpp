/*
 * Checks how text is wrapped, cut and measured in a TextBlock, and how a ShrinkingTitle gives up
 * size before it gives up letters. Expected values come from font metrics or from a newly made
 * block, so they follow the fonts registered at the start. Widths are passed straight to the
 * methods under test, and no widget is shown.
 */
#include "FontsForTests.h"

#include "ui/ShrinkingTitle.h"
#include "ui/TextBlock.h"
#include "ui/Theme.h"

#include "TestMain.h"

#include <QFontMetricsF>
#include <QTest>

class TestTextBlock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void lines_data();
    void lines();
    void heightFollowsLines();
    void answersFollowChanges();
    void shrinkingTitle_data();
    void shrinkingTitle();
};

void TestTextBlock::initTestCase()
{
    // Has to come before any measuring, because line counts and widths depend on the font in use.
    registerFontsForTests();
}

void TestTextBlock::lines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<int>("lines"); // -1: more than three
    QTest::addColumn<bool>("cut");

    // Ends in a space so that repeated copies don't run together.
    const QString words = QStringLiteral("Faster beat grids, a cleaner export and many small fixes. ");
    QTest::newRow("short text, one line") << QStringLiteral("Bug fixes.") << 3 << 1 << false;
    QTest::newRow("two lines fit in three") << words << 3 << 2 << false;
    QTest::newRow("long text cut at the third") << words.repeated(6) << 3 << 3 << true;
    QTest::newRow("unlimited: all of it") << words.repeated(6) << int(TextBlock::unlimited) << -1 << false;
    // Empty text gives no lines at all, not one blank line.
    QTest::newRow("empty") << QString() << 3 << 0 << false;
}

void TestTextBlock::lines()
{
    QFETCH(QString, text);
    QFETCH(int, maxLines);
    QFETCH(int, lines);
    QFETCH(bool, cut);
    TextBlock block(Fonts::text(11), Theme::text3(), maxLines);
    block.setText(text);
    // About thirty-some characters a line.
    const QStringList shown = block.shownLines(200);
    if (lines < 0)
        QVERIFY(shown.size() > 3);
    else
        QCOMPARE(shown.size(), lines);
    // Joining the lines with single spaces must give back the whole text, so wrapping may drop
    // only the space at a break. simplified() removes the trailing space of the sample.
    if (!cut)
        QCOMPARE(shown.join(QLatin1Char(' ')), text.simplified());
    // Works both ways: cut text must end in an ellipsis, and uncut text must not.
    if (!shown.isEmpty())
        QCOMPARE(shown.last().endsWith(QChar(0x2026)), cut);
    // The half pixel allows for fractional text widths.
    for (const QString& line : shown)
        QVERIFY2(QFontMetricsF(Fonts::text(11)).horizontalAdvance(line) <= 200.5, qPrintable(line));
}

void TestTextBlock::heightFollowsLines()
{
    TextBlock block(Fonts::text(11), Theme::text3(), 3);
    block.setText(QStringLiteral("Faster beat grids, a cleaner export and many small fixes. ").repeated(6));
    const double line = QFontMetricsF(Fonts::text(11)).height();
    // Rounded up once for the whole block, not per line: three lines of 13.4 make 40.2, so 41,
    // where rounding each would give 42.
    QCOMPARE(block.heightForWidth(200), int(std::ceil(3 * line)));
    // Only the top margin is set, so the text wraps as before and the height grows by exactly 10.
    block.setBackground(std::nullopt, QMargins(0, 10, 0, 0));
    QCOMPARE(block.heightForWidth(200), int(std::ceil(3 * line)) + 10);
}

// Layouts are remembered between questions: every answer must still be the
// one a fresh block gives, whatever was asked before and changed since.
void TestTextBlock::answersFollowChanges()
{
    const QString longText = QStringLiteral("Faster beat grids, a cleaner export and many small fixes. ").repeated(3);
    const QString name = QStringLiteral("Night at the Harbour Sessions");
    // A new block for every question has nothing remembered, so its answer serves as the
    // reference.
    const auto fresh = [](const QString& text, int maxLines, Qt::TextElideMode elide, int width) {
        TextBlock block(Fonts::text(11), Theme::text3(), maxLines);
        block.setElideMode(elide);
        block.setText(text);
        return block.shownLines(width);
    };

    TextBlock block(Fonts::text(11), Theme::text3(), 0);
    block.setText(longText);
    // Three widths in turn: more than it keeps, so each comes back after being dropped.
    for (int round = 0; round < 2; ++round)
        for (const int width : {200, 320, 120})
            QCOMPARE(block.shownLines(width), fresh(longText, 0, Qt::ElideRight, width));
    const QSize before = block.sizeHint();

    // The text changes right after width 120 was asked for, so a layout kept by width alone would
    // return the old lines.
    block.setText(name);
    QCOMPARE(block.shownLines(120), fresh(name, 0, Qt::ElideRight, 120)); // the last width asked
    QVERIFY(block.sizeHint().width() < before.width());

    TextBlock oneLine(Fonts::text(11), Theme::text3(), 1);
    oneLine.setText(name);
    QCOMPARE(oneLine.shownLines(90), fresh(name, 1, Qt::ElideRight, 90));
    // Text and width stay the same here, so only the change of mode can make the remembered layout
    // wrong.
    oneLine.setElideMode(Qt::ElideMiddle);
    QCOMPARE(oneLine.shownLines(90), fresh(name, 1, Qt::ElideMiddle, 90));
    // Makes sure the two modes really differ at this width; otherwise the check above would pass
    // with a stale answer.
    QVERIFY(oneLine.shownLines(90) != fresh(name, 1, Qt::ElideRight, 90));
}

void TestTextBlock::shrinkingTitle_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("size");
    QTest::addColumn<bool>("cut");

    QTest::newRow("fits: full size") << QStringLiteral("KESTRUM") << 400.0 << 38.0 << false;
    QTest::newRow("a little too long: shrinks")
        << QStringLiteral("KESTRUM") << -0.85 << 38.0 * 0.85 << false; // negative: share of natural width
    // Shrinking stops at 38 * 0.7 = 26.6, and what still doesn't fit is cut.
    QTest::newRow("far too long: 0.7, then cut")
        << QStringLiteral("KESTRUM PROFESSIONAL EDITION") << 120.0 << 38.0 * 0.7 << true;
}

void TestTextBlock::shrinkingTitle()
{
    QFETCH(QString, name);
    QFETCH(double, width);
    QFETCH(double, size);
    QFETCH(bool, cut);
    const ShrinkingTitle title(name, 38, 0.5, Theme::text1(), 0.7);
    // Turns a share into pixels using the title's own natural width, so the row holds for whatever
    // font is in use: -0.85 becomes 85% of that width, and the expected size is 32.3.
    if (width < 0)
        width = -width * title.sizeHint().width();
    QVERIFY(std::abs(title.fittedSize(width) - size) < 0.3);
    const QString shown = title.shownText(width);
    QCOMPARE(shown != name, cut);
    if (cut) {
        QVERIFY(shown.startsWith(name.left(3)));
        QVERIFY(shown.endsWith(QChar(0x2026)));
    }
}

VF_TEST_MAIN(TestTextBlock)
#include "TestTextBlock.moc"
