// The layout rules: equal left columns, the transfer bar at the splitter, the height
// split between the panes and the name columns of the header grids.
#include "GuiTestEnv.h"

#include "QuenfallMain.h"
#include "TzAlignPanel.h"
#include "TzHeaderGrid.h"
#include "TzProgressBar.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

class Layout : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        W = std::make_unique<Tf_QuenfallMain>();
        W->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(W.get()));
    }
    void TearDown() override
    {
        // Destroying the window writes its settings, so it has to go while the base fixture is
        // still set up.
        W.reset();
        GuiTest::TearDown();
    }

    // Drags a splitter by dx pixels with the mouse.
    static void Drag(QWidget* splitter, int dx)
    {
        const QPoint start(2, 10);
        QTest::mousePress(splitter, Qt::LeftButton, {}, start);
        // The move event is built by hand to carry the left button as held (no button changed,
        // left button down); that is what tells a drag from plain hovering.
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(dx, 0)),
                         QPointF(splitter->mapToGlobal(start + QPoint(dx, 0))), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(splitter, &move);
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, start + QPoint(dx, 0));
    }

    // The transfer buttons start 3 pixels left of the splitter's right edge; the
    // progress bars end `offset` pixels before them.
    void ExpectTransferBar(QWidget* splitter, int offset)
    {
        // A splitter at 275 and 6 wide, say, gives x = 278. The offset comes off the bars' width,
        // not their right edge: offset 7 makes them 271 wide, offset 11 makes them 267.
        const int x = splitter->x() + splitter->width() - 3;
        EXPECT_EQ(W->PnX->x(), x);
        EXPECT_EQ(W->PnX->width(), W->pnFunc->width() - x - 3);
        EXPECT_EQ(W->pb1->x(), 5);
        EXPECT_EQ(W->pb1->width(), x - offset);
        EXPECT_EQ(W->pb2->width(), W->pb1->width());
    }

    std::unique_ptr<Tf_QuenfallMain> W;
};

} // namespace

TEST_F(Layout, DraggingEitherSplitterKeepsTheLeftColumnsEqual)
{
    // The columns start at 235, so 40 gives 275 in both; the second drag takes 30 off that and
    // starts from the lower splitter, so the coupling is checked both ways.
    Drag(W->Splitter1, 40);
    EXPECT_EQ(W->Panel1->width(), 275);
    EXPECT_EQ(W->Panel10->width(), W->Splitter1->x());
    EXPECT_EQ(W->Splitter4->x(), W->Splitter1->x());
    ExpectTransferBar(W->Splitter1, 7);

    Drag(W->Splitter4, -30);
    EXPECT_EQ(W->Panel10->width(), 245);
    EXPECT_EQ(W->Panel1->width(), W->Splitter4->x());
    ExpectTransferBar(W->Splitter4, 7);

    // Never narrower than the designed minimum.
    Drag(W->Splitter1, -200);
    // 245 - 200 would be 45; the limit of 214 wins and the other column follows it.
    EXPECT_EQ(W->Panel1->width(), 214);
    EXPECT_EQ(W->Panel10->width(), 214);
}

TEST_F(Layout, ResizeUsesOffsetElevenAndSplitsTheHeight)
{
    // Covers an even and an odd remaining height.
    for (int height : {600, 601, 675, 700}) {
        W->resize(1007, height);
        QCoreApplication::processEvents();
        const int h = W->pnBack->height();
        // Integer division drops an odd pixel: h = 645 and h = 646 both give (h - 45) / 2 = 300.
        // pnServer then ends at 300, pnFunc starts at 301 after one free pixel, PnComp at 331 with
        // a height of 315.
        const int half = (h - W->pnFunc->height() - W->pnCompFileInfo->height()) / 2;
        EXPECT_EQ(W->pnFunc->height(), 30);
        EXPECT_EQ(W->pnCompFileInfo->height(), 15);
        EXPECT_EQ(W->pnServer->height(), half) << height;
        EXPECT_EQ(W->pnFunc->y(), half + 1) << height;
        EXPECT_EQ(W->PnComp->y(), half + 31) << height;
        EXPECT_EQ(W->PnComp->height(), half + 15) << height;
        EXPECT_EQ(W->pnServer->width(), W->pnBack->width());
        ExpectTransferBar(W->Splitter1, 11);
    }
}

TEST_F(Layout, HeaderColumnsAreMeasuredAndNameColumnFillsTheRest)
{
    // These widths follow from the font, so the test measures the same sample texts with it
    // instead of fixing pixel numbers.
    const QFontMetrics fm(W->sgServerFiles->font());
    EXPECT_EQ(W->sgServerFiles->ColWidth(1), fm.horizontalAdvance(QStringLiteral(" .datei AAA")));
    EXPECT_EQ(W->sgServerFiles->ColWidth(2), 108);
    EXPECT_EQ(W->sgServerFiles->ColWidth(3), fm.horizontalAdvance(QStringLiteral(" 22.02.2024 20:13 AA")));
    for (int c = 1; c < 4; ++c)
        EXPECT_EQ(W->sgHomeFiles->ColWidth(c), W->sgServerFiles->ColWidth(c));
    for (int width : {1007, 900, 1200}) {
        W->resize(width, 675);
        QCoreApplication::processEvents();
        for (TzHeaderGrid* g : {W->sgServerFiles, W->sgHomeFiles})
            EXPECT_EQ(g->ColWidth(0), g->ClientWidth() - (g->ColWidth(1) + g->ColWidth(2) + g->ColWidth(3) + 30))
                << width;
    }
}

TEST_F(Layout, DesignedGeometryOfTheTopBarAndHeaders)
{
    EXPECT_EQ(W->pnFuncMain->height(), 29);
    EXPECT_EQ(W->btConnect->geometry(), QRect(102, 2, 93, 25));
    EXPECT_EQ(W->edFTPHost->geometry(), QRect(343, 3, 155, 22));
    EXPECT_EQ(W->edPassword->geometry(), QRect(777, 3, 103, 22));
    // Anchored controls keep their right margins in a wider column.
    W->Panel1->resize(300, W->Panel1->height());
    W->pnServer->Realign();
    QCoreApplication::processEvents();
    // QRect::right() is left + width - 1, so 298 means one free pixel in a column of 300. The
    // column grew by 300 - 235 = 65: edCurDir takes it as width, IServer as a shift.
    EXPECT_EQ(W->bnPrevDir->geometry().right(), 300 - 1 - 1);
    EXPECT_EQ(W->edCurDir->x(), 58);
    EXPECT_EQ(W->edCurDir->width(), 153 + 65);
    EXPECT_EQ(W->IServer->x(), 217 + 65);
}
