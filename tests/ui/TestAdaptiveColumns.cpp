// How many project columns fit a width: at least 250 each, 16 between them.

#include "ui/AdaptiveColumns.h"

#include "TestMain.h"

#include <QTest>

class TestAdaptiveColumns : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void count_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("columnWidth");
        // n columns first fit at n × 250 + (n − 1) × 16.
        QTest::newRow("narrower than one column") << 120.0 << 1 << 120.0;
        QTest::newRow("exactly one") << 250.0 << 1 << 250.0;
        QTest::newRow("one pixel short of two") << 515.0 << 1 << 515.0;
        QTest::newRow("exactly two") << 516.0 << 2 << 250.0;
        QTest::newRow("one pixel short of three") << 781.0 << 2 << 382.5;
        QTest::newRow("exactly three") << 782.0 << 3 << 250.0;
        QTest::newRow("window's default page") << 1048.0 << 4 << 250.0;
        QTest::newRow("minimum window's page") << 828.0 << 3 << (828.0 - 32) / 3;
        QTest::newRow("wide") << 2000.0 << 7 << (2000.0 - 6 * 16) / 7;
    }

    void count()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(double, columnWidth);
        const AdaptiveColumns grid;
        QCOMPARE(grid.count(width), columns);
        QCOMPARE(grid.columnWidth(width), columnWidth);
        // The columns and the gaps fill the width exactly.
        QCOMPARE(grid.x(columns - 1, width) + grid.columnWidth(width), width);
    }

    void gainsAndLosesAColumnAtEachStep()
    {
        const AdaptiveColumns grid;
        // Below one column's width there is still one column.
        int previous = grid.count(250);
        for (int width = 251; width <= 3000; ++width) {
            const int now = grid.count(width);
            const bool step = (width + 16) % (250 + 16) == 0;
            QCOMPARE(now, step ? previous + 1 : previous);
            previous = now;
        }
    }
};

VF_TEST_APPLESS_MAIN(TestAdaptiveColumns)
#include "TestAdaptiveColumns.moc"
