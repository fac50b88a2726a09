// Keeps the two panes aligned: equal heights, equal left columns, the transfer
// buttons at the splitter and the name columns filling the header grids.
#include "QuenfallMain.h"

#include "TzAlignPanel.h"
#include "TzHeaderGrid.h"
#include "TzListBox.h"
#include "TzProgressBar.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>

void Tf_QuenfallMain::AlignTransferBar(QWidget* s, int offset)
{
    const int x = s->x() + s->width() - 3;
    PnX->setGeometry(x, PnX->y(), std::max(0, pnFunc->width() - x - 3), PnX->height());
    PnX->Realign();
    const int w = std::max(0, PnX->x() - offset);
    pb1->resize(w, pb1->height());
    pb2->resize(w, pb1->height());
}

void Tf_QuenfallMain::FormResize()
{
    const int h = pnBack->contentsRect().height();
    const int w = pnBack->contentsRect().width();
    // Integer division rounds toward zero; an odd remainder leaves one pixel unused.
    const int half = std::max(0, (h - pnFunc->height() - pnCompFileInfo->height()) / 2);
    pnServer->setGeometry(0, 0, w, half);
    pnFunc->setGeometry(0, pnServer->height() + 1, w, pnFunc->height());
    PnComp->setGeometry(0, pnFunc->y() + pnFunc->height(), w, pnCompFileInfo->height() + half);
    pnServer->Realign();
    PnComp->Realign();
    AlignTransferBar(Splitter1, 11);
}

void Tf_QuenfallMain::Splitter1Moved()
{
    Panel10->resize(Splitter1->x(), Panel10->height());
    PnComp->Realign();
    AlignTransferBar(Splitter1, 7);
    lbFiles->viewport()->update();
    lbHomeFiles->viewport()->update();
}

void Tf_QuenfallMain::Splitter4Moved()
{
    Panel1->resize(Splitter4->x(), Panel1->height());
    pnServer->Realign();
    AlignTransferBar(Splitter4, 7);
    lbFiles->viewport()->update();
    lbHomeFiles->viewport()->update();
}

namespace {
void FitNameColumn(TzHeaderGrid* grid)
{
    grid->SetColWidth(0, grid->ClientWidth() - (grid->ColWidth(1) + grid->ColWidth(2) + grid->ColWidth(3) + 30));
}
} // namespace

void Tf_QuenfallMain::Panel12Resize() { FitNameColumn(sgServerFiles); }

void Tf_QuenfallMain::Panel13Resize() { FitNameColumn(sgHomeFiles); }

bool Tf_QuenfallMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == pnBack)
            FormResize();
        // Filters run before the panel's own handler: place the grid first.
        else if (watched == Panel12) {
            Panel12->Realign();
            Panel12Resize();
        } else if (watched == Panel13) {
            Panel13->Realign();
            Panel13Resize();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
