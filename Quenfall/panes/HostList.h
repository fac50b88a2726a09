// The host list at the main window's left edge: the stored profiles, a click that
// fills the connection and path fields, a double click that also connects, and the
// button "Auswahl..." that opens the host manager. Connecting, disconnecting and
// showing a local folder belong to other parts of the window; the list asks for
// them through its signals.
#pragma once

#include <QObject>

#include <string>

class QPainter;
class QRect;
class Tf_QuenfallMain;
class TzListBox;
struct TzDrawState;

class TQfHostList : public QObject {
    Q_OBJECT
public:
    explicit TQfHostList(Tf_QuenfallMain* window);
    // Takes back what it drew in the list. The window destroys its controllers before
    // its widgets.
    ~TQfHostList() override;

    void UpdateHostList();
    void lbHostsClick();
    void lbHostsDblClick();
    void lbHostsDrawItem(TzListBox* list, QPainter& painter, int index, const QRect& rect, const TzDrawState& state);
    void bnSelectClick();

signals:
    // Connect to the server in the connection fields (and list its start folder).
    void connectRequested();
    // Close the open connection, if any.
    void disconnectRequested();
    // Show this local folder in the local pane.
    void gotoLocalDir(const QString& folder);
    // The local file list's folder or mask was set: repaint it and run its change handling.
    void localListChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Tf_QuenfallMain* w;
    // The mouse release that ends a double click also reports a click; it must not
    // fill the fields again after the connection has started.
    bool m_inDoubleClick = false;
};
