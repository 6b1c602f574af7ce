// The lazy project grid: columns that follow the width, and cards only where
// the view is, however long the list.

#include "FontsForTests.h"

#include "FakeWorkspace.h"
#include "catalogue/Fenn.h"
#include "ui/ProjectCard.h"
#include "ui/ProjectGrid.h"

#include "TestMain.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The ID comes from i alone, so two calls with the same i and different names give two projects
// that share an ID. Even numbers get a link and odd ones none, which makes card 0 taller than card
// 1; the height checks rely on that.
Project project(int i, const QString& name = {})
{
    Project p;
    p.id = u"night-"_s + QString::number(i);
    p.name = name.isEmpty() ? u"Night "_s + QString::number(i) : name;
    p.modified = 1700000000 + i;
    p.detail = u"3 cameras"_s;
    if (i % 2 == 0)
        p.links = {{u"orvane"_s, QUrl(u"orvane://open?night="_s + p.id)}};
    return p;
}

// Position and number agree: entry 4999 equals project(4999), which the scrolling test compares
// against.
QList<Project> projects(int count)
{
    QList<Project> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i)
        list.append(project(i));
    return list;
}

// A page that scrolls, as the window has it, holding one grid.
struct Page {
    // The order of members matters: the scroll area comes after the Fenn, so it and the grid
    // inside it are destroyed while the Fenn still exists.
    QTemporaryDir dir;
    FakeWorkspace workspace{Places{.home = dir.path(), .applications = dir.filePath(u"Applications"_s),
                                   .appSupport = dir.filePath(u"share"_s), .temp = dir.path()}};
    Fenn fenn{Varn::all({}), workspace};
    QScrollArea area;
    // Owned by the scroll area through its content widget, so it must not be deleted here.
    ProjectGrid* grid;

    explicit Page(int width, int height = 780)
    {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        grid = new ProjectGrid(fenn, AdaptiveColumns{});
        column->addWidget(grid);
        // Takes up the spare height, so a short grid keeps its own height and isn't stretched to
        // fill the page.
        column->addStretch(1);
        area.setWidgetResizable(true);
        area.setFrameShape(QFrame::NoFrame);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area.setWidget(content);
        // The scroll bar is always on and the frame is off, so adding the bar's width leaves a
        // viewport of exactly the width asked for. The column tests depend on this to the pixel.
        area.resize(width + area.verticalScrollBar()->sizeHint().width(), height);
        area.show();
    }

    int viewportWidth() const { return area.viewport()->width(); }
};

} // namespace

class TestProjectGrid : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { registerFontsForTests(); }

    // Only the cards near the view may exist, while the grid's height still accounts for all 5000.
    // Events are processed after each change so that layout and scrolling have taken effect before
    // the cards are read.
    void fiveThousandProjectsMakeAScreenfulOfCards()
    {
        Page page(1048);
        page.grid->setProjects(projects(5000));
        QCoreApplication::processEvents();
        QCOMPARE(page.grid->columnCount(), 4);
        const QList<ProjectCard*> near = page.grid->cards();
        QVERIFY(!near.isEmpty());
        QVERIFY(page.grid->card(0));
        QVERIFY(!page.grid->card(4999));
        // The visible rows and a screen's height below (nothing above the top).
        const int rowHeight = page.grid->cellRect(0).height() + ProjectGrid::rowSpacing;
        // The 2 allows for rows cut by the edges of that range. With rows of 300, 1560 / 300 gives
        // 5, plus 2 is 7 rows, so at most 28 cards out of 5000.
        const int rowsNear = 2 * 780 / rowHeight + 2;
        QVERIFY2(near.size() <= rowsNear * 4, qPrintable(QString::number(near.size())));
        // The page is as tall as all the rows.
        const int rows = 5000 / 4;
        // 1250 rows have only 1249 gaps between them, so one spacing is taken off. Multiplying
        // works because each row of four holds cards with a link, which makes all rows equally
        // tall.
        QCOMPARE(page.grid->height(), rows * rowHeight - ProjectGrid::rowSpacing);

        // Scrolled to the end: the last cards exist, the first are gone.
        page.area.verticalScrollBar()->setValue(page.area.verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        QVERIFY(page.grid->card(4999));
        QVERIFY(!page.grid->card(0));
        QVERIFY(page.grid->cards().size() <= rowsNear * 4);
        QCOMPARE(page.grid->card(4999)->project(), project(4999));
        QCOMPARE(page.grid->card(4999)->geometry(), page.grid->cellRect(4999));

        // And in the middle, only the middle.
        page.area.verticalScrollBar()->setValue(page.area.verticalScrollBar()->maximum() / 2);
        QCoreApplication::processEvents();
        // These are the first cells of rows 624 and 625, the middle of 1250. Either will do, as
        // the exact scroll position depends on the row height.
        QVERIFY(page.grid->card(2500) || page.grid->card(2496));
        QVERIFY(!page.grid->card(0));
        QVERIFY(!page.grid->card(4999));
    }

    // Pairs on either side of each step. A column is at least 250 wide with gaps of 16, so n
    // columns need 250n + 16(n - 1): 516 for two, 782 for three, 1048 for four.
    void columnsFollowTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("515") << 515 << 1;
        QTest::newRow("516") << 516 << 2;
        QTest::newRow("781") << 781 << 2;
        QTest::newRow("782") << 782 << 3;
        QTest::newRow("1047") << 1047 << 3;
        QTest::newRow("1048") << 1048 << 4;
    }

    void columnsFollowTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        Page page(width);
        // Nine are enough for a second row even with four columns, so cellRect(columns) below
        // always refers to a real project.
        page.grid->setProjects(projects(9));
        QCoreApplication::processEvents();
        // Checked first, since a viewport one pixel off would give the wrong column count at these
        // widths.
        QCOMPARE(page.viewportWidth(), width);
        QCOMPARE(page.grid->columnCount(), columns);
        // Side by side in a row, 16 apart, sharing the width; the next row 16 below.
        const QRect first = page.grid->cellRect(0);
        QCOMPARE(first.left(), 0);
        if (columns > 1) {
            const QRect second = page.grid->cellRect(1);
            QCOMPARE(second.top(), first.top());
            // QRect::right() is the last pixel inside, hence the + 1. The tolerance covers widths
            // that don't divide evenly: 781 less one gap leaves 765 for two columns.
            QVERIFY(qAbs(second.left() - (first.right() + 1) - 16) <= 1);
        }
        const QRect last = page.grid->cellRect(columns - 1);
        QVERIFY(qAbs(last.right() + 1 - width) <= 1);
        QVERIFY(last.width() >= 250);
        QCOMPARE(page.grid->cellRect(columns).top(), first.bottom() + 1 + ProjectGrid::rowSpacing);
        QCOMPARE(page.grid->cellRect(columns).left(), 0);
    }

    void cardsAreAsTallAsTheyAsk()
    {
        Page page(1048);
        page.grid->setProjects(projects(8));
        QCoreApplication::processEvents();
        // One card with a link and one without, so both heights are covered.
        for (int i : {0, 1}) {
            ProjectCard* card = page.grid->card(i);
            QVERIFY(card);
            QCOMPARE(card->height(), card->heightForWidth(card->width()));
        }
        // A card without link buttons is shorter; its row is as tall as the tallest.
        QVERIFY(page.grid->card(1)->height() < page.grid->card(0)->height());
        QCOMPARE(page.grid->cellRect(4).top(), page.grid->card(0)->height() + ProjectGrid::rowSpacing);
    }

    void cardsAreKeptWhileTheirProjectStaysTheSame()
    {
        Page page(1048);
        QList<Project> list = projects(6);
        page.grid->setProjects(list);
        QCoreApplication::processEvents();
        ProjectCard* kept = page.grid->card(0);
        ProjectCard* changed = page.grid->card(1);
        QVERIFY(kept && changed);

        list[1].name = u"Renamed"_s;
        // Removed after the two cards being watched, so indexes 0 and 1 still mean the same
        // projects.
        list.removeAt(2);
        page.grid->setProjects(list);
        QCoreApplication::processEvents();
        QCOMPARE(page.grid->card(0), kept);
        QVERIFY(page.grid->card(1) != changed);
        QCOMPARE(page.grid->card(1)->project().name, u"Renamed"_s);
        QCOMPARE(page.grid->cards().size(), 5);
        // The card of the removed project is gone, not just hidden.
        QTRY_COMPARE(page.grid->findChildren<ProjectCard*>().size() - hiddenPrototypes(*page.grid), qsizetype(5));
    }

    // Cards are kept from one list to the next, but a repeated ID must not merge two entries into
    // one card or swap their order.
    void sameIdTwiceShowsBoth()
    {
        Page page(1048);
        page.grid->setProjects({project(1, u"First"_s), project(1, u"Second"_s)});
        QCoreApplication::processEvents();
        QCOMPARE(page.grid->cards().size(), 2);
        QCOMPARE(page.grid->card(0)->project().name, u"First"_s);
        QCOMPARE(page.grid->card(1)->project().name, u"Second"_s);
    }

    void emptyIsFlat()
    {
        Page page(1048);
        page.grid->setProjects({});
        // With no rows there is no gap to take off either; the usual sum would otherwise give a
        // negative height.
        QCOMPARE(page.grid->heightForWidth(1048), 0);
        QVERIFY(page.grid->cards().isEmpty());
    }

private:
    // Counts cards the grid has as hidden children but doesn't list in cards(), so the caller can
    // leave them out of its total. isHidden() concerns the card itself, so a card that is merely
    // scrolled out of view isn't counted.
    static qsizetype hiddenPrototypes(const ProjectGrid& grid)
    {
        qsizetype count = 0;
        for (const ProjectCard* card : grid.findChildren<ProjectCard*>()) {
            // The cast only matches the pointer type of the list; the card isn't changed.
            if (card->isHidden() && !grid.cards().contains(const_cast<ProjectCard*>(card)))
                ++count;
        }
        return count;
    }
};

VF_TEST_MAIN(TestProjectGrid)
#include "TestProjectGrid.moc"
