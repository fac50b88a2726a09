// A panel that places its children the way the window was designed: each child is
// either aligned to an edge (top, bottom, left, right, client) or placed at a fixed
// rectangle with anchors, and the panel re-places them whenever it or they change.
#pragma once

#include <QFrame>

enum class TzAlign { None, Top, Bottom, Left, Right, Client };

enum TzAnchor { akLeft = 1, akRight = 2 };

class TzAlignPanel : public QFrame {
    Q_OBJECT
public:
    explicit TzAlignPanel(QWidget* parent = nullptr, const QString& name = {});

    // Edge alignment: the child keeps its height (top, bottom) or width (left,
    // right) and takes the panel's full extent the other way; client takes the rest.
    static void SetAlign(QWidget* child, TzAlign align);
    // Fixed rectangle with anchors, given against the panel's designed width:
    // akLeft|akRight stretches with the panel, akRight alone keeps the right margin.
    static void Place(QWidget* child, int left, int top, int width, int height, int anchors = akLeft,
                      int designedParentWidth = 0);

    // Re-places the aligned and anchored children now.
    void Realign();

    // Draw a one-pixel line along the bottom edge (the top bar of the window).
    void SetBottomLine(bool on);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_aligning = false;
    bool m_bottomLine = false;
};

// A 4-pixel bar between an edge-aligned control and its neighbour; dragging it
// changes the width of that control (never below its minimum width) and reports
// every move.
class TzSplitter : public QWidget {
    Q_OBJECT
public:
    TzSplitter(QWidget* parent, const QString& name, QWidget* target);

signals:
    void Moved();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    // Shown and hidden with its target.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A splitter of a top or bottom panel moves up and down and sets its height.
    bool Vertical() const;

    QWidget* m_target;
    int m_pressX = -1;    // the pointer's position along the moving axis at the press
    int m_startWidth = 0; // the target's width (or height) then
};
