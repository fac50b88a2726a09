// The host list at the main window's left edge: the stored profiles, a click that
// fills the connection and path fields, a double click that also connects, and the
// button "Auswahl..." that opens the host manager. Connecting, disconnecting and
// showing a local folder belong to other parts of the window; the list asks for
// them through its signals.
#pragma once

#include <QObject>

#include <string>

class QComboBox;
class QLineEdit;
class QPainter;
class QPushButton;
class QRect;
class QWidget;
class TzFileListBox;
class TzListBox;
struct TzDrawState;

// The controls the host list reads and fills; the window builds them.
struct TQfHostListWidgets {
    QWidget* Window = nullptr; // parent of the host manager and the boxes
    TzListBox* lbHosts = nullptr;
    QPushButton* bnSelect = nullptr;
    // The connection and path fields a profile fills.
    QLineEdit* edFTPHost = nullptr;
    QLineEdit* edUserID = nullptr;
    QLineEdit* edPassword = nullptr;
    QLineEdit* edCurDir = nullptr;
    QLineEdit* edCompDir = nullptr;
    QComboBox* edServerFilter = nullptr;
    QComboBox* edCompFilter = nullptr;
    TzFileListBox* flb1 = nullptr; // the local file list's model
};

class TQfHostList : public QObject {
    Q_OBJECT
public:
    TQfHostList(QObject* owner, const TQfHostListWidgets& widgets);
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
    TQfHostListWidgets w;
    // The mouse release that ends a double click also reports a click; it must not
    // fill the fields again after the connection has started.
    bool m_inDoubleClick = false;
};
