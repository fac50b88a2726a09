// The remote pane's logic: connecting and disconnecting, listing a server folder into
// the folder list and the file list, masks, sort keys, drawing the rows and the
// header, and the file counter. The main window builds the controls and hands them
// in; every server call goes through the operation runner.
#pragma once

#include "QfServerAddress.h"
#include "SortOrder.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QRect;
class QTimer;
class QToolButton;
class QWidget;
class TIdRemoteSession;
class TIdFTPListItem;
class TIdFTPListItems;
class TQfConnectionLog;
class TQfLocalPane;
class TQfSessionRunner;
class TQfSessionState;
class TzHeaderGrid;
class TzImageList;
class TzListBox;
class TzStatusBar;
struct TzDrawState;

// Program-wide: the last online-indicator colour the timer saw.
extern int TheColor;

// --- rows of the two lists (no widgets involved) ---
// Folder row: name, code 1, listing index. File row: sort key, code 1, name, code 3,
// permission text, code 1, listing index.

// The listing index a row carries in field (3 in a file row, 2 in a folder row);
// -1 when the field is not a number.
int Qf_ListingIndex(const std::string& row, int field);
// Extension from the last "." to the end, dot included; empty without a dot.
std::string Qf_FileExt(const std::string& name);
// Sort key of a file row for the sort column "Name", "Typ", "Größe" or "Datum".
std::string Qf_RemoteSortKey(const TIdFTPListItem& item, const std::string& sortColumn);
// The masks of a mask text: ";"-separated, used as typed; an empty text has none.
std::vector<std::string> Qf_SplitMasks(const std::string& maskText);
// Whether a listing line is the block-count summary ("total 120") some servers send first.
bool Qf_IsListingSummary(const std::string& rawLine);

struct TQfRemoteRows {
    std::vector<std::string> Folders; // in listing order (the list box sorts them)
    std::vector<std::string> Files;
    int64_t Total = 0; // size of all file rows
};
// Folder rows for directories, file rows for everything else that matches a mask.
// The permission text is the first 10 bytes of the entry's own listing line; for a fact
// line (MLSD), which has no such column, the UNIX.mode fact as a Unix permission text, else
// the first 10 bytes of the perm fact.
TQfRemoteRows Qf_BuildRemoteRows(const TIdFTPListItems& items, const std::string& sortColumn,
                                 const std::string& maskText);

// Visible row r of a list of count rows to its entry: reversed when down is false.
int GetIx(int r, bool down, int count);

// The 16 by 16 type picture of a file name at the row's left edge (both file lists).
void DrawFileIcon(const TzImageList& images, QPainter& painter, const QRect& rect, const std::string& fileName);

// The controls the remote pane works on; the window builds them.
struct TQfRemotePaneWidgets {
    QWidget* Window = nullptr; // parent of the pane's boxes and dialogs
    QPushButton* btConnect = nullptr;
    QPushButton* btInterrupt = nullptr;
    QLineEdit* edFTPHost = nullptr;
    QLineEdit* edUserID = nullptr;
    QLineEdit* edPassword = nullptr;
    QTimer* OnlineTimer = nullptr;
    QLineEdit* edCurDir = nullptr;
    QToolButton* bnPrevDir = nullptr;
    QComboBox* edServerFilter = nullptr;
    QToolButton* sAllServer = nullptr;
    TzListBox* lbDirectory = nullptr;
    TzHeaderGrid* sgServerFiles = nullptr;
    TzListBox* lbFiles = nullptr;
    QPushButton* bnUpload = nullptr;
    QPushButton* bnDownload = nullptr;
    QPushButton* bnAbort = nullptr;
    QLabel* pnServerFileInfo = nullptr;
    TzStatusBar* sb = nullptr;
    // The title bars' status icons and the pictures the online timer swaps into them.
    QLabel* iHome = nullptr;
    QLabel* IServer = nullptr;
    QLabel* iCompGrey = nullptr;
    QLabel* iCompBlue = nullptr;
    QLabel* ErdeGrau = nullptr;
    QLabel* ErdeBlau = nullptr;
    const TzImageList* Images = nullptr;
};

class TQfRemotePane : public QObject {
    Q_OBJECT
public:
    // The local pane takes the folder typed into its field before a connect.
    TQfRemotePane(QObject* owner, const TQfRemotePaneWidgets& widgets, TQfSessionRunner& runner, TQfSessionState& state,
                  TQfConnectionLog& log, TQfLocalPane& localPane);
    // Takes back what it drew and answered for in the lists. The window destroys its
    // controllers before its widgets.
    ~TQfRemotePane() override;

    // The logged-in flag of the session state ("Trennen" follows it).
    bool LoggedIn() const;

    // --- connect and disconnect ---
    void btConnectClick();
    void btInterruptClick();
    void OnlineTimerTimer();

    // --- navigation ---
    // Changes the server's folder and rebuilds both lists. From a handler it runs as an
    // operation of its own; inside a running operation it is a step of that operation
    // (errors then travel to it). Does nothing while logged out.
    void Tz_FtpChangeDir(const std::string& folder);
    void lvDirectoryDblClick();
    void bnPrevDirClick();
    void edServerFilterKeyUp(int key);
    void edServerFilterClick();
    void sAllServerClick();
    void edCurDirEnter();
    void lbDirectoryKeyUp(int key);
    void lbFilesKeyUp(int key);

    // --- display ---
    void lbFilesDrawItem(TzListBox* list, QPainter& painter, int r, const QRect& rect, const TzDrawState& state);
    void lbDirectoryDrawItem(TzListBox* list, QPainter& painter, int r, const QRect& rect, const TzDrawState& state);
    void sgServerFilesDrawCell(TzHeaderGrid* grid, QPainter& painter, int col, int row, const QRect& rect);
    void sgServerFilesMouseDown(int x, int y);
    void sgServerFilesMouseUp();
    void lbFilesClick();
    // The text a user sees in a row, for screen readers.
    QString FileRowText(int visibleRow) const;
    QString FolderRowText(int row) const;

    // Started by the Delete key in the file list (the server delete command).
    std::function<void()> OnDeleteKey;
    // Whether a transfer's work events are running (the transfers controller answers).
    std::function<bool()> TransferActive;

    // The file list's sort and the size of all its files, as the counter shows it.
    TQfSortOrder Sort;
    std::string TotalSizeText;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetServerFileInfo(const QString& text);
    // Logged out with empty lists, after a login that failed.
    void ShowLoggedOut();
    void ConnectSteps(TIdRemoteSession& session);
    // The server field into the protocol, the login's host and port and, for FTP, the
    // protection (withoutScheme for a host typed without one).
    static bool ReadServerField(const std::string& text, TIdTlsMode withoutScheme, TQfProtocol& protocol,
                                TIdSessionLogin& login, TIdTlsMode& tls, std::string* error);
    void ChangeDirStep(TIdRemoteSession& session, const std::string& folder);
    void FillLists(TIdRemoteSession& session);
    void SetTransferButtons(bool transferRunning);
    const TIdFTPListItem* ListingItem(int index) const;
    void Wire();

    TQfRemotePaneWidgets w;
    TQfSessionRunner& m_runner;
    TQfSessionState& m_state;
    TQfConnectionLog& m_log;
    TQfLocalPane& m_localPane;
    // An Enter in the mask box has listed; until the event loop turns or the mask is edited.
    bool m_maskEntered = false;
    const QObject* m_dirList = nullptr; // the folder list, compared by address only
    bool m_dirEnterDown = false;        // Enter went down in the folder list
    bool m_folderEntered = false;       // the last folder change got past its CWD
};
