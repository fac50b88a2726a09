// The main window: host list on the left, the server's files above, the local files
// below, the transfer bar between them, the connection log and the status bar.
// Controls are public members named as in the window's design; the window builds them
// and hands each pane's controller the ones it works on. The handlers below that only
// forward to a controller are kept where the tests (or the window itself) call them.
#pragma once

#include "QfImages.h"

#include <QMainWindow>

#include <cstdint>
#include <memory>
#include <set>
#include <string>

class QAction;
class QComboBox;
class QFileDialog;
class TQfHostList;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;
class QTreeView;
class TQfConnectionLog;
class TQfLocalPane;
class TIdAntiFreeze;
struct TIdCertificateInfo;
struct TIdTlsInfo;
enum class TIdTlsMode;
class TIdComponent;
class TIdFTP;
class TIdSFTPSession;
struct TIdSSHHostKey;
enum class TIdHostKeyAnswer;
class TIdLogEvent;
class TQfSessionRunner;
class TQfSessionState;
class TQfRemoteOps;
class TQfRemotePane;
class TQfTransfers;
class TQfQueue;
class TzAlignPanel;
class TzFileListBox;
class TzHeaderGrid;
class TzListBox;
class TzSplitter;
class TzProgressBar;
class TzStatusBar;
enum class TIdStatus;
enum class TWorkMode;

inline constexpr const char* QfMainCaption = "Morvane - Quenfall 5.1";

class Tf_QuenfallMain : public QMainWindow {
    Q_OBJECT
public:
    explicit Tf_QuenfallMain(QWidget* parent = nullptr);
    ~Tf_QuenfallMain() override;

    // --- life ---
    void FormCreate();
    void InitData();
    void FormShow();
    void FormDestroy();

    // --- layout ---
    void FormResize();
    void Splitter1Moved();
    void Splitter4Moved();
    void Panel12Resize();
    void Panel13Resize();
    // Puts the transfer buttons at the splitter s and fits the progress bars
    // (offset 7 after a splitter move or at show, 11 after a resize).
    void AlignTransferBar(QWidget* s, int offset);

    // --- menus ---
    void Beenden1Click();
    void Optionen2Click();
    void mnu_ConInfoClick();
    void Inhalt2Click();
    void Info2Click();

    // --- connection log ---
    void IdFTP1Status(TIdComponent* sender, TIdStatus status, const std::string& text);
    void IdFTP1Disconnected(TIdComponent* sender);
    void IdLogEvent1Sent(const std::string& line);
    void IdLogEvent1Received(const std::string& line);
    void IdFTP1Connected(TIdComponent* sender);
    // The log list as the panes write it.
    std::unique_ptr<TQfConnectionLog> Log;

    // --- remote pane (logic in TQfRemotePane) ---
    void btConnectClick();
    void btInterruptClick();
    void Tz_FtpChangeDir(const std::string& folder);
    void lvDirectoryDblClick();
    void bnPrevDirClick();
    void edServerFilterKeyUp(int key);
    void sAllServerClick();
    void sgServerFilesMouseDown(int x, int y);
    void lbFilesClick();
    // Every server operation runs through Runner; RemotePane holds the pane's logic.
    std::unique_ptr<TQfSessionRunner> Runner;
    // Logged in, online, current server folder: what the widgets above show.
    TQfSessionState* SessionState = nullptr;
    TQfRemotePane* RemotePane = nullptr;
    // --- transfers (the logic lives in TQfTransfers) ---
    void bnUploadClick();
    void bnDownloadClick();
    void btDownloadClick();
    void IdFTP1WorkBegin(TWorkMode mode, int64_t countMax);
    void IdFTP1Work(TWorkMode mode, int64_t count);
    void IdFTP1WorkEnd(TWorkMode mode);
    bool PlaySoundLnx(const std::string& fileName);
    TQfTransfers* Transfers = nullptr; // owned by the window
    // --- remote file operations, permissions, link, online editing (logic in RemoteOps) ---
    void btDeleteClick();
    void bnRenameClick();
    void VerzeichnisaufServererstellen1Click();
    void Verzeichnisumbenennen1Click();
    void MarkiertesVerzeichnislschen1Click();
    void Dateiattribute1Click();
    void kopieren1Click();
    void OnlinealsTextbearbeiten1Click();
    void emporrDownloadffnen1Click();
    TQfRemoteOps* RemoteOps = nullptr;
    // --- the transfer queue: whole folders, several transfers at once (logic in TQfQueue) ---
    void VerzeichnisHerunterladen1Click(); // the selected server folder into the local folder
    void VerzeichnisHochladen1Click();     // the local tree's current folder into the server folder
    TQfQueue* Queue = nullptr;             // owned by the window
    QAction* VerzeichnisHerunterladen1 = nullptr;
    QAction* VerzeichnisHochladen1 = nullptr;
    QMenu* PopLocalDir = nullptr; // the local tree's menu
    QAction* mnu_Queue = nullptr; // Extras > "Warteschlange anzeigen"
    // --- local pane (the logic lives in LocalPane) ---
    void GotoDir(const std::string& dir);
    void dir1Change();
    // Re-reads the local folder and rebuilds its list (after a file was changed there).
    void LocalRefresh();
    void SpeedButton1Click();
    void edCompFilterClick();
    void edCompFilterKeyUp(int key);
    void OpenFileClick();
    void OpenWithNotepadClick();
    void Lschen1Click();
    TQfLocalPane* LocalPane = nullptr; // owned by the window

    // Whether an engine call is waiting right now (its events are being processed).
    bool EngineBusy() const;

    // --- host list (its controller holds the logic) ---
    void UpdateHostList();
    void lbHostsClick();
    void lbHostsDblClick();
    TQfHostList* HostList = nullptr;

    // --- usability: label buddies and the smallest size at which every control works ---
    void ApplyLabelBuddies();
    void ApplyMinimumSize();
    // Enter on a focused button of the window presses it, as Space does.
    void ApplyButtonKeys();

    // --- engine components ---
    // The FTP engine of the session that Runner owns: settings and events only; every
    // network call goes through Runner.
    TIdFTP* IdFTP1 = nullptr;
    // The session for sftp:// servers, also owned by Runner (QuenfallMainSftp.cpp).
    TIdSFTPSession* IdSFTP1 = nullptr;
    // Server keys accepted "only this time": for this window's life, as every command
    // opens a connection of its own ("host:port fingerprint").
    std::set<std::string> KeysAcceptedOnce;
    std::unique_ptr<TIdLogEvent> IdLogEvent1;
    std::unique_ptr<TIdAntiFreeze> IdAntiFreeze1;

    // --- menus ---
    QMenu* mnuFile = nullptr; // "Ablage"
    QAction* Beenden1 = nullptr;
    QMenu* mnuCommands = nullptr;
    QAction* UploadausVerzeichnis1 = nullptr;
    QAction* DownloadnachVerzeichnis1 = nullptr;
    QAction* mnu_DelFileOnServer = nullptr;
    QAction* mnu_RenFileOnServer = nullptr;
    QAction* VerzeichnisaufServererstellen1 = nullptr;
    QAction* MarkiertesVerzeichnislschen1 = nullptr;
    QMenu* mnuExtras = nullptr;
    QAction* Optionen2 = nullptr;
    QAction* mnu_ConInfo = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* Inhalt2 = nullptr;
    QAction* Info2 = nullptr;
    QMenu* PopServer = nullptr;
    QMenu* popServerDir = nullptr;
    QMenu* PopComp = nullptr;
    QMenu* PopHomeDir = nullptr;

    // --- top bar ---
    TzAlignPanel* pnFuncMain = nullptr;
    QPushButton* bnSelect = nullptr;
    QPushButton* btConnect = nullptr;
    QPushButton* btInterrupt = nullptr;
    QLineEdit* edFTPHost = nullptr;
    QLineEdit* edUserID = nullptr;
    QLineEdit* edPassword = nullptr;

    // --- host list ---
    TzAlignPanel* pnHosts = nullptr;
    QLabel* lbServerTitle = nullptr;
    TzListBox* lbHosts = nullptr;
    TzSplitter* Splitter2 = nullptr;

    // --- panes ---
    TzAlignPanel* pnBack = nullptr;
    TzAlignPanel* pnServer = nullptr;
    TzAlignPanel* Panel1 = nullptr;
    QLabel* pnServerTitle = nullptr;
    QLabel* IServer = nullptr;
    QLineEdit* edCurDir = nullptr;
    QToolButton* bnPrevDir = nullptr;
    QComboBox* edServerFilter = nullptr;
    QToolButton* sAllServer = nullptr;
    TzListBox* lbDirectory = nullptr;
    TzSplitter* Splitter1 = nullptr;
    TzAlignPanel* Panel12 = nullptr;
    TzHeaderGrid* sgServerFiles = nullptr;
    TzListBox* lbFiles = nullptr;

    TzAlignPanel* pnFunc = nullptr;
    TzProgressBar* pb1 = nullptr;
    QProgressBar* pb2 = nullptr;
    TzAlignPanel* PnX = nullptr;
    QPushButton* bnUpload = nullptr;
    QPushButton* bnDownload = nullptr;
    QPushButton* bnAbort = nullptr;
    QComboBox* cbTransferType = nullptr;
    QLabel* pnServerFileInfo = nullptr;

    TzAlignPanel* PnComp = nullptr;
    TzAlignPanel* Panel10 = nullptr;
    QLabel* pnCompTitle = nullptr;
    QLabel* iHome = nullptr;
    QLineEdit* edCompDir = nullptr;
    QToolButton* bnGetFolder = nullptr;
    QComboBox* edCompFilter = nullptr;
    QToolButton* sAllHome = nullptr;
    QTreeView* TVDir = nullptr;
    TzSplitter* Splitter4 = nullptr;
    TzAlignPanel* Panel13 = nullptr;
    TzHeaderGrid* sgHomeFiles = nullptr;
    TzListBox* lbHomeFiles = nullptr;
    QLabel* pnCompFileInfo = nullptr;
    QLabel* iCompGrey = nullptr;
    QLabel* iCompBlue = nullptr;
    QLabel* ErdeGrau = nullptr;
    QLabel* ErdeBlau = nullptr;

    // --- log, status bar, non-visual parts ---
    TzAlignPanel* Panel7 = nullptr;
    TzListBox* DebugListBox = nullptr;
    TzStatusBar* sb = nullptr;
    // The lock at the right of the status bar: shown while logged in over TLS.
    QLabel* sbLock = nullptr;
    TzFileListBox* flb1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;
    QFileDialog* OpenDialog1 = nullptr;
    QTimer* OnlineTimer = nullptr;
    TzImageList ImList1;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Building the window's regions (the designed form).
    void BuildMenus();
    void BuildTopBar(QWidget* parent);
    void BuildHostList(QWidget* parent);
    void BuildServerPane(QWidget* parent);
    void BuildTransferBar(QWidget* parent);
    void BuildLocalPane(QWidget* parent);
    void BuildLogPanel(QWidget* parent);
    void CreateEngine();
    void CreateSessionState();
    // FTP over TLS: the certificate question, the lock, the notes on what was negotiated.
    void CreateTls();
    bool CertificateQuestion(const TIdCertificateInfo& cert);
    void ShowSecurity(const TIdTlsInfo& info, TIdTlsMode mode);
    std::unique_ptr<TIdSFTPSession> CreateSftpSession();
    TIdHostKeyAnswer AskHostKey(const TIdSSHHostKey& key);
    bool AskPassphrase(const std::string& keyFile, bool again, std::string& passphrase);
    // Called inside a catch block for an operation's error: the program's error box, or
    // the plain warning for a server key that changed.
    void ShowOperationError();
    // The controllers of the local pane and the host list (at construction) and of the
    // remote pane, the transfers and the remote operations (once the engine exists, in
    // this order: each later one works with the earlier ones).
    void CreateLocalPane();
    void CreateHostList();
    void CreateRemotePane();
    void CreateTransfers();
    void CreateRemoteOps();
    void CreateQueue();
    void ReadSettings();
    // Ends the engine call that is waiting so the window can close afterwards.
    void StopEngineForClose();
    // Placement and the remembered folders and sort settings into the settings file.
    void SaveSettings();
    // Destroys the controllers (and the size keeper) before the widgets they work on.
    void DetachControllers();

    bool m_shown = false;
    bool m_destroyed = false;
    bool m_settingsSaved = false; // since the window was last shown
    bool m_closeRetry = false;    // a refused close is tried again once the operation has unwound
    bool m_closeAgreed = false;   // the user agreed to end a running transfer by closing
    QObject* m_sizeKeeper = nullptr;
};
