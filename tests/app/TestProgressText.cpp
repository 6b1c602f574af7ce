/*
 * Replays short runs into a ProgressText and compares the line it makes. The times come with the
 * samples and not from a clock, so rates and times left are exact and can be worked out by hand.
 * Sizes and durations are also checked on their own, through the static functions that format
 * them.
 */
#include "app/ProgressText.h"

#include "TestMain.h"

#include <QTest>

#include <functional>

// One sample of a run: a step starts, or bytes arrive.
struct Sample {
    qint64 ms;
    QString step;      // non-empty: a new step
    // The default of -1 lets a sample such as {0, "a step"} start a step without reporting bytes;
    // 0 is a real report.
    qint64 done = -1;  // >= 0: bytes done of total
    qint64 total = 0;
};
// QList<Sample> is the type of a test data column, so Qt's meta-type system has to know it.
Q_DECLARE_METATYPE(QList<Sample>)

class TestProgressText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void text_data();
    void text();
    void size_data();
    void size();
    void duration_data();
    void duration();
};

void TestProgressText::text_data()
{
    QTest::addColumn<QList<Sample>>("samples");
    QTest::addColumn<QString>("expected");

    const QString downloading = QStringLiteral("Downloading Kestrum 2.0\u2026");
    QTest::newRow("a step without bytes") << QList<Sample>{{0, QStringLiteral("Checking for updates\u2026")}}
                                          << QStringLiteral("Checking for updates\u2026");
    // A rate needs two byte samples, and there is only one. Units go by thousands: 1,000,000 bytes
    // are 1.0 MB.
    QTest::newRow("first bytes: no rate yet")
        << QList<Sample>{{0, downloading}, {100, {}, 1'000'000, 10'000'000}}
        << downloading + QStringLiteral("  10%  1.0 MB of 10 MB");
    // The rate counts from the first byte sample, not from the start of the step: 4,000,000 bytes
    // in 2000 ms are 2.0 MB/s, and the 6,000,000 left take 3 s. Counted from 0 ms it would be 1.3
    // MB/s.
    QTest::newRow("rate and time left")
        << QList<Sample>{{0, downloading}, {1000, {}, 0, 10'000'000}, {3000, {}, 4'000'000, 10'000'000}}
        << downloading + QStringLiteral("  40%  4.0 MB of 10 MB  2.0 MB/s  0:03 left");
    // What a resumed download had before it says nothing about the rate now.
    QTest::newRow("resumed: the first sample is the base")
        << QList<Sample>{{0, downloading}, {0, {}, 6'000'000, 10'000'000}, {1000, {}, 7'000'000, 10'000'000}}
        << downloading + QStringLiteral("  70%  7.0 MB of 10 MB  1.0 MB/s  0:03 left");
    QTest::newRow("done: no time left")
        << QList<Sample>{{0, downloading}, {0, {}, 0, 2000}, {1000, {}, 2000, 2000}}
        << downloading + QStringLiteral("  100%  2.0 KB of 2.0 KB  2.0 KB/s");
    // 1000 bytes in one second leave 999,000 at 1000 B/s, which is 999 s or 16:39. The share done,
    // 0.1 per cent, shows as 0%.
    QTest::newRow("time left rounds up")
        << QList<Sample>{{0, downloading}, {0, {}, 0, 1'000'000}, {1000, {}, 1000, 1'000'000}}
        << downloading + QStringLiteral("  0%  1.0 KB of 1.0 MB  1.0 KB/s  16:39 left");
    QTest::newRow("a new step forgets the bytes")
        << QList<Sample>{{0, downloading}, {500, {}, 5, 10}, {900, QStringLiteral("Checking the download\u2026")}}
        << QStringLiteral("Checking the download\u2026");
    // Both the percentage and the amount stop at the total: 12 of 10 bytes shows as 10 of 10.
    QTest::newRow("more than the total shows the total")
        << QList<Sample>{{0, downloading}, {10, {}, 12, 10}} << downloading + QStringLiteral("  100%  10 B of 10 B");
    QTest::newRow("unknown total: the step only")
        << QList<Sample>{{0, downloading}, {10, {}, 12, 0}} << downloading;
}

void TestProgressText::text()
{
    QFETCH(QList<Sample>, samples);
    QFETCH(QString, expected);

    ProgressText line;
    for (const Sample& sample : samples) {
        // The step goes first, since a new step forgets the bytes: a sample with both would
        // otherwise lose its own.
        if (!sample.step.isEmpty())
            line.step(sample.step, sample.ms);
        if (sample.done >= 0)
            line.transferred(sample.done, sample.total, sample.ms);
    }
    QCOMPARE(line.text(), expected);
}

void TestProgressText::size_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("bytes") << qint64(999) << QStringLiteral("999 B");
    QTest::newRow("one KB") << qint64(1000) << QStringLiteral("1.0 KB");
    QTest::newRow("one decimal below ten") << qint64(9'940) << QStringLiteral("9.9 KB");
    // The form is chosen by the rounded value: 9.96 would round to 10.0, so it is written whole,
    // while 9.94 above stays 9.9.
    QTest::newRow("whole from ten") << qint64(9'960) << QStringLiteral("10 KB");
    // 999.96 KB would round to 1000 KB, so it moves up to the next unit.
    QTest::newRow("not 1000 KB") << qint64(999'960) << QStringLiteral("1.0 MB");
    QTest::newRow("a release") << qint64(1'234'567'890) << QStringLiteral("1.2 GB");
    // TB is the largest unit, so the number grows instead.
    QTest::newRow("terabytes stay terabytes") << qint64(5'000'000'000'000'000) << QStringLiteral("5000 TB");
}

void TestProgressText::size()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, expected);
    QCOMPARE(ProgressText::size(bytes), expected);
}

void TestProgressText::duration_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("expected");

    QTest::newRow("seconds") << qint64(7) << QStringLiteral("0:07");
    QTest::newRow("minutes") << qint64(750) << QStringLiteral("12:30");
    // 3723 is 3600 + 2 × 60 + 3. Minutes get a leading zero only when hours stand before them.
    QTest::newRow("hours") << qint64(3723) << QStringLiteral("1:02:03");
    QTest::newRow("never negative") << qint64(-5) << QStringLiteral("0:00");
}

void TestProgressText::duration()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, expected);
    QCOMPARE(ProgressText::duration(seconds), expected);
}

VF_TEST_GUILESS_MAIN(TestProgressText)
#include "TestProgressText.moc"
