// The commands that change files and folders on the server other than transfers:
// delete, rename, folders, permissions, the link copy, and the two commands that work
// on a temporary local copy (edit online, open). The main window keeps the handlers'
// names and forwards here; every server call goes through the operation runner.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <string>

class TIdRemoteSession;
class TIdFTPListItem;
class TQfSessionRunner;
class TQfSessionState;
class Tf_EditAscii;
class Tf_QuenfallMain;
class TF_FileAttr;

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
    TQfRemoteOps(Tf_QuenfallMain& window, TQfSessionRunner& runner, TQfSessionState& state);
    // The window destroys it before the remote pane and before its widgets.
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
    bool AskAndRename(TIdRemoteSession& session, const std::string& oldName, const std::string& prompt, QString value,
                      std::string& newName);

    Tf_QuenfallMain& w;
    TQfSessionRunner& m_runner;
    TQfSessionState& m_state;
};
