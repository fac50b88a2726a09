// The owner-drawn list box: a list of row texts (UTF-8), kept sorted without regard
// to letter case when asked, shown in a list view with one fixed row height and
// painted row by row through a draw callback. Rows live in a plain vector behind a
// list model, so a list of 100,000 rows fills in one batch and scrolls smoothly.
#pragma once

#include <QAbstractListModel>
#include <QListView>

#include <functional>
#include <string>
#include <vector>

class QMenu;
class QPainter;
class TzListBox;

class TzListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TzListModel(QObject* parent) : QAbstractListModel(parent) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    friend class TzListBox;
    std::vector<std::string> m_rows;
};

// What the draw callback is told about a row.
struct TzDrawState {
    bool selected = false;
    bool focused = false; // the current row of a focused list
};

// Sorts rows without regard to letter case, keeping equal rows in their order; the
// order of Tz_CompareText, with a fast path for rows that are plain ASCII. A big list
// is sorted in steps with between() called after each.
void Tz_SortRows(std::vector<std::string>& rows, const std::function<void()>& between = {});

class TzListBox : public QListView {
    Q_OBJECT
public:
    using DrawItemFn =
        std::function<void(TzListBox* list, QPainter& painter, int index, const QRect& rect, const TzDrawState& state)>;

    TzListBox(QWidget* parent, const QString& name, int itemHeight, bool sorted, bool multiSelect);

    // --- rows ---
    int Count() const { return int(m_model->m_rows.size()); }
    const std::string& Item(int index) const { return m_model->m_rows.at(size_t(index)); }
    const std::vector<std::string>& Items() const { return m_model->m_rows; }
    // Sorted lists insert at the row's place (after equal rows); others append.
    // Returns the row index.
    int Add(const std::string& row);
    void Delete(int index);
    void Clear();
    // Adds between these two are gathered and put in order once, at EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    // Replaces all rows at once (one model reset); a sorted list puts them in order
    // unless inOrder says they already are (Tz_SortRows).
    void SetRows(std::vector<std::string> rows, bool inOrder = false);
    // Index of the first row equal to text (case ignored when sorted), -1 if none.
    int IndexOf(const std::string& text) const;

    // --- selection ---
    // The current row, -1 when none. Setting it selects that row alone and scrolls to it.
    int ItemIndex() const;
    void SetItemIndex(int index);
    bool Selected(int index) const;
    void SetSelected(int index, bool on);
    int SelCount() const;

    bool Sorted() const { return m_sorted; }
    int ItemHeight() const { return m_itemHeight; }

    // Paints one row; without it the row text is drawn plainly.
    DrawItemFn OnDrawItem;
    // Shown on a right click, at the mouse.
    QMenu* PopupMenu = nullptr;
    // The row's text for screen readers (what the row shows); without it the row text.
    std::function<QString(int row)> OnAccessibleText;

signals:
    void Click();
    void DblClick();
    void KeyUp(int key, Qt::KeyboardModifiers modifiers);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    size_t InsertPos(const std::string& row) const;

    TzListModel* m_model;
    int m_itemHeight;
    bool m_sorted;
    int m_updateDepth = 0;
    size_t m_batchStart = 0;
};
