// What keeps the main window usable: every field named by its label for screen
// readers, and a smallest size (and splitter limits) at which no control covers
// another and both name columns keep room.
#include "QuenfallMain.h"

#include "TzAlignPanel.h"
#include "TzHeaderGrid.h"
#include "TzListBox.h"
#include "TzStatusBar.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace {

// Room the name column of a file list header keeps at least.
const int kNameColumnMin = 120;
// Width the window was designed at.
const int kDesignedWidth = 1007;
// Rows the folder and file lists keep visible at least.
const int kRowsMin = 3;

// Re-applies the limits whenever the window or one of the left columns changes size.
class MinimumSizeKeeper : public QObject {
public:
    MinimumSizeKeeper(QObject* owner, std::function<void()> apply) : QObject(owner), m_apply(std::move(apply)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && !m_busy) {
            m_busy = true;
            m_apply();
            m_busy = false;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_apply;
    bool m_busy = false;
};

// Enter on a focused tool button clicks it (a push button does that itself once it is
// an auto-default button).
class EnterClicks : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            auto* button = qobject_cast<QAbstractButton*>(watched);
            if (button && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                button->click();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void Tf_QuenfallMain::ApplyButtonKeys()
{
    auto* filter = new EnterClicks(this);
    for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
        if (b->window() != this)
            continue;
        if (auto* push = qobject_cast<QPushButton*>(b))
            push->setAutoDefault(true);
        else if (qobject_cast<QToolButton*>(b))
            b->installEventFilter(filter);
    }
}

void Tf_QuenfallMain::ApplyLabelBuddies()
{
    const std::pair<const char*, QWidget*> pairs[] = {
        {"Label1", edFTPHost},      {"Label2", edUserID},  {"Label3", edPassword},  {"Label4", edCurDir},
        {"Label5", edServerFilter}, {"Label6", edCompDir}, {"Label7", edCompFilter}};
    for (const auto& [name, field] : pairs) {
        auto* label = findChild<QLabel*>(QLatin1String(name));
        if (!label)
            continue;
        // The buddy relates a field to its label; the name is the label's text without
        // its colon, also on the edit line inside a mask box, which takes the focus.
        label->setBuddy(field);
        QString text = label->text();
        if (text.endsWith(QLatin1Char(':')))
            text.chop(1);
        field->setAccessibleName(text);
        if (auto* box = qobject_cast<QComboBox*>(field); box && box->lineEdit())
            box->lineEdit()->setAccessibleName(text);
    }
}

void Tf_QuenfallMain::ApplyMinimumSize()
{
    if (!m_sizeKeeper) {
        auto* keeper = new MinimumSizeKeeper(this, [this] { ApplyMinimumSize(); });
        m_sizeKeeper = keeper;
        for (QWidget* watched : {centralWidget(), static_cast<QWidget*>(pnHosts), static_cast<QWidget*>(Panel1),
                                 static_cast<QWidget*>(Panel10), static_cast<QWidget*>(pnServerFileInfo)})
            watched->installEventFilter(keeper);
    }

    // Right of the left columns: the transfer buttons with the info text beside them,
    // and a header whose name column keeps its room.
    int transferNeed = 0;
    for (QWidget* c : PnX->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (c != pnServerFileInfo)
            transferNeed = std::max(transferNeed, c->x() + c->width());
    transferNeed += 4 + pnServerFileInfo->width() + 3;
    int headerNeed = 0;
    for (TzHeaderGrid* g : {sgServerFiles, sgHomeFiles})
        headerNeed = std::max(headerNeed, g->ColWidth(1) + g->ColWidth(2) + g->ColWidth(3) + 30 + kNameColumnMin +
                                              (g->width() - g->ClientWidth()));
    const int rightNeed = std::max(transferNeed, headerNeed);
    // Stored column widths wider than the screen allows (from a larger screen, or a
    // damaged settings file) give way first, down to their own minimum widths.
    if (QScreen* sc = screen()) {
        // Never below the designed window width, which the designed columns fit.
        const int room = std::max(sc->availableGeometry().width(), kDesignedWidth);
        int excess = pnHosts->width() + Splitter2->width() + Panel1->width() + Splitter1->width() + rightNeed - room;
        const int fromColumns = std::clamp(excess, 0, std::max(0, Panel1->width() - Panel1->minimumWidth()));
        if (fromColumns > 0) {
            Panel1->resize(Panel1->width() - fromColumns, Panel1->height());
            Panel10->resize(Panel1->width(), Panel10->height());
            excess -= fromColumns;
        }
        const int fromHosts = std::clamp(excess, 0, std::max(0, pnHosts->width() - 60));
        if (fromHosts > 0)
            pnHosts->resize(pnHosts->width() - fromHosts, pnHosts->height());
    }
    const int leftColumns = pnHosts->width() + Splitter2->width() + Panel1->width() + Splitter1->width();

    int topBarNeed = 0;
    for (QWidget* c : pnFuncMain->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        topBarNeed = std::max(topBarNeed, c->x() + c->width() + 4);
    const int minWidth = std::max(topBarNeed, leftColumns + rightNeed);

    // Each pane keeps its header and a few rows; the log's room is kept as well, so
    // showing it never squeezes the panes.
    const int remoteHead = 79 + kRowsMin * lbDirectory->ItemHeight() + 4;
    const int remoteFiles = sgServerFiles->height() + kRowsMin * lbFiles->ItemHeight() + 4;
    const int localFiles = sgHomeFiles->height() + kRowsMin * lbHomeFiles->ItemHeight() + 4;
    const int half = std::max({remoteHead, remoteFiles, localFiles});
    const int backNeed = 2 * half + pnFunc->height() + pnCompFileInfo->height() + 1;
    const int minHeight =
        menuBar()->sizeHint().height() + pnFuncMain->height() + backNeed + 61 + sb->sizeHint().height();
    setMinimumSize(minWidth, minHeight);

    // The splitters stop where the right side would lose its room.
    const int slack = std::max(0, centralWidget()->width() - leftColumns - rightNeed);
    Panel1->setMaximumWidth(Panel1->width() + slack);
    Panel10->setMaximumWidth(Panel10->width() + slack);
    pnHosts->setMaximumWidth(pnHosts->width() + slack);
}
