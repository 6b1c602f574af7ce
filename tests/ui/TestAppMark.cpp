#include "ui/AppMark.h"
#include "ui/Theme.h"

#include "TestMain.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTest>

#include <cstdlib>

class TestAppMark : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void drawnAtTheSizeAsked_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("header, 24") << 24 << 1.0;
        QTest::newRow("header, 24 at 2x") << 24 << 2.0;
        QTest::newRow("window icon, 16") << 16 << 1.0;
        QTest::newRow("window icon, 256") << 256 << 1.0;
    }

    // A lime tile with a dark V, and nothing at all beyond its round corners,
    // whatever the memory the picture was made in held before.
    void drawnAtTheSizeAsked()
    {
        QFETCH(int, size);
        QFETCH(qreal, ratio);
        dirtyTheHeap(size * ratio);

        const QImage mark = AppMark::icon().pixmap(QSize(size, size), ratio).toImage();
        const int side = int(size * ratio);
        QCOMPARE(mark.size(), QSize(side, side));
        for (const QPoint corner : {QPoint(0, 0), QPoint(side - 1, 0), QPoint(0, side - 1), QPoint(side - 1, side - 1)})
            QCOMPARE(mark.pixelColor(corner).alpha(), 0);
        QCOMPARE(mark.pixelColor(side / 2, side / 10), Theme::lime());   // the tile above the V
        QVERIFY(close(mark.pixelColor(side / 2, side * 70 / 100), Theme::ink())); // the V's point, smoothed
    }

private:
    static bool close(const QColor& a, const QColor& b)
    {
        return std::abs(a.red() - b.red()) <= 24 && std::abs(a.green() - b.green()) <= 24
               && std::abs(a.blue() - b.blue()) <= 24 && a.alpha() == 255;
    }

    // Pictures of the same size filled and freed, so a new one that is not
    // cleared shows their colour.
    static void dirtyTheHeap(qreal side)
    {
        for (int i = 0; i < 4; ++i) {
            const int pixels = int(side);
            QImage dirty(QSize{pixels, pixels}, QImage::Format_ARGB32_Premultiplied);
            dirty.fill(QColor(255, 0, 255));
        }
    }
};

VF_TEST_MAIN(TestAppMark)
#include "TestAppMark.moc"
