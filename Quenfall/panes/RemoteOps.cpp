/*
 * Runs the user's commands on the server's files and folders: delete, rename, create, change
 * permissions, copy a link, and fetch temporary copies to edit or open. A typical command hands a
 * lambda to the session runner, which connects for the current folder, turns visible rows into
 * listing entries, calls the session through Command so that a failure is logged, checks for an
 * interruption, has the remote pane re-read the folder and disconnects. Re-reading renews the list
 * and the listing, so names are copied out before it. Temporary copies live in one per-user
 * folder, which is checked each time before it is used.
 */
#include "RemoteOps.h"

#include "ConnectionLog.h"
#include "EditAscii.h"
#include "FileAttr.h"
#include "QfApplication.h"
#include "QfLocalNames.h"
#include "QfModal.h"
#include "QfSessionRunner.h"
#include "QfSessionState.h"
#include "RemotePane.h"
#include "Transfers.h"
#include "TzListBox.h"
#include "TzProgressBar.h"
#include "Tz_desktop.h"
#include "Tz_dialogs.h"
#include "Tz_system.h"
#include "Tz_text.h"

#include "IdOutputFile.h"
#include "IdRemoteSession.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <set>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Quoted(const std::string& s)
{
    return "\xE2\x80\x9E" + s + "\xE2\x80\x9C"; // „s“
}

// Handed to TIdOutputFile as its error callback: turns the failed step and its error number into
// an exception with a German text. Steps other than Remove and Create keep the general wording
// about writing. It has to throw, as [[noreturn]] promises.
[[noreturn]] void RaiseTempFileError(TIdFileStep step, const std::string& path, int err)
{
    const char* what = "kann nicht geschrieben werden";
    if (step == TIdFileStep::Remove)
        what = "kann nicht ersetzt werden";
    else if (step == TIdFileStep::Create)
        what = "kann nicht angelegt werden";
    throw std::runtime_error("Die Datei " + Quoted(path) + " " + what + ": " + std::strerror(err));
}

// A new file of the temporary folder, created at once and written straight through. The
// old file of that name is removed first and the new one created exclusively, so a link
// planted under the name is dropped, never followed.
TIdOutputFile::Options TempFile()
{
    TIdOutputFile::Options temp;
    temp.create = TIdOutputFile::Exclusive;
    temp.writeThrough = true;
    temp.raise = RaiseTempFileError;
    return temp;
}

// Strips spaces at both ends, but not tabs or line breaks. "  rw- " has its first other character
// at 2 and its last at 4, so 4 - 2 + 1 = 3 characters remain: "rw-". Text of spaces alone gives an
// empty string.
std::string Trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

void Warn(const QString& text)
{
    TzMessageRequest req;
    req.icon = QMessageBox::Warning;
    req.text = text;
    Tz_MessageBox(req);
}

// Clears the status bar's transfer name however the step ends.
struct TransferNameGuard {
    // A reference, so the guard clears the caller's own string; that string has to outlive the
    // guard.
    std::string& name;
    ~TransferNameGuard() { name.clear(); }
};

} // namespace

// Returns the message to show, or an empty string when the name can be sent; callers test it with
// isEmpty(). The message shows the name with each offending character replaced by a space, so
// "a\nb" appears as "a b" and stays on one line.
QString Qf_TypedNameProblem(const QString& name)
{
    // FTP commands are lines ended by CR LF, so a break inside a name would end the command early
    // and the rest would be read as a command of its own.
    if (name.contains(QLatin1Char('\r')) || name.contains(QLatin1Char('\n')) || name.contains(QChar(0)))
        return QStringLiteral("Der Name \u201E%1\u201C enth\u00E4lt einen Zeilenumbruch oder ein Nullzeichen. "
                              "Solche Namen kann der Server nicht erhalten; bitte einen Namen ohne diese Zeichen "
                              "eingeben.")
            .arg(QString(name)
                     .replace(QLatin1Char('\r'), QLatin1Char(' '))
                     .replace(QLatin1Char('\n'), QLatin1Char(' '))
                     .replace(QChar(0), QLatin1Char(' ')));
    return {};
}

// Joins the parts with a slash and neither adds a scheme nor escapes characters: "host", "pub" and
// "a.txt" give "host/pub/a.txt", and an empty file name gives "host/pub".
std::string Qf_LinkText(const std::string& host, const std::string& folder, const std::string& fileName)
{
    std::string link = host + "/" + folder;
    if (!fileName.empty())
        link += "/" + fileName;
    return link;
}

// Makes or checks the user's own temporary folder and returns its path with a closing slash, so
// callers can append a file name directly. With /tmp and user 1000 that is "/tmp/quenfall-1000/".
// Throws when the folder cannot be made or fails one of the checks, so nothing gets written there.
std::string Qf_PrivateTempDir()
{
    std::string base = QDir::tempPath().toStdString();
    if (base.empty() || base.back() != '/')
        base += '/';
    const std::string dir = base + "quenfall-" + std::to_string(::getuid());
    const auto unsafe = [&dir](const char* why) {
        return std::runtime_error("Der temporäre Ordner " + Quoted(dir) + " " + why +
                                  "; aus Sicherheitsgründen wird dort nichts gespeichert.");
    };
    // An existing folder is the normal case from the second use on, so EEXIST is no error. The
    // checks below then apply alike to a folder just made and to one found in place.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("Der temporäre Ordner " + Quoted(dir) +
                                 " kann nicht angelegt werden: " + std::strerror(errno));
    struct stat st {};
    // lstat looks at the entry itself; stat would follow a link and the S_ISLNK test below could
    // never be true.
    if (::lstat(dir.c_str(), &st) != 0)
        throw std::runtime_error("Der temporäre Ordner " + Quoted(dir) + " ist nicht lesbar: " + std::strerror(errno));
    if (S_ISLNK(st.st_mode))
        throw unsafe("ist eine Verknüpfung");
    if (!S_ISDIR(st.st_mode))
        throw unsafe("ist kein Ordner");
    if (st.st_uid != ::getuid())
        throw unsafe("gehört einem anderen Benutzer");
    // The mask 077 picks the permission bits of group and others. A folder with mode 0755 leaves
    // 055, so it is set to 0700; it is refused only when that change fails.
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
        throw unsafe("ist für andere zugänglich");
    return dir + "/";
}

// Deletes regular files that earlier runs left in the temporary folder, except those still open in
// some process, and returns how many went. A folder that fails the checks makes it throw rather
// than delete.
int Qf_RemoveLeftoverTempFiles()
{
    std::string base = QDir::tempPath().toStdString();
    if (base.empty() || base.back() != '/')
        base += '/';
    struct stat st {};
    // Looked up first because Qf_PrivateTempDir would create a missing folder; with nothing there
    // the answer is simply 0.
    if (::lstat((base + "quenfall-" + std::to_string(::getuid())).c_str(), &st) != 0)
        return 0;
    const std::string dir = Qf_PrivateTempDir(); // refuses a folder that is not safely ours
    // Every file some process of this user has open now (a viewer still showing it).
    std::set<std::string> held;
    const QStringList procs = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : procs) {
        // Process folders in /proc have purely numeric names; others such as "self" or "sys" fail
        // the conversion and are skipped.
        bool isPid = false;
        pid.toInt(&isPid);
        if (!isPid)
            continue;
        // Each entry in a process's fd folder is a link to what that descriptor has open.
        // Processes whose fd folder this user may not read contribute no entries.
        const QDir fds(QStringLiteral("/proc/") + pid + QStringLiteral("/fd"));
        for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
            const std::string target = fd.symLinkTarget().toStdString();
            // Matches only at position 0, a prefix test. Because dir ends in a slash, files of
            // "quenfall-10001" are not taken for files of "quenfall-1000".
            if (target.rfind(dir, 0) == 0)
                held.insert(target);
        }
    }
    int removed = 0;
    // Hidden is included because a fetched file keeps its server name, which may begin with a dot.
    const QStringList names =
        QDir(QString::fromStdString(dir)).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const std::string path = dir + name.toStdString();
        // Each entry is looked at again right before removal: links, special files, files of
        // another owner and files found open above stay.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() || held.count(path))
            continue;
        // A file that cannot be removed is passed over and not counted, so one failure does not
        // keep the rest from being cleared.
        if (::unlink(path.c_str()) == 0)
            ++removed;
    }
    return removed;
}

// Keeps references to the runner, state, log, remote pane and transfers, so all of them have to
// outlive this object. The main menu and the two pop-up menus lead to the same handlers, so a
// command behaves alike from either place.
TQfRemoteOps::TQfRemoteOps(QObject* owner, const TQfRemoteOpsWidgets& widgets, TQfSessionRunner& runner,
                           TQfSessionState& state, TQfConnectionLog& log, TQfRemotePane& remotePane,
                           TQfTransfers& transfers)
    : QObject(owner),
      w(widgets),
      m_runner(runner),
      m_state(state),
      m_log(log),
      m_remotePane(remotePane),
      m_transfers(transfers)
{
    // Connected in this controller's name, so they end with it.
    const auto wire = [this](QObject* menu, const char* name, void (TQfRemoteOps::*handler)()) {
        // The action is found by its object name, so the strings below must match the names given
        // where the menus are built. An action that is not found is skipped without a message, and
        // its command is then missing from that menu.
        if (auto* a = menu->findChild<QAction*>(QString::fromLatin1(name)))
            connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    connect(w.mnu_DelFileOnServer, &QAction::triggered, this, [this] { btDeleteClick(); });
    connect(w.mnu_RenFileOnServer, &QAction::triggered, this, [this] { bnRenameClick(); });
    connect(w.VerzeichnisaufServererstellen1, &QAction::triggered, this,
            [this] { VerzeichnisaufServererstellen1Click(); });
    connect(w.MarkiertesVerzeichnislschen1, &QAction::triggered, this, [this] { MarkiertesVerzeichnislschen1Click(); });
    wire(w.PopServer, "OnlinealsTextbearbeiten1", &TQfRemoteOps::OnlinealsTextbearbeiten1Click);
    wire(w.PopServer, "emporrDownloadffnen1", &TQfRemoteOps::emporrDownloadffnen1Click);
    wire(w.PopServer, "Umbenennen1", &TQfRemoteOps::bnRenameClick);
    wire(w.PopServer, "kopieren1", &TQfRemoteOps::kopieren1Click);
    wire(w.PopServer, "Lschen2", &TQfRemoteOps::btDeleteClick);
    wire(w.PopServer, "Dateiattribute1", &TQfRemoteOps::Dateiattribute1Click);
    wire(w.popServerDir, "Verzeichniserstellen1", &TQfRemoteOps::VerzeichnisaufServererstellen1Click);
    wire(w.popServerDir, "Verzeichnisumbenennen1", &TQfRemoteOps::Verzeichnisumbenennen1Click);
    wire(w.popServerDir, "Verzeichnislschen1", &TQfRemoteOps::MarkiertesVerzeichnislschen1Click);
    // A handler that is already set stays in place.
    if (!m_remotePane.OnDeleteKey)
        m_remotePane.OnDeleteKey = [this] { btDeleteClick(); };
}

// The key handler captures this object, so it must not stay behind in the pane. The pane therefore
// has to exist still when this runs.
TQfRemoteOps::~TQfRemoteOps() { m_remotePane.OnDeleteKey = nullptr; }

// Runs one server command and logs the given sentence if it throws. The same exception then goes
// on to the caller, so the steps after a failed command, such as the re-read, are skipped.
void TQfRemoteOps::Command(const std::string& failure, const std::function<void()>& call)
{
    try {
        call();
    } catch (...) {
        // The operation's error box shows the reply; the log keeps what failed with it.
        // An interrupted command failed because we cut it short: nothing to keep.
        if (!m_runner.Interrupted())
            m_log.LogFailure(QString::fromStdString(failure));
        throw;
    }
}

bool TQfRemoteOps::LoggedIn() const { return m_state.LoggedIn(); }

std::string TQfRemoteOps::CurDir() const { return m_state.CurrentFolder(); }

// Maps a visible row to its listing entry in two steps: GetIx turns the row into a list position
// according to the sort direction, and field 3 of that list entry gives the index in the session's
// listing. A row or index out of range gives nullptr. The result points into the listing, so don't
// keep it across a re-read.
const TIdFTPListItem* TQfRemoteOps::FileOfVisibleRow(int r) const
{
    const int count = w.lbFiles->Count();
    if (r < 0 || r >= count)
        return nullptr;
    const int i = Qf_ListingIndex(w.lbFiles->Item(GetIx(r, m_remotePane.Sort.Down, count)), 3);
    if (i < 0)
        return nullptr;
    TIdFTPListItems& items = m_runner.Session().Listing();
    return i < items.Count() ? &items[i] : nullptr;
}

const TIdFTPListItem* TQfRemoteOps::CurrentFile() const { return FileOfVisibleRow(w.lbFiles->ItemIndex()); }

void TQfRemoteOps::NotConnected(const char* text)
{
    TzMessageRequest req;
    req.parent = w.Window;
    req.icon = QMessageBox::Information;
    req.text = QString::fromUtf8(text);
    Tz_MessageBox(req);
}

// Walks the rows from the top as the user sees them, going through GetIx, so the uppermost match
// wins in either sort direction. Without a match the selection stays as it is.
void TQfRemoteOps::SelectFileContaining(const std::string& text)
{
    const int count = w.lbFiles->Count();
    for (int r = 0; r < count; ++r) {
        if (w.lbFiles->Item(GetIx(r, m_remotePane.Sort.Down, count)).find(text) != std::string::npos) {
            w.lbFiles->SetItemIndex(r);
            w.lbFiles->SetSelected(r, true);
            w.lbFiles->setFocus();
            return;
        }
    }
}

// Opens the connection for one command in the current folder; when that fails without
// an error, says so. False when the command cannot go on.
bool TQfRemoteOps::ConnectForCommand(TIdRemoteSession& session)
{
    m_runner.EnsureConnected(CurDir());
    if (session.Connected())
        return true;
    NotConnected("FTP nicht verbunden!");
    return false;
}

// --- files ---

void TQfRemoteOps::btDeleteClick()
{
    if (!LoggedIn())
        return;
    m_runner.Run([this](TIdRemoteSession& session) {
        if (!ConnectForCommand(session))
            return;
        const TIdFTPListItem* current = CurrentFile();
        if (!current) { // no current row: nothing to delete
            // Every early exit after a successful connect closes the connection again, since
            // nothing after the return would.
            m_runner.DisconnectIfConnected();
            return;
        }
        const int count = w.lbFiles->Count();
        // Starts one past the last row, so if no file gets deleted the check after the re-read
        // fails and no row is set.
        int lastRow = count;
        const int selected = w.lbFiles->SelCount();
        std::string question = "Datei " + current->FileName();
        // The current file is named and the others are only counted: with 3 rows selected the
        // question names one and adds "und weitere 2 Dateien".
        if (selected > 1)
            question += " und weitere " + std::to_string(selected - 1) + " Dateien";
        question += " wirklich löschen?";
        if (Tz_Question(w.Window, QString(), QString::fromStdString(question)) != QMessageBox::Yes) {
            m_runner.DisconnectIfConnected();
            return;
        }
        // Names first: the rows stay as they are until the re-read.
        std::vector<std::pair<int, std::string>> victims;
        for (int r = 0; r < count; ++r)
            if (w.lbFiles->Selected(r))
                if (const TIdFTPListItem* item = FileOfVisibleRow(r))
                    victims.emplace_back(r, item->FileName());
        for (const auto& [row, name] : victims) {
            // Lives for one pass of the loop, so the name is cleared after each file and also when
            // Delete throws.
            TransferNameGuard guard{m_transfers.CurrentTransferName};
            m_transfers.CurrentTransferName = name;
            lastRow = row;
            Command("Die Datei " + name + " konnte nicht gelöscht werden", [&] { session.Delete(name); });
            // Checked after each file, so an interruption takes effect before the next delete is
            // sent.
            m_runner.CheckInterrupted();
        }
        m_remotePane.Tz_FtpChangeDir(CurDir());
        // Puts the current row where the last deleted file was. Of 10 files with rows 3 and 5
        // deleted, 8 remain and row 5 is set, as 5 <= 7. If only row 9 was deleted, 9 <= 8 fails
        // and the row is left as the re-read set it.
        if (lastRow <= w.lbFiles->Count() - 1)
            w.lbFiles->SetItemIndex(lastRow);
        m_runner.DisconnectIfConnected();
    });
}

// Asks for the new name, refuses one that would split the command line, renames on the
// server and re-reads the folder. False when nothing was renamed.
bool TQfRemoteOps::AskAndRename(TIdRemoteSession& session, const std::string& oldName, const std::string& prompt,
                                QString value, std::string& newName)
{
    if (!Tz_InputQuery(w.Window, QStringLiteral("Umbenennen"), QString::fromStdString(prompt), value))
        return false;
    // Checked before newName is written or anything is sent, so a refused name leaves both the
    // caller's string and the server untouched.
    if (const QString problem = Qf_TypedNameProblem(value); !problem.isEmpty()) {
        Warn(problem);
        return false;
    }
    newName = value.toStdString();
    // A refusal by the server leaves as an exception. False therefore means only that the user
    // cancelled or that the name was refused here.
    Command(oldName + " konnte nicht in " + newName + " umbenannt werden", [&] { session.Rename(oldName, newName); });
    m_runner.CheckInterrupted();
    m_remotePane.Tz_FtpChangeDir(CurDir());
    return true;
}

void TQfRemoteOps::bnRenameClick()
{
    if (!LoggedIn())
        return;
    std::string newName;
    // Both variables are filled in by the lambda through references and read right after Run, so
    // this relies on Run returning only when the work is done.
    bool renamed = false;
    m_runner.Run([&](TIdRemoteSession& session) {
        if (!ConnectForCommand(session))
            return;
        if (const TIdFTPListItem* current = CurrentFile()) {
            // A copy, because AskAndRename re-reads the folder and the listing entry behind
            // current may not outlast that.
            const std::string name = current->FileName();
            renamed =
                AskAndRename(session, name, "Datei " + name + " umbenennen.", QString::fromStdString(name), newName);
        }
        m_runner.DisconnectIfConnected();
    });
    if (!renamed)
        return;
    Tz_Delay(200, true);
    SelectFileContaining(newName);
}

// --- folders ---

void TQfRemoteOps::VerzeichnisaufServererstellen1Click()
{
    if (!LoggedIn())
        return;
    QString value;
    // The name is asked for and checked before Run, so no connection is held while the user types.
    // Cancelling or leaving the field empty ends the command without a message.
    if (!Tz_InputQuery(w.Window, QStringLiteral("Neues Verzeichnis auf Server"), QStringLiteral("Name:"), value) ||
        value.isEmpty())
        return;
    const QString problem = Qf_TypedNameProblem(value);
    if (!problem.isEmpty()) {
        Warn(problem);
        return;
    }
    const std::string name = value.toStdString();
    // A refusal reaches the error box with the server's text, so nobody believes the
    // folder exists.
    m_runner.Run([&](TIdRemoteSession& session) {
        m_runner.EnsureConnected(CurDir());
        Command("Das Verzeichnis " + name + " konnte nicht angelegt werden", [&] { session.MakeDir(name); });
        m_runner.CheckInterrupted();
        m_remotePane.Tz_FtpChangeDir(CurDir());
        m_runner.DisconnectIfConnected();
    });
}

void TQfRemoteOps::Verzeichnisumbenennen1Click()
{
    const int row = w.lbDirectory->ItemIndex();
    if (!LoggedIn() || row < 0)
        return;
    // Folder rows are used as list positions directly, without GetIx. The name is field 1 of the
    // entry and is copied, as the re-read after the rename renews the list.
    const std::string folder = GetFieldStr(TzSepRecord, w.lbDirectory->Item(row), 1);
    std::string newName;
    bool renamed = false;
    m_runner.Run([&](TIdRemoteSession& session) {
        if (!ConnectForCommand(session))
            return;
        // The input box starts empty here, whereas renaming a file offers the old name.
        renamed = AskAndRename(session, folder, "Verzeichnis " + folder + " umbenennen.", QString(), newName);
        m_runner.DisconnectIfConnected();
    });
    if (!renamed)
        return;
    Tz_Delay(200, true);
    for (int r = 0; r < w.lbDirectory->Count(); ++r) {
        if (w.lbDirectory->Item(r).find(newName) != std::string::npos) {
            w.lbDirectory->SetItemIndex(r);
            w.lbDirectory->SetSelected(r, true);
            w.lbDirectory->setFocus();
            break;
        }
    }
}

void TQfRemoteOps::MarkiertesVerzeichnislschen1Click()
{
    const int row = w.lbDirectory->ItemIndex();
    if (!LoggedIn() || row < 0)
        return;
    const std::string folder = GetFieldStr(TzSepRecord, w.lbDirectory->Item(row), 1);
    if (Tz_Question(w.Window, QString(), QString::fromStdString("Verzeichnis " + folder + " wirklich löschen?")) !=
        QMessageBox::Yes)
        return;
    m_runner.Run([&](TIdRemoteSession& session) {
        m_runner.EnsureConnected(CurDir());
        // True only when the entry holds the very text of the current folder. CurDir() is asked
        // anew after the move, so the reconnect and the last re-read use the folder the pane is in
        // by then, while the copied folder text still names the one to remove.
        if (folder == CurDir()) {
            // The pane leaves the folder first; the re-read closed the connection.
            m_remotePane.Tz_FtpChangeDir("..");
            m_runner.EnsureConnected(CurDir());
        }
        Command("Das Verzeichnis " + folder + " konnte nicht gelöscht werden", [&] { session.RemoveDir(folder); });
        m_runner.CheckInterrupted();
        m_remotePane.Tz_FtpChangeDir(CurDir());
        m_runner.DisconnectIfConnected();
    });
}

// --- permissions and link ---

void TQfRemoteOps::Dateiattribute1Click()
{
    const int count = w.lbFiles->Count();
    const int current = w.lbFiles->ItemIndex();
    if (count == 0 || current < 0 || current >= count)
        return;
    // Works from the list's text instead of the session's listing: field 2 of the entry holds the
    // name and the permissions as two subfields, split below.
    const std::string field =
        GetFieldStr(TzSepRecord, w.lbFiles->Item(GetIx(current, m_remotePane.Sort.Down, count)), 2);
    const std::string name = GetFieldStr(TzSepSubField, field, 1);
    const std::string perm = Trim(GetFieldStr(TzSepSubField, field, 2));

    TF_FileAttr dlg(w.Window);
    dlg.lbFile->setText(QString::fromStdString(name));
    dlg.SetPermissionText(perm);
    // Centres the dialog over the window: a window centre at (500, 400) and a dialog of 300 x 200
    // put its corner at (350, 300).
    dlg.move(w.Window->geometry().center() - QPoint(dlg.width() / 2, dlg.height() / 2));
    if (Qf_ExecModal(dlg) != QDialog::Accepted)
        return;
    const std::string mode = dlg.ModeText();
    if (mode.empty()) {
        // Bits nobody knows are never sent as cleared.
        Tz_ShowMessage(QStringLiteral("Die Rechte wurden nicht geändert: nicht alle Kästchen sind festgelegt."),
                       w.Window);
        return;
    }
    // The length 3 is needed: without it the string would end at the NUL and that character would
    // not be searched for. The name comes from the list, not from typing, but it goes into a
    // command line just the same.
    if (name.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
        Warn(Qf_TypedNameProblem(QString::fromStdString(name)));
        return;
    }
    m_runner.Run([&](TIdRemoteSession& session) {
        if (!session.Connected())
            m_runner.Connect();
        // ChangeMode is given the folder along with the name, unlike Delete and Rename above,
        // which get the name alone.
        Command("Die Rechte von " + name + " konnten nicht geändert werden",
                [&] { session.ChangeMode(CurDir(), name, mode); });
        m_runner.CheckInterrupted();
        m_runner.DisconnectIfConnected();
        // Remembered before the re-read renews the list. Afterwards the row is set again and
        // lbFilesClick is called, so the pane treats it like a click on that row.
        const int row = w.lbFiles->ItemIndex();
        m_remotePane.Tz_FtpChangeDir(CurDir());
        w.lbFiles->SetItemIndex(row);
        m_remotePane.lbFilesClick();
    });
}

void TQfRemoteOps::kopieren1Click()
{
    if (!LoggedIn())
        return;
    m_runner.Run([this](TIdRemoteSession& session) {
        if (!ConnectForCommand(session))
            return;
        const TIdFTPListItem* current = CurrentFile();
        // Without a current row the link names just the folder.
        const std::string link =
            Qf_LinkText(w.edFTPHost->text().toStdString(), CurDir(), current ? current->FileName() : std::string());
        QGuiApplication::clipboard()->setText(QString::fromStdString(link));
        m_runner.DisconnectIfConnected();
    });
}

// --- temporary copies ---

std::string TQfRemoteOps::DownloadTemp(const TIdFTPListItem& item, const std::string& tempDir)
{
    const std::string name = item.FileName();
    // The name comes from the server and is appended to tempDir as it is; one such as "../x" would
    // lead out of that folder, so an unsuitable name stops here before a file is created.
    if (!Qf_IsSafeLocalName(name))
        throw std::runtime_error("Der Dateiname " + Quoted(name) + " kann nicht als lokale Datei gespeichert werden.");
    m_transfers.TransferTotalBytes = item.Size;
    // The bar counts in units of 1000 bytes: 2,500,000 bytes give a maximum of 2500. The cap comes
    // before the cast because a 64-bit size may not fit an int.
    w.pb1->setMaximum(int(std::min<int64_t>(item.Size / 1000, INT32_MAX)));
    const std::string path = tempDir + name;
    TIdRemoteSession& session = m_runner.Session();
    // The transfer type choice, then BINARY for the download itself.
    session.SetTransferType(w.cbTransferType->currentText() == QLatin1String("ASCII") ? TIdFTPTransferType::ftASCII
                                                                                      : TIdFTPTransferType::ftBinary);
    // The later call decides, so the copy is fetched in binary even when ASCII is chosen in the
    // box.
    session.SetTransferType(TIdFTPTransferType::ftBinary);
    TIdOutputFile file(path, TempFile());
    session.Get(name, file, false);
    // Reached only when Get returned normally; an exception from it skips the commit and no path
    // is returned.
    file.Commit();
    m_runner.CheckInterrupted();
    return path;
}

void TQfRemoteOps::OnlinealsTextbearbeiten1Click()
{
    // The lambda leaves its result in path and ready. Editing starts after Run, with the
    // connection closed, so it is not held open while the user works on the text.
    std::string path;
    bool ready = false;
    m_runner.Run([&](TIdRemoteSession& session) {
        m_runner.EnsureConnected(CurDir());
        if (!session.Connected()) {
            NotConnected("FTP nicht verbunden ...");
            return;
        }
        const std::string tempDir = Qf_PrivateTempDir();
        // Every selected file is fetched; the last one is edited. Its download must
        // succeed: an older copy of the same name would send stale text back.
        std::exception_ptr lastError;
        const int count = w.lbFiles->Count();
        for (int r = 0; r < count; ++r) {
            if (!w.lbFiles->Selected(r))
                continue;
            const TIdFTPListItem* item = FileOfVisibleRow(r);
            if (!item)
                continue;
            // Both are reset for each file, so only the last selected one counts. If the second of
            // three fails and the third succeeds, the third is edited; if the third fails, path
            // stays empty and its error is raised below.
            lastError = nullptr;
            path.clear();
            try {
                path = DownloadTemp(*item, tempDir);
            } catch (const EQfInterrupted&) {
                // An interruption ends the whole command at once instead of being kept as one
                // file's error.
                throw;
            } catch (...) {
                lastError = std::current_exception();
                // Cutting a transfer short may surface as some other exception, so the runner is
                // asked before the loop goes on to the next file.
                m_runner.CheckInterrupted();
            }
        }
        // Closes the connection before a kept error is raised, as nothing after the throw would
        // run.
        m_runner.DisconnectIfConnected();
        if (lastError)
            std::rethrow_exception(lastError);
        if (path.empty())
            throw std::runtime_error("Keine Datei markiert: es gibt nichts zu bearbeiten.");
        ready = true;
    });
    if (!ready)
        return;

    QFile in(QString::fromStdString(path));
    if (!in.open(QIODevice::ReadOnly)) {
        QfApplication::ShowErrorBox(
            QString::fromStdString("Die Datei " + Quoted(path) + " kann nicht gelesen werden."));
        return;
    }
    QString text = QString::fromUtf8(in.readAll());
    in.close();
    // Lines of text: the final line break belongs to the last line.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    Tf_EditAscii editor(w.Window);
    editor.mEdit->setPlainText(text);
    editor.pnEditFile->setText(QString::fromStdString(path));
    // Optional hook, called when the editor has its text and file name but is not yet shown, since
    // Qf_ExecModal returns only after it is closed.
    if (OnEditorReady)
        OnEditorReady(editor);
    if (Qf_ExecModal(editor) != QDialog::Accepted)
        return;
    try {
        const QString edited = editor.mEdit->toPlainText();
        // Puts back the final line break taken off above: "a\nb\n" is shown as "a\nb" and saved as
        // "a\nb\n" again. An empty text is saved as an empty file, not as a single line break.
        const QByteArray bytes = edited.isEmpty() ? QByteArray() : (edited + QLatin1Char('\n')).toUtf8();
        TIdOutputFile out(path, TempFile());
        out.Write(bytes.constData(), size_t(bytes.size()));
        out.Commit();
    } catch (const std::exception& e) {
        // Shown here because this part runs outside Run. The return keeps a copy that could not be
        // saved from being uploaded.
        QfApplication::ShowErrorBox(QString::fromUtf8(e.what()));
        return;
    }
    // The saved copy goes back through the upload command, chime included.
    m_transfers.UploadThisfile(path);
}

void TQfRemoteOps::emporrDownloadffnen1Click()
{
    m_runner.Run([&](TIdRemoteSession& session) {
        m_runner.EnsureConnected(CurDir());
        if (!session.Connected()) {
            NotConnected("FTP nicht verbunden ...");
            return;
        }
        const std::string tempDir = Qf_PrivateTempDir();
        const int count = w.lbFiles->Count();
        for (int r = 0; r < count; ++r) {
            if (!w.lbFiles->Selected(r))
                continue;
            const TIdFTPListItem* item = FileOfVisibleRow(r);
            if (!item)
                continue;
            // Unlike the edit command, each file is opened as soon as it has been fetched, and a
            // failure concerns that file alone.
            try {
                const std::string path = DownloadTemp(*item, tempDir);
                // The answer may come after the window is gone.
                OpenDocument(path, [window = QPointer<QWidget>(w.Window), path] {
                    if (window)
                        Tz_ShowMessage(QString::fromStdString(Tz_NoApplicationText(path)), window);
                });
            } catch (const EQfInterrupted&) {
                throw;
            } catch (...) {
                // That file is not opened and says why; the others still are.
                m_runner.CheckInterrupted();
                // Comes after CheckInterrupted, so a download that was cut short on purpose is not
                // reported as a failure.
                m_log.ReportFailure(QStringLiteral("Die Datei ") + QString::fromStdString(item->FileName()) +
                                        QStringLiteral(" konnte nicht zum Öffnen geladen werden."),
                                    QString(), true);
            }
        }
        m_runner.DisconnectIfConnected();
    });
}
