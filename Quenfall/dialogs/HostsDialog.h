// The host manager: the stored server profiles, edited, added and deleted, and one
// of them chosen to fill the main window's fields ("Auswählen") or to connect at
// once ("Verbinden", or a double click on the list).
#pragma once

#include <QDialog>

#include <string>

class QFrame;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class TzListBox;
struct TzDrawState;

// True when the manager was last closed with "Verbinden" or a double click, false
// after "Auswählen". The main window reads it after the dialog has closed.
extern bool DirectConnect;

// What a host list row shows: the host, a blank, "(", the remote folder, " )".
QString Qf_HostItemText(const std::string& record);
// Paints a host list row: the ground in the current brush, the text left pixels in
// and one pixel below the row's top.
void Qf_DrawHostItem(TzListBox* list, QPainter& painter, int index, const QRect& rect, int left);
// Replaces the list's rows by the stored profiles; a missing file changes nothing.
void Qf_LoadHostList(TzListBox* list);

class Tf_Hosts : public QDialog {
    Q_OBJECT
public:
    // host, user and password: the main window's connection fields at opening.
    Tf_Hosts(QWidget* parent, const QString& host, const QString& user, const QString& password);

    void FormCreate(const QString& host, const QString& user, const QString& password);
    void FormShow();
    // Runs for every way of closing; never refuses.
    void FormCloseQuery();
    void lbHostsClick();
    void lbHostsDblClick();
    void lbHostsDrawItem(TzListBox* list, QPainter& painter, int index, const QRect& rect, const TzDrawState& state);
    void bnAddClick();
    void bnSaveChangesClick();
    void bnDeleteClick();
    void bnDirClick();
    // "Auswählen" and "Verbinden" both end here; the sender tells which.
    void bnSelectClick(QObject* sender);
    void BitBtn1Click();
    // Writes the list to the profile file; a failed write throws.
    void Savekrypted();

    void done(int result) override;

    QFrame* pnTitle = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* bnDirect = nullptr;
    QPushButton* bnSelect = nullptr;
    TzListBox* lbHosts = nullptr;
    QLineEdit* edFTPHost = nullptr;
    QLineEdit* edUserID = nullptr;
    QLineEdit* edPassword = nullptr;
    QLineEdit* edDirServer = nullptr;
    QLineEdit* edServerMask = nullptr;
    QLineEdit* edDirComputer = nullptr;
    QPushButton* bnDir = nullptr;
    QLineEdit* edCompMask = nullptr;
    QPushButton* bnAdd = nullptr;
    QPushButton* bnDelete = nullptr;
    QPushButton* bnSaveChanges = nullptr;
    QLabel* lbWebserver = nullptr;
    QLabel* lbHeimcomputer = nullptr;
    QLabel* lbNote = nullptr;

signals:
    // The stored list changed: the main window reloads its host list.
    void HostsChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The record of the seven fields, joined by character 1.
    std::string RecordOfFields() const;
};
