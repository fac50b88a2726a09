// The owner-drawn list box, the header grid and the picture list.
#include "GuiTestEnv.h"

#include "QfImages.h"
#include "TzHeaderGrid.h"
#include "TzListBox.h"
#include "Tz_text.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <random>
#include <set>

TEST(ListBox, SortedInsertIgnoresCaseAndKeepsEqualRowsInArrivalOrder)
{
    // The fourth argument turns sorting on, the fifth allows several selected rows.
    TzListBox lb(nullptr, QStringLiteral("lb"), 20, true, false);
    for (const char* s : {"b", "A", "a", "C", "Äpfel", "apfel"})
        lb.Add(s);
    // "a" equals "A" without regard to case and stays behind it because it came later; "apfel"
    // follows both as the longer text. "Äpfel" ends up last, behind "C": its first letter is not
    // folded to "a".
    EXPECT_EQ(lb.Items(), (std::vector<std::string>{"A", "a", "apfel", "b", "C", "Äpfel"}));
    // The search ignores case as well: "c" finds the "C" at index 4.
    EXPECT_EQ(lb.IndexOf("c"), 4);
    lb.Delete(0);
    EXPECT_EQ(lb.Count(), 5);

    TzListBox plain(nullptr, QStringLiteral("plain"), 18, false, false);
    for (const char* s : {"b", "A", "c"})
        plain.Add(s);
    EXPECT_EQ(plain.Items(), (std::vector<std::string>{"b", "A", "c"}));
}

TEST(ListBox, BatchOfHundredThousandRowsEndsSortedLikeSingleAdds)
{
    std::vector<std::string> rows;
    // A fixed seed gives the same rows on every run.
    std::mt19937 rng(7);
    // The numbers come from 50000 values, so 100000 rows must hold many that are equal or differ
    // in case alone. Those are the rows on which an unstable sort would go wrong.
    for (int i = 0; i < 100000; ++i)
        rows.push_back((rng() % 2 ? "Datei" : "datei") + std::to_string(rng() % 50000));
    TzListBox batch(nullptr, QStringLiteral("batch"), 20, true, true);
    // Already in the list before the batch begins, so EndUpdate has to bring old and new rows into
    // one order.
    batch.Add("zz first");
    batch.BeginUpdate();
    for (const auto& r : rows)
        batch.Add(r);
    batch.EndUpdate();
    ASSERT_EQ(batch.Count(), 100001);
    // This accepts equal rows in either order; their arrival order is covered by the comparison of
    // single and batched adds below.
    EXPECT_TRUE(std::is_sorted(batch.Items().begin(), batch.Items().end(),
                               [](const std::string& a, const std::string& b) { return Tz_CompareText(a, b) < 0; }));

    TzListBox single(nullptr, QStringLiteral("single"), 20, true, true);
    single.Add("zz first");
    for (size_t i = 0; i < 3000; ++i)
        single.Add(rows[i]);
    TzListBox smallBatch(nullptr, QStringLiteral("small"), 20, true, true);
    smallBatch.Add("zz first");
    smallBatch.BeginUpdate();
    for (size_t i = 0; i < 3000; ++i)
        smallBatch.Add(rows[i]);
    smallBatch.EndUpdate();
    // The strings are compared exactly, case included, so two rows equal for the sorting but
    // swapped by the batch would be noticed if their case differs.
    EXPECT_EQ(single.Items(), smallBatch.Items());
    EXPECT_EQ(batch.model()->rowCount(), 100001);
}

TEST(ListBox, SelectionCurrentRowAndDrawCallback)
{
    TzListBox multi(nullptr, QStringLiteral("multi"), 20, true, true);
    TzListBox single(nullptr, QStringLiteral("single"), 20, true, false);
    for (TzListBox* lb : {&multi, &single})
        for (int i = 0; i < 50; ++i)
            lb->Add("row" + std::to_string(100 + i));
    EXPECT_EQ(multi.ItemIndex(), -1);
    multi.SetSelected(3, true);
    multi.SetSelected(7, true);
    EXPECT_EQ(multi.SelCount(), 2);
    single.SetSelected(3, true);
    single.SetSelected(7, true);
    // Without multiple selection the second row takes the place of the first, so the count stays
    // at 1 where the other list has 2.
    EXPECT_EQ(single.SelCount(), 1);
    EXPECT_TRUE(single.Selected(7));
    // Setting the current row moves the selection with it: row 12 is selected and the count stays
    // at 1, so row 7 has been let go.
    single.SetItemIndex(12);
    EXPECT_EQ(single.ItemIndex(), 12);
    EXPECT_TRUE(single.Selected(12));
    EXPECT_EQ(single.SelCount(), 1);
    single.SetItemIndex(-1);
    EXPECT_EQ(single.ItemIndex(), -1);

    // Painting asks the callback for the visible rows only, each 20 pixels high.
    std::set<int> painted;
    single.OnDrawItem = [&](TzListBox*, QPainter& p, int index, const QRect& r, const TzDrawState&) {
        EXPECT_EQ(r.height(), 20);
        painted.insert(index);
        p.fillRect(r, p.brush());
    };
    // 100 pixels hold five rows of 20. The bound of 10 below leaves some slack and still fails if
    // all 50 rows are drawn.
    single.resize(200, 100);
    single.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&single));
    // grab() renders the widget at once, so the set is filled whether or not the window system has
    // asked for a repaint.
    single.grab();
    EXPECT_FALSE(painted.empty());
    EXPECT_EQ(*painted.begin(), 0);
    EXPECT_LT(*painted.rbegin(), 10);
}

TEST(HeaderGrid, CellsWidthsAndMousePosition)
{
    TzHeaderGrid g(nullptr, QStringLiteral("sg"), {100, 50, 60, 70});
    g.SetCell(2, "Größe");
    EXPECT_EQ(g.Cell(2), "Größe");
    EXPECT_EQ(g.ColCount(), 4);
    g.SetColWidth(0, -5); // a window narrower than the fixed columns
    EXPECT_EQ(g.ColWidth(0), 0);
    // The width goes back to 100 because the positions below count on it: the columns begin at 0,
    // 100, 150 and 210 and end at 280. So 120 lies in column 1, 155 in column 2, and 390 is past
    // the last one.
    g.SetColWidth(0, 100);
    g.resize(400, 22);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    EXPECT_EQ(g.ColumnAt(10), 0);
    EXPECT_EQ(g.ColumnAt(120), 1);
    EXPECT_EQ(g.ColumnAt(390), -1);
    QSignalSpy down(&g, &TzHeaderGrid::MouseDown);
    // The press goes to the viewport, the child widget that receives the mouse in a scroll area.
    // The signal's third argument is the x position there, fit to be passed straight to ColumnAt.
    QTest::mousePress(g.viewport(), Qt::LeftButton, {}, QPoint(155, 5));
    ASSERT_EQ(down.size(), 1);
    EXPECT_EQ(down[0][2].toInt(), 155);
    EXPECT_EQ(g.ColumnAt(down[0][2].toInt()), 2);
}

TEST(Pictures, TwelveListPicturesAndStatusIcons)
{
    TzImageList list;
    ASSERT_EQ(list.Count(), 12);
    for (int i = 0; i < list.Count(); ++i) {
        EXPECT_FALSE(list.Picture(i).isNull()) << i;
        EXPECT_EQ(list.Picture(i).width(), 16) << i;
    }
    QPixmap canvas(16, 16);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    list.Draw(p, 0, 0, 99); // bad index draws nothing and does not fail
    p.end();
    // Only that a picture exists is checked here, not which one it is.
    for (auto which :
         {TzStatusPicture::CompGrey, TzStatusPicture::CompBlue, TzStatusPicture::GlobeGrey, TzStatusPicture::GlobeBlue})
        EXPECT_FALSE(Tz_StatusPicture(which).isNull());
}
