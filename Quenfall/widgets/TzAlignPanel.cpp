/*
 * Lays out a panel's children from settings kept as dynamic properties on the children, and lets a
 * bar be dragged to resize one of them. SetAlign and Place store the settings and install the
 * panel as the child's event filter; Realign then places the children after a resize of the panel,
 * a child's showing or hiding, or a drag of TzSplitter. Realign itself causes events that the
 * panel reacts to, so m_aligning shuts out nested runs.
 */
#include "TzAlignPanel.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

const char* const kAlign = "tzAlign";
const char* const kAnchors = "tzAnchors";
const char* const kDesign = "tzDesign";
const char* const kRightMargin = "tzRightMargin";

TzAlign AlignOf(const QWidget* w) { return static_cast<TzAlign>(w->property(kAlign).toInt()); }

void Watch(QWidget* child)
{
    // Removing the filter first leaves one installation however often a child is set up. Under
    // another kind of parent nothing watches the child.
    if (auto* panel = qobject_cast<TzAlignPanel*>(child->parentWidget())) {
        child->removeEventFilter(panel);
        child->installEventFilter(panel);
    }
}

} // namespace

TzAlignPanel::TzAlignPanel(QWidget* parent, const QString& name) : QFrame(parent)
{
    if (!name.isEmpty())
        setObjectName(name);
}

void TzAlignPanel::SetAlign(QWidget* child, TzAlign align)
{
    child->setProperty(kAlign, static_cast<int>(align));
    Watch(child);
}

void TzAlignPanel::Place(QWidget* child, int left, int top, int width, int height, int anchors, int designedParentWidth)
{
    child->setGeometry(left, top, width, height);
    child->setProperty(kAlign, static_cast<int>(TzAlign::None));
    child->setProperty(kAnchors, anchors);
    child->setProperty(kDesign, QRect(left, top, width, height));
    // The margin is taken once, from the design: left 10 and width 80 in a width of 200 give 110.
    // With akRight the caller must pass the designed width, as the default 0 gives a negative
    // margin.
    child->setProperty(kRightMargin, designedParentWidth - (left + width));
    Watch(child);
}

void TzAlignPanel::SetBottomLine(bool on)
{
    m_bottomLine = on;
    update();
}

void TzAlignPanel::Realign()
{
    if (m_aligning)
        return;
    m_aligning = true;
    // r is the space still free, and each pass cuts its controls off it, so earlier passes win the
    // corners. On one edge the first in children() lies outermost. Hidden children take no space.
    QRect r = contentsRect();
    QList<QWidget*> kids;
    for (QObject* o : children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow() && !w->isHidden())
            kids.append(w);

    // Edges in the toolkit's order: all top controls, then bottom, left, right, client.
    for (QWidget* w : kids)
        if (AlignOf(w) == TzAlign::Top) {
            const int h = w->height();
            w->setGeometry(r.x(), r.y(), r.width(), h);
            r.setTop(r.top() + h);
        }
    for (QWidget* w : kids)
        if (AlignOf(w) == TzAlign::Bottom) {
            // bottom() is the last row inside, hence the + 1: from 100 free rows a control 20 high
            // goes to y 80, and bottom() drops from 99 to 79.
            const int h = w->height();
            w->setGeometry(r.x(), r.bottom() + 1 - h, r.width(), h);
            r.setBottom(r.bottom() - h);
        }
    for (QWidget* w : kids)
        if (AlignOf(w) == TzAlign::Left) {
            const int wd = w->width();
            w->setGeometry(r.x(), r.y(), wd, std::max(0, r.height()));
            r.setLeft(r.left() + wd);
        }
    for (QWidget* w : kids)
        if (AlignOf(w) == TzAlign::Right) {
            const int wd = w->width();
            w->setGeometry(r.right() + 1 - wd, r.y(), wd, std::max(0, r.height()));
            r.setRight(r.right() - wd);
        }
    for (QWidget* w : kids)
        if (AlignOf(w) == TzAlign::Client)
            w->setGeometry(r.x(), r.y(), std::max(0, r.width()), std::max(0, r.height()));

    // Anchors count from the panel's full width, not from the space left above. With margin 110
    // and a panel 300 wide, akRight puts a child 80 wide at x 110; both anchors stretch a child at
    // x 10 to a width of 180.
    for (QWidget* w : kids) {
        if (AlignOf(w) != TzAlign::None || !w->property(kDesign).isValid())
            continue;
        const int anchors = w->property(kAnchors).toInt();
        const int margin = w->property(kRightMargin).toInt();
        const QRect g = w->geometry();
        if ((anchors & akLeft) && (anchors & akRight))
            w->setGeometry(g.x(), g.y(), std::max(0, width() - g.x() - margin), g.height());
        else if (anchors & akRight)
            w->setGeometry(width() - margin - g.width(), g.y(), g.width(), g.height());
    }
    m_aligning = false;
}

void TzAlignPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    Realign();
}

bool TzAlignPanel::event(QEvent* event)
{
    // A child added later (or shown for the first time) takes its place at once.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Polish)
        Realign();
    return QFrame::event(event);
}

bool TzAlignPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Only an edge child's own size decides what the others get, so other resizes are ignored. The
    // parent test skips a child that has moved to another parent with the filter still on it.
    if (watched->parent() == this && !m_aligning) {
        const auto t = event->type();
        const auto* w = static_cast<QWidget*>(watched);
        const TzAlign a = AlignOf(w);
        const bool edge = a == TzAlign::Top || a == TzAlign::Bottom || a == TzAlign::Left || a == TzAlign::Right;
        if (t == QEvent::ShowToParent || t == QEvent::HideToParent || (t == QEvent::Resize && edge))
            Realign();
    }
    return QFrame::eventFilter(watched, event);
}

void TzAlignPanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (m_bottomLine) {
        QPainter p(this);
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, height() - 1, width() - 1, height() - 1);
    }
}

TzSplitter::TzSplitter(QWidget* parent, const QString& name, QWidget* target) : QWidget(parent), m_target(target)
{
    setObjectName(name);
    resize(4, height());
    setCursor(Qt::SplitHCursor);
    if (m_target) {
        setVisible(!m_target->isHidden());
        m_target->installEventFilter(this);
    }
}

bool TzSplitter::Vertical() const
{
    const TzAlign a = m_target ? AlignOf(m_target) : TzAlign::None;
    return a == TzAlign::Top || a == TzAlign::Bottom;
}

bool TzSplitter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_target && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        setVisible(event->type() == QEvent::ShowToParent);
    return QWidget::eventFilter(watched, event);
}

void TzSplitter::enterEvent(QEnterEvent* event)
{
    // Chosen on entering, since the target's alignment may be set after the splitter is built.
    setCursor(Vertical() ? Qt::SplitVCursor : Qt::SplitHCursor);
    QWidget::enterEvent(event);
}

void TzSplitter::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_target)
        return;
    // Global coordinates, because the bar itself moves during the drag and local ones would shift
    // with it.
    m_pressX = int(Vertical() ? event->globalPosition().y() : event->globalPosition().x());
    m_startWidth = Vertical() ? m_target->height() : m_target->width();
}

void TzSplitter::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressX < 0 || !m_target)
        return;
    if (Vertical()) {
        const int dy = int(event->globalPosition().y()) - m_pressX;
        // A bottom target grows as the pointer goes up: from 150, 20 pixels up give 170. The upper
        // limit below is never less than the minimum, which std::clamp needs.
        int h = m_startWidth + (AlignOf(m_target) == TzAlign::Bottom ? -dy : dy);
        const int room = parentWidget() ? parentWidget()->height() - height() - 120 : h;
        h = std::clamp(h, std::max(0, m_target->minimumHeight()), std::max(m_target->minimumHeight(), room));
        if (h == m_target->height())
            return;
        m_target->resize(m_target->width(), h);
        if (auto* panel = qobject_cast<TzAlignPanel*>(parentWidget()))
            panel->Realign();
        emit Moved();
        return;
    }
    const int dx = int(event->globalPosition().x()) - m_pressX;
    const bool rightSide = AlignOf(m_target) == TzAlign::Right;
    int w = m_startWidth + (rightSide ? -dx : dx);
    // Leave the neighbour on the other side some room as well.
    const int room = parentWidget() ? parentWidget()->width() - width() - 20 : w;
    w = std::clamp(w, std::max(0, m_target->minimumWidth()), std::max(m_target->minimumWidth(), room));
    if (w == m_target->width())
        return;
    m_target->resize(w, m_target->height());
    if (auto* panel = qobject_cast<TzAlignPanel*>(parentWidget()))
        panel->Realign();
    // Sent after the placing, so receivers see the final sizes.
    emit Moved();
}

// -1 makes later moves do nothing until the next press.
void TzSplitter::mouseReleaseEvent(QMouseEvent*) { m_pressX = -1; }

void TzSplitter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
}
