/*
 * Shows a list of text rows, optionally sorted, through a flat model whose rows TzListBox changes
 * directly. Rows come in one at a time with Add, in a batch between BeginUpdate and EndUpdate, or
 * all at once with SetRows. A sorted list relies on its rows staying in Tz_CompareText order,
 * because InsertPos and the merge in EndUpdate build on it. TzListDelegate draws the rows, through
 * OnDrawItem when that is set. Mouse events and key releases go to QListView first and are then
 * passed on as signals.
 */
#include "TzListBox.h"

#include "Tz_text.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

int TzListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant TzListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    // The parent is the list that created the model. Without a callback the row's own text is
    // given below.
    if (role == Qt::AccessibleTextRole) {
        const auto* list = qobject_cast<const TzListBox*>(parent());
        if (list && list->OnAccessibleText)
            return list->OnAccessibleText(index.row());
    }
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString::fromUtf8(m_rows[size_t(index.row())]);
    return {};
}

namespace {

// Sets the colours of a normal or selected row, then hands the row to the list's
// callback, as an owner-drawn list box does.
class TzListDelegate : public QStyledItemDelegate {
public:
    explicit TzListDelegate(TzListBox* list) : QStyledItemDelegate(list), m_list(list) {}

    // A width of 1 asks for no room sideways; with uniform item sizes the one height serves all
    // rows.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {1, m_list->ItemHeight()}; }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        TzDrawState state;
        state.selected = option.state & QStyle::State_Selected;
        state.focused = option.state & QStyle::State_HasFocus;
        const QPalette& pal = option.palette;
        // OnDrawItem gets the painter with the row's brush, pen and font set and may change them;
        // save and restore keep such changes from the next row and from the focus frame below.
        p->save();
        p->setBrush(state.selected ? pal.highlight() : pal.base());
        p->setPen(state.selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
        p->setFont(option.font);
        if (m_list->OnDrawItem) {
            m_list->OnDrawItem(m_list, *p, index.row(), option.rect, state);
        } else {
            p->fillRect(option.rect, p->brush());
            p->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                        QString::fromUtf8(m_list->Item(index.row())));
        }
        p->restore();
        if (state.focused && !state.selected) {
            QStyleOptionFocusRect fr;
            fr.rect = option.rect;
            fr.palette = pal;
            m_list->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fr, p, m_list);
        }
    }

private:
    TzListBox* m_list;
};

} // namespace

namespace {

// Tz_CompareText(a, b) < 0, read as lower-case bytes while both rows are plain ASCII
// (what the full comparison gives for them); from the first other byte on, the full
// comparison decides.
bool RowLess(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // The bytes before i were ASCII in both rows, so the cut at i falls between characters.
        // "Abc" and "abD" never get here: c against d decides.
        if ((x | y) >= 0x80)
            return Tz_CompareText(std::string_view(a).substr(i), std::string_view(b).substr(i)) < 0;
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

} // namespace

// between may be empty; it must leave rows alone, since n is read once. 40000 rows give runs at 0,
// 16384 and 32768. The first two merge, the short third waits and joins them at width 32768, which
// makes five calls of between.
void Tz_SortRows(std::vector<std::string>& rows, const std::function<void()>& between)
{
    const size_t n = rows.size();
    const size_t run = 16384;
    if (!between || n <= 2 * run) {
        std::stable_sort(rows.begin(), rows.end(), RowLess);
        return;
    }
    // Sorted runs, then merged pairwise: each step is short, and between steps the
    // caller gets its turn. Merging neighbours keeps equal rows in their order.
    const auto at = [&rows, n](size_t i) { return rows.begin() + std::ptrdiff_t(std::min(i, n)); };
    for (size_t lo = 0; lo < n; lo += run) {
        std::stable_sort(at(lo), at(lo + run), RowLess);
        between();
    }
    for (size_t width = run; width < n; width *= 2) {
        for (size_t lo = 0; lo + width < n; lo += 2 * width) {
            std::inplace_merge(at(lo), at(lo + width), at(lo + 2 * width), RowLess);
            between();
        }
    }
}

// With inOrder the caller vouches for the order a sorted list needs. The sort runs before the
// reset begins, and the old rows are freed with the parameter on return. The reset drops the
// selection and the current row.
void TzListBox::SetRows(std::vector<std::string> rows, bool inOrder)
{
    if (m_sorted && !inOrder)
        Tz_SortRows(rows);
    m_model->beginResetModel();
    m_model->m_rows.swap(rows);
    // Inside an open batch all these rows then count as part of it, so EndUpdate sorts them too.
    m_batchStart = 0;
    m_model->endResetModel();
}

TzListBox::TzListBox(QWidget* parent, const QString& name, int itemHeight, bool sorted, bool multiSelect)
    : QListView(parent), m_model(new TzListModel(this)), m_itemHeight(itemHeight), m_sorted(sorted)
{
    setObjectName(name);
    setModel(m_model);
    setItemDelegate(new TzListDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

size_t TzListBox::InsertPos(const std::string& row) const
{
    const auto& rows = m_model->m_rows;
    // upper_bound puts a new row behind those that compare equal, so they keep their order of
    // arrival.
    auto it = std::upper_bound(rows.begin(), rows.end(), row,
                               [](const std::string& a, const std::string& b) { return Tz_CompareText(a, b) < 0; });
    return size_t(it - rows.begin());
}

int TzListBox::Add(const std::string& row)
{
    auto& rows = m_model->m_rows;
    // In a batch the view isn't told yet, and in a sorted list the returned index holds only until
    // EndUpdate.
    if (m_updateDepth > 0) {
        rows.push_back(row);
        return int(rows.size()) - 1;
    }
    const size_t pos = m_sorted ? InsertPos(row) : rows.size();
    m_model->beginInsertRows({}, int(pos), int(pos));
    rows.insert(rows.begin() + std::ptrdiff_t(pos), row);
    m_model->endInsertRows();
    return int(pos);
}

void TzListBox::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    m_model->beginRemoveRows({}, index, index);
    m_model->m_rows.erase(m_model->m_rows.begin() + index);
    m_model->endRemoveRows();
}

void TzListBox::Clear()
{
    m_model->beginResetModel();
    m_model->m_rows.clear();
    m_batchStart = 0;
    m_model->endResetModel();
}

void TzListBox::BeginUpdate()
{
    if (m_updateDepth++ == 0) {
        m_batchStart = m_model->m_rows.size();
        setUpdatesEnabled(false);
    }
}

void TzListBox::EndUpdate()
{
    if (m_updateDepth == 0 || --m_updateDepth > 0)
        return;
    auto& rows = m_model->m_rows;
    // One reset for the whole batch; the view then asks only for the rows it shows.
    m_model->beginResetModel();
    if (m_sorted) {
        const auto less = [](const std::string& a, const std::string& b) { return Tz_CompareText(a, b) < 0; };
        // Only the batch is sorted, then merged into the rows before it: a, c followed by d, b
        // gives mid at 2, the batch becomes b, d, and the merge gives a, b, c, d.
        const auto mid = rows.begin() + std::ptrdiff_t(std::min(m_batchStart, rows.size()));
        std::vector<std::string> batch(std::make_move_iterator(mid), std::make_move_iterator(rows.end()));
        Tz_SortRows(batch);
        std::move(batch.begin(), batch.end(), mid);
        std::inplace_merge(rows.begin(), mid, rows.end(), less); // rows already there stay first
    }
    m_model->endResetModel();
    setUpdatesEnabled(true);
}

int TzListBox::IndexOf(const std::string& text) const
{
    // A plain scan from the start, so it also works during a batch, while the new rows are not yet
    // in order.
    const auto& rows = m_model->m_rows;
    for (size_t i = 0; i < rows.size(); ++i)
        if (m_sorted ? Tz_SameText(rows[i], text) : rows[i] == text)
            return int(i);
    return -1;
}

int TzListBox::ItemIndex() const
{
    const QModelIndex cur = currentIndex();
    return cur.isValid() ? cur.row() : -1;
}

void TzListBox::SetItemIndex(int index)
{
    // An index out of range, such as -1, leaves neither a current nor a selected row.
    if (index < 0 || index >= Count()) {
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex({}, QItemSelectionModel::Clear);
        return;
    }
    const QModelIndex idx = m_model->index(index);
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
    scrollTo(idx);
}

bool TzListBox::Selected(int index) const
{
    return index >= 0 && index < Count() && selectionModel()->isSelected(m_model->index(index));
}

void TzListBox::SetSelected(int index, bool on)
{
    if (index < 0 || index >= Count())
        return;
    // The selection model doesn't know the view's mode: with row 2 selected in a single-selection
    // list, a plain Select of row 5 would leave both selected. The current row doesn't move.
    const auto flag = selectionMode() == QAbstractItemView::SingleSelection && on ? QItemSelectionModel::ClearAndSelect
                      : on                                                        ? QItemSelectionModel::Select
                                                                                  : QItemSelectionModel::Deselect;
    selectionModel()->select(m_model->index(index), flag);
}

int TzListBox::SelCount() const { return int(selectionModel()->selectedIndexes().size()); }

void TzListBox::mouseReleaseEvent(QMouseEvent* event)
{
    // QListView goes first, so a Click handler finds the selection already updated. A double click
    // sends Click for the first release, then DblClick, then Click again.
    QListView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit Click();
}

void TzListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit DblClick();
}

void TzListBox::keyPressEvent(QKeyEvent* event)
{
    // A list reached with Tab makes its first row current without selecting it; the
    // first Down then selects that row rather than passing over it.
    if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier && SelCount() == 0 &&
        currentIndex().isValid()) {
        // QListView isn't called here, as it would move on to the next row. Once a row is
        // selected, Down takes the usual way again.
        selectionModel()->setCurrentIndex(currentIndex(), QItemSelectionModel::ClearAndSelect);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void TzListBox::keyReleaseEvent(QKeyEvent* event)
{
    QListView::keyReleaseEvent(event);
    emit KeyUp(event->key(), event->modifiers());
}

void TzListBox::contextMenuEvent(QContextMenuEvent* event)
{
    if (PopupMenu)
        PopupMenu->popup(event->globalPos());
}
