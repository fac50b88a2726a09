// The one-row grid used as the column header of a file list: cell texts, column
// widths, a background colour, a draw callback per cell and the mouse position of
// presses, without scroll bars, editing or selection.
#pragma once

#include <QTableView>

#include <functional>
#include <string>
#include <vector>

class QStandardItemModel;

class TzHeaderGrid : public QTableView {
    Q_OBJECT
public:
    using DrawCellFn = std::function<void(TzHeaderGrid* grid, QPainter& painter, int col, int row, const QRect& rect)>;

    TzHeaderGrid(QWidget* parent, const QString& name, const std::vector<int>& colWidths, int rowHeight = 22);

    int ColCount() const;
    int ColWidth(int col) const { return columnWidth(col); }
    void SetColWidth(int col, int width);
    std::string Cell(int col) const;
    void SetCell(int col, const std::string& text);
    // Width inside the frame, what the name column is sized against.
    int ClientWidth() const { return contentsRect().width(); }
    // Column under x (row 0 under any y), -1 right of the last column.
    int ColumnAt(int x) const;
    void SetColor(const QColor& color);
    QColor Color() const { return m_color; }

    // Paints one cell; without it the cell is filled with the grid colour and its text
    // drawn at 4, 2.
    DrawCellFn OnDrawCell;

signals:
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent*) override {}
    void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }

private:
    QStandardItemModel* m_model;
    QColor m_color;
};
