/*
 * Shows a single row of cells as a header strip, built on a table view with its own headers,
 * scroll bars, selection and focus turned off. Texts live in a one-row item model, while painting
 * goes through a delegate that either calls the owner's OnDrawCell or draws the text itself. Mouse
 * presses and releases are not handled by the table but passed on as signals, whose x can be given
 * to ColumnAt to find the column.
 */
#include "TzHeaderGrid.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

namespace {

class TzHeaderDelegate : public QStyledItemDelegate {
public:
    explicit TzHeaderDelegate(TzHeaderGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Saved and restored because the painter is shared by all cells, and OnDrawCell may change
        // any of its settings.
        p->save();
        p->setFont(option.font);
        p->setPen(option.palette.color(QPalette::Text));
        p->setBrush(m_grid->Color());
        // The callback takes over the whole cell: pen, brush and font are set for it, but the
        // background is not filled.
        if (m_grid->OnDrawCell) {
            m_grid->OnDrawCell(m_grid, *p, index.column(), index.row(), option.rect);
        } else {
            p->fillRect(option.rect, m_grid->Color());
            p->drawText(option.rect.adjusted(4, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                        QString::fromUtf8(m_grid->Cell(index.column())));
        }
        p->restore();
    }

private:
    TzHeaderGrid* m_grid;
};

} // namespace

TzHeaderGrid::TzHeaderGrid(QWidget* parent, const QString& name, const std::vector<int>& colWidths, int rowHeight)
    : QTableView(parent),
      m_model(new QStandardItemModel(1, int(colWidths.size()), this)),
      m_color(palette().color(QPalette::Button))
{
    setObjectName(name);
    setModel(m_model);
    setItemDelegate(new TzHeaderDelegate(this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(0);
    setShowGrid(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setRowHeight(0, rowHeight);
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    for (int c = 0; c < int(colWidths.size()); ++c)
        setColumnWidth(c, colWidths[size_t(c)]);
    resize(width(), rowHeight);
}

int TzHeaderGrid::ColCount() const { return m_model->columnCount(); }

// A negative width counts as 0: the column takes no room but keeps its index, so the other
// columns' numbers stay the same.
void TzHeaderGrid::SetColWidth(int col, int width) { setColumnWidth(col, width < 0 ? 0 : width); }

std::string TzHeaderGrid::Cell(int col) const
{
    // A fresh model has no items, so a cell that was never set reads as an empty string.
    const QStandardItem* item = m_model->item(0, col);
    return item ? item->text().toStdString() : std::string();
}

void TzHeaderGrid::SetCell(int col, const std::string& text)
{
    // Without this check setItem would enlarge the model for a column past the end, and ColCount
    // would change.
    if (col < 0 || col >= ColCount())
        return;
    // The model owns the new item and deletes the one it replaces, so pointers to items must not
    // be kept.
    m_model->setItem(0, col, new QStandardItem(QString::fromUtf8(text)));
}

// Gives -1 where x meets no column, for instance right of the last one.
int TzHeaderGrid::ColumnAt(int x) const { return columnAt(x); }

void TzHeaderGrid::SetColor(const QColor& color)
{
    m_color = color;
    // The delegate reads the colour while painting, so the viewport, where the cells are drawn,
    // has to be repainted.
    viewport()->update();
}

void TzHeaderGrid::mousePressEvent(QMouseEvent* event)
{
    // The base class is not called, here or on release, so QTableView's own click handling and its
    // clicked and pressed signals do not occur.
    const QPoint pt = event->position().toPoint(); // viewport coordinates
    emit MouseDown(event->button(), event->modifiers(), pt.x(), pt.y());
}

void TzHeaderGrid::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint(); // viewport coordinates
    emit MouseUp(event->button(), event->modifiers(), pt.x(), pt.y());
}
