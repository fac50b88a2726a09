// The commands that change files and folders on the server other than transfers:
// delete, rename, folders, permissions, the link copy, and the two commands that work
// on a temporary local copy (edit online, open). The main window builds the controls
// and hands them in; every server call goes through the operation runner.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <string>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QWidget;
class TIdRemoteSession;
class TIdFTPListItem;
class TQfConnectionLog;
class TQfRemotePane;
class TQfSessionRunner;
class TQfSessionState;
class TQfTransfers;
class Tf_EditAscii;
class TF_FileAttr;
class TzListBox;
class TzProgressBar;

// The controls the remote file operations work on; the window builds them.
struct TQfRemoteOpsWidgets {
    QWidget* Window = nullptr; // parent of the questions, boxes and dialogs
    TzListBox* lbFiles = nullptr;
    TzListBox* lbDirectory = nullptr;
    QLineEdit* edFTPHost = nullptr; // the host of the copied link
    QComboBox* cbTransferType = nullptr;
    TzProgressBar* pb1 = nullptr;
    // The menu commands, and the remote lists' pop-up menus whose items are found by name.
    QAction* mnu_DelFileOnServer = nullptr;
    QAction* mnu_RenFileOnServer = nullptr;
    QAction* VerzeichnisaufServererstellen1 = nullptr;
    QAction* MarkiertesVerzeichnislschen1 = nullptr;
    QMenu* PopServer = nullptr;
    QMenu* popServerDir = nullptr;
};

// German refusal when a typed name holds a line break or NUL (it would end the
// command and start another on the wire); empty when the name can be sent.
QString Qf_TypedNameProblem(const QString& name);
// The link of the current file (or folder when fileName is empty): host/folder/name.
std::string Qf_LinkText(const std::string& host, const std::string& folder, const std::string& fileName);
// The user's private folder for temporary copies inside the system's temporary folder,
// with a trailing "/": created with mode 0700 when missing; an existing one must be a
// real folder (not a link) owned by the user, else an error is raised.
std::string Qf_PrivateTempDir();
// Removes the files an earlier run left in that folder (copies opened with the desktop,
// edited online) that no process holds open now; folders and links stay. Returns how
// many were removed. Nothing happens when the folder does not exist.
int Qf_RemoveLeftoverTempFiles();

class TQfRemoteOps : public QObject {
    Q_OBJECT
public:
    // The remote pane re-reads the folder after a change; the transfers send an edited
    // copy back and show the name of the file being worked on.
    TQfRemoteOps(QObject* owner, const TQfRemoteOpsWidgets& widgets, TQfSessionRunner& runner, TQfSessionState& state,
                 TQfConnectionLog& log, TQfRemotePane& remotePane, TQfTransfers& transfers);
    // The window destroys it before the transfers, the remote pane and its widgets.
    ~TQfRemoteOps() override;

    void btDeleteClick();
    void bnRenameClick();
    void VerzeichnisaufServererstellen1Click();
    void Verzeichnisumbenennen1Click();
    void MarkiertesVerzeichnislschen1Click();
    void Dateiattribute1Click();
    void kopieren1Click();
    void OnlinealsTextbearbeiten1Click();
    void emporrDownloadffnen1Click();

    // Told when the editor is ready to show, before it is shown (tests look at it).
    std::function<void(Tf_EditAscii&)> OnEditorReady;

private:
    bool LoggedIn() const;
    std::string CurDir() const;
    // The current file's listing item, or null without a current row.
    const TIdFTPListItem* CurrentFile() const;
    const TIdFTPListItem* FileOfVisibleRow(int r) const;
    void NotConnected(const char* text);
    // Downloads name into the temporary folder, replacing an older copy; returns the path.
    std::string DownloadTemp(const TIdFTPListItem& item, const std::string& tempDir);
    void SelectFileContaining(const std::string& text);
    bool ConnectForCommand(TIdRemoteSession& session);
    // Runs one server command; when it fails, "failure: cause" goes to the connection
    // log and the error goes on to the operation's box.
    void Command(const std::string& failure, const std::function<void()>& call);
    bool AskAndRename(TIdRemoteSession& session, const std::string& oldName, const std::string& prompt, QString value,
                      std::string& newName);

    TQfRemoteOpsWidgets w;
    TQfSessionRunner& m_runner;
    TQfSessionState& m_state;
    TQfConnectionLog& m_log;
    TQfRemotePane& m_remotePane;
    TQfTransfers& m_transfers;
};
