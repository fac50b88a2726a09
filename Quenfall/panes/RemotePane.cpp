#include "RemotePane.h"

#include "ConnectionLog.h"
#include "InternetQuestion.h"
#include "LocalPane.h"
#include "QfApplication.h"
#include "QfImages.h"
#include "QfModal.h"
#include "QfSessionRunner.h"
#include "QfSessionState.h"
#include "QuenfallOptions.h"
#include "TzAlignPanel.h"
#include "TzFileListBox.h"
#include "TzHeaderGrid.h"
#include "TzListBox.h"
#include "TzStatusBar.h"
#include "Tz_dialogs.h"
#include "Tz_ini.h"
#include "Tz_text.h"

#include "IdDateTime.h"
#include "IdFTPLPMList.h"
#include "IdFTPListItemClasses.h"
#include "IdRemoteSession.h"
#include "IdText.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <string_view>

int TheColor = 0;

namespace {

// Qt reports the main key as Key_Return and the keypad key as Key_Enter, so both are tested.
bool IsEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// "dd.mm.yyyy hh:mm", as the date column shows it.
std::string DateText(TDateTime value)
{
    const TIdDateTimeParts p = IdDecodeDateTime(value);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d", p.Day, p.Month, p.Year, p.Hour, p.Minute);
    return buf;
}

} // namespace

// --- rows ---

int Qf_ListingIndex(const std::string& row, int field)
{
    unsigned long long value = 0;
    // -1 stands for a field that is not a usable number; ListingItem answers it with null, so
    // callers can pass it on unchecked.
    return IdTryParseDigits(GetFieldStr(TzSepRecord, row, field), INT_MAX, value) ? int(value) : -1;
}

// Cuts at the last dot and keeps the dot: "a.tar.gz" gives ".gz", ".profile" gives ".profile", and
// a name without a dot gives an empty text.
std::string Qf_FileExt(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// Rows are sorted as text, so each key must be built so that text order is also the wanted order.
// sortColumn is compared with the header titles.
std::string Qf_RemoteSortKey(const TIdFTPListItem& item, const std::string& sortColumn)
{
    if (sortColumn == "Name")
        return item.FileName();
    if (sortColumn == "Typ")
        return Qf_FileExt(item.FileName());
    if (sortColumn == "Größe") {
        std::string digits = std::to_string(item.Size);
        // Without leading zeros "950" would sort after "1200"; padded to 11 digits they are
        // "00000000950" and "00000001200" and sort by value.
        if (digits.size() < 11)
            digits.insert(0, 11 - digits.size(), '0');
        return digits;
    }
    if (sortColumn == "Datum") {
        const TIdDateTimeParts p = IdDecodeDateTime(item.ModifiedDate);
        char buf[32];
        // The largest unit comes first and each part has a fixed width, so text order is time
        // order: 5 March 2024, 9:07 gives "2024030509:07".
        std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d:%02d", p.Year, p.Month, p.Day, p.Hour, p.Minute);
        return buf;
    }
    // An unknown column title gives an empty key. The row still gets its separators, so the name
    // and the index keep their field numbers.
    return {};
}

std::vector<std::string> Qf_SplitMasks(const std::string& maskText)
{
    std::vector<std::string> masks;
    // Fields are numbered from 1, so "*.txt;*.log" is read as fields 1 and 2.
    const int n = GetFieldsCount(';', maskText);
    for (int k = 1; k <= n; ++k)
        masks.push_back(GetFieldStr(';', maskText, k));
    return masks;
}

bool Qf_IsListingSummary(const std::string& rawLine)
{
    size_t i = 0;
    while (i < rawLine.size() && rawLine[i] == ' ')
        ++i;
    // i is at most the length of the line, so compare does not throw on an empty or all-blank
    // line; it just finds no match.
    if (rawLine.compare(i, 5, "total") != 0)
        return false;
    i += 5;
    const size_t blanks = i;
    while (i < rawLine.size() && (rawLine[i] == ' ' || rawLine[i] == '\t'))
        ++i;
    // At least one blank and then a digit must follow: "total 48" is a summary, while "total",
    // "total48" and "total.txt" are not.
    return i > blanks && i < rawLine.size() && rawLine[i] >= '0' && rawLine[i] <= '9';
}

// Builds two row layouts. A folder row is name, index; a file row is sort key, name with
// permissions as a subfield, index. So the index is field 2 for folders and field 3 for files, and
// readers of the rows depend on these numbers. Folders ignore the masks, and Total adds up just
// the files that pass them.
TQfRemoteRows Qf_BuildRemoteRows(const TIdFTPListItems& items, const std::string& sortColumn,
                                 const std::string& maskText)
{
    TQfRemoteRows rows;
    const std::vector<std::string> masks = Qf_SplitMasks(maskText);
    const int count = items.Count();
    for (int i = 0; i < count; ++i) {
        const TIdFTPListItem& item = items[i];
        const std::string index = std::to_string(i);
        if (item.ItemType == ditDirectory) {
            std::string row;
            row.reserve(item.FileName().size() + index.size() + 1);
            row += item.FileName();
            row += TzSepRecord;
            row += index;
            rows.Folders.push_back(std::move(row));
            continue;
        }
        bool shown = false;
        // One matching mask is enough, and the break keeps a file that matches two masks from
        // being looked at further. Without any mask no file is shown.
        for (const std::string& mask : masks)
            if (Tz_Like(item.FileName(), mask)) {
                shown = true;
                break;
            }
        if (!shown)
            continue;
        const std::string key = Qf_RemoteSortKey(item, sortColumn);
        // A fact line (MLSD) has no permission column: its UNIX.mode fact as "-rw-r--r--"
        // stands in, else the perm fact.
        std::string factPerm;
        // perm is only a view, into item.Data or into factPerm. That is why factPerm is declared
        // outside the if block: it has to live until the row is put together.
        std::string_view perm = item.Data;
        // Compares the exact type, which is what makes the static_cast below valid. An item of any
        // other type keeps the start of its raw line.
        if (typeid(item) == typeid(TIdMLSTFTPListItem)) {
            const auto& facts = static_cast<const TIdMLSTFTPListItem&>(item);
            factPerm = facts.UnixModeAvail ? IdMLSTUnixPermText(facts) : std::string(facts.PermissionDisplay.View());
            perm = factPerm;
        }
        // Ten characters hold the type letter and the nine permission letters, as in "-rw-r--r--";
        // a shorter text is taken whole.
        perm = perm.substr(0, 10);
        std::string row;
        row.reserve(key.size() + item.FileName().size() + perm.size() + index.size() + 3);
        row += key;
        row += TzSepRecord;
        row += item.FileName();
        row += TzSepSubField;
        row += perm;
        row += TzSepRecord;
        row += index;
        rows.Files.push_back(std::move(row));
        rows.Total += item.Size;
    }
    return rows;
}

// Turns a visible row into a stored row, or back, as the mapping is its own inverse. With count 5
// and down false, row 0 becomes 4 and row 4 becomes 0. An r outside the list gives a result
// outside it too, so callers check the range.
int GetIx(int r, bool down, int count) { return down ? r : count - r - 1; }

void DrawFileIcon(const TzImageList& images, QPainter& painter, const QRect& rect, const std::string& fileName)
{
    const std::string ext = IdLower(Qf_FileExt(fileName));
    int picture = picBlank;
    if (ext == ".txt")
        picture = picText;
    else if (ext == ".exe")
        picture = picProgram;
    else if (ext == ".zip")
        picture = picArchive;
    else if (!ext.empty() &&
             std::string_view(".bmp.jpg.jpeg.png.ico.psd.pixpd.gif").find(ext) != std::string_view::npos)
        picture = picPicture;
    else if (ext == ".pdf")
        picture = picPdf;
    images.Draw(painter, rect.left() + 2, rect.top() + 2, picture, true);
}

// --- the pane ---

TQfRemotePane::TQfRemotePane(QObject* owner, const TQfRemotePaneWidgets& widgets, TQfSessionRunner& runner,
                             TQfSessionState& state, TQfConnectionLog& log, TQfLocalPane& localPane)
    : QObject(owner), w(widgets), m_runner(runner), m_state(state), m_log(log), m_localPane(localPane)
{
    Wire();
}

// The draw and text callbacks are plain function objects that captured this. Unlike the
// connections they do not end with the object, so a later repaint would call into a destroyed
// pane. The widgets must still exist when this runs.
TQfRemotePane::~TQfRemotePane()
{
    w.lbFiles->OnDrawItem = nullptr;
    w.lbDirectory->OnDrawItem = nullptr;
    w.sgServerFiles->OnDrawCell = nullptr;
    w.lbFiles->OnAccessibleText = nullptr;
    w.lbDirectory->OnAccessibleText = nullptr;
}

void TQfRemotePane::Wire()
{
    // Connected in this controller's name, so they end with it.
    connect(w.btConnect, &QPushButton::clicked, this, [this] { btConnectClick(); });
    connect(w.btInterrupt, &QPushButton::clicked, this, [this] { btInterruptClick(); });
    connect(w.OnlineTimer, &QTimer::timeout, this, [this] { OnlineTimerTimer(); });
    connect(w.lbDirectory, &TzListBox::DblClick, this, [this] { lvDirectoryDblClick(); });
    connect(w.lbDirectory, &TzListBox::KeyUp, this, [this](int key, Qt::KeyboardModifiers) { lbDirectoryKeyUp(key); });
    m_dirList = w.lbDirectory;
    w.lbDirectory->installEventFilter(this);
    // Enter in "Kennwort" is the last step of typing a login.
    connect(w.edPassword, &QLineEdit::returnPressed, this, [this] {
        if (w.btConnect->isEnabled())
            btConnectClick();
    });
    connect(w.bnPrevDir, &QToolButton::clicked, this, [this] { bnPrevDirClick(); });
    connect(w.sAllServer, &QToolButton::clicked, this, [this] { sAllServerClick(); });
    connect(w.edServerFilter, &QComboBox::activated, this, [this](int) {
        if (!m_maskEntered) // Enter on a mask of the list has listed already
            edServerFilterClick();
    });
    // Enter as the line edit sees it: the box hands its key events to the line edit
    // directly, past any event filter. One Enter lists once: the same key may reach the
    // line edit twice (it passes Enter on to the box), and the box takes a typed mask
    // that its list holds as chosen.
    connect(w.edServerFilter->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (m_maskEntered)
            return;
        edServerFilterKeyUp(Qt::Key_Return);
        m_maskEntered = true;
        QTimer::singleShot(0, this, [this] { m_maskEntered = false; });
    });
    connect(w.edServerFilter->lineEdit(), &QLineEdit::textEdited, this, [this] { m_maskEntered = false; });
    connect(w.edCurDir, &QLineEdit::returnPressed, this, [this] { edCurDirEnter(); });
    connect(w.lbFiles, &TzListBox::Click, this, [this] { lbFilesClick(); });
    connect(w.lbFiles, &TzListBox::KeyUp, this, [this](int key, Qt::KeyboardModifiers) { lbFilesKeyUp(key); });
    connect(w.sgServerFiles, &TzHeaderGrid::MouseDown, this,
            [this](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) { sgServerFilesMouseDown(x, y); });
    connect(w.sgServerFiles, &TzHeaderGrid::MouseUp, this,
            [this](Qt::MouseButton, Qt::KeyboardModifiers, int, int) { sgServerFilesMouseUp(); });
    w.lbFiles->OnDrawItem = [this](TzListBox* list, QPainter& p, int r, const QRect& rect, const TzDrawState& s) {
        lbFilesDrawItem(list, p, r, rect, s);
    };
    w.lbDirectory->OnDrawItem = [this](TzListBox* list, QPainter& p, int r, const QRect& rect, const TzDrawState& s) {
        lbDirectoryDrawItem(list, p, r, rect, s);
    };
    w.sgServerFiles->OnDrawCell = [this](TzHeaderGrid* grid, QPainter& p, int col, int row, const QRect& rect) {
        sgServerFilesDrawCell(grid, p, col, row, rect);
    };
    w.lbFiles->OnAccessibleText = [this](int row) { return FileRowText(row); };
    w.lbDirectory->OnAccessibleText = [this](int row) { return FolderRowText(row); };

    w.lbFiles->setAccessibleName(QStringLiteral("Dateien auf FTPserver"));
    w.lbDirectory->setAccessibleName(QStringLiteral("Verzeichnisse auf FTPserver"));
}

bool TQfRemotePane::LoggedIn() const { return m_state.LoggedIn(); }

bool TQfRemotePane::eventFilter(QObject* watched, QEvent* event)
{
    // Enter counts in the folder list only when it went down there: the release of the
    // Enter that closed a message box reaches the list too.
    if (watched == m_dirList && event->type() == QEvent::KeyPress && IsEnterKey(static_cast<QKeyEvent*>(event)->key()))
        m_dirEnterDown = true;
    else if (watched == m_dirList && event->type() == QEvent::FocusOut)
        m_dirEnterDown = false;
    return QObject::eventFilter(watched, event);
}

// --- connect and disconnect ---

void TQfRemotePane::btConnectClick()
{
    if (m_runner.Busy()) {
        // Ends the running operation first, then connects.
        m_runner.RunPreempting([this] { btConnectClick(); });
        return;
    }
    // The local folder the user typed becomes the current one.
    m_localPane.TakeTypedFolder();

    TIdSessionLogin login;
    login.User = w.edUserID->text().toStdString();
    login.Password = w.edPassword->text().toStdString();
    std::string portError;
    TIdTlsMode tls = TIdTlsMode::Plain;
    TQfProtocol protocol = TQfProtocol::Ftp;
    if (!ReadServerField(w.edFTPHost->text().toStdString(), TlsWithoutScheme, protocol, login, tls, &portError)) {
        TzMessageRequest req;
        req.parent = w.Window;
        req.icon = QMessageBox::Warning;
        req.text = QString::fromStdString(portError);
        Tz_MessageBox(req);
        return;
    }

    m_log.Clear();
    m_runner.ApplyPassive();

    if (InternetQuestion) {
        Tf_InternetQuestion dlg(w.Window);
        if (!CheckOnlineStatus)
            dlg.rbLAN->setChecked(true);
        if (Qf_ExecModal(dlg) != QDialog::Accepted)
            return;
        CheckOnlineStatus = !dlg.rbLAN->isChecked();
        SaveIniBool("Internet", "CheckOnlineStatus", CheckOnlineStatus);
    }

    m_runner.SetLogin(login);
    m_runner.SetTlsMode(tls);
    m_runner.SetProtocol(protocol);
    m_runner.Run([this](TIdRemoteSession& session) { ConnectSteps(session); });
}

bool TQfRemotePane::ReadServerField(const std::string& text, TIdTlsMode withoutScheme, TQfProtocol& protocol,
                                    TIdSessionLogin& login, TIdTlsMode& tls, std::string* error)
{
    protocol = Qf_ServerProtocol(text);
    if (protocol == TQfProtocol::Sftp)
        return Qf_ParseSftpServerField(text, login, error);
    return Qf_ParseServerAddress(text, withoutScheme, login.Host, login.Port, tls, error);
}

void TQfRemotePane::ConnectSteps(TIdRemoteSession& session)
{
    // A connection left open by a failed operation is logged out first.
    if (session.Connected()) {
        w.bnUpload->setEnabled(true);
        w.bnDownload->setEnabled(true);
        try {
            if (TransferActive && TransferActive() && session.TransferRunning())
                session.Abort();
            session.Quit();
        } catch (...) {
            w.lbFiles->Clear();
            throw;
        }
        w.lbFiles->Clear();
    }
    try {
        try {
            m_runner.Connect();
        } catch (...) {
            // No login: nothing of an earlier server stays on show beside it.
            if (!m_runner.Interrupted())
                ShowLoggedOut();
            throw;
        }
        m_state.SetLoggedIn(true);
        m_state.SetOnline(TQfOnline::Online);
        try {
            ChangeDirStep(session, m_state.CurrentFolder());
        } catch (...) {
            // A start folder the server refuses (the last server's, say): the error box,
            // then the folder the login gave, which exists. A failed listing of the
            // folder itself leaves that folder shown, as any failed listing does.
            if (m_runner.Interrupted() || m_folderEntered || !session.Connected())
                throw;
            m_runner.Modal([] { return int(QfApplication::HandleCurrentException()); });
            m_runner.CheckInterrupted();
            try {
                ChangeDirStep(session, session.CurrentDir());
            } catch (...) {
                if (!m_runner.Interrupted())
                    ShowLoggedOut();
                throw;
            }
        }
        if (w.lbFiles->Count() > 0)
            w.lbFiles->SetItemIndex(0);
        else
            lbFilesClick(); // the counter, not "Nicht verbunden.", beside a folder without files
    } catch (...) {
        try {
            m_runner.DisconnectIfConnected();
        } catch (...) {
            // The connect's own error is the one to report.
        }
        throw;
    }
    m_runner.DisconnectIfConnected();
}

void TQfRemotePane::ShowLoggedOut()
{
    if (m_state.Online() == TQfOnline::Online)
        m_state.SetOnline(TQfOnline::Offline);
    m_state.SetLoggedIn(false);
    SetServerFileInfo(QStringLiteral("Nicht verbunden."));
    w.lbDirectory->Clear();
    w.lbFiles->Clear();
    w.bnUpload->setEnabled(false);
    w.bnDownload->setEnabled(false);
}

void TQfRemotePane::btInterruptClick()
{
    if (m_runner.Busy()) {
        m_runner.RunPreempting([this] { btInterruptClick(); });
        return;
    }
    m_runner.Run([this](TIdRemoteSession& session) {
        if (session.Connected()) {
            session.Quit();
            session.Disconnect(true);
            m_state.SetOnline(TQfOnline::Offline);
        } else if (m_state.Online() == TQfOnline::Online) {
            // Logged out: the title icons turn grey again.
            m_state.SetOnline(TQfOnline::Offline);
        }
        m_state.SetLoggedIn(false);
        SetServerFileInfo(QStringLiteral("Nicht verbunden."));
        m_log.Clear();
        w.lbDirectory->Clear();
        w.lbFiles->Clear();
        w.bnUpload->setEnabled(false);
        w.bnDownload->setEnabled(false);
    });
}

void TQfRemotePane::OnlineTimerTimer()
{
    // The old value tells whether the state has changed since the last tick, so the pixmaps are
    // swapped on a change and not at every tick.
    const int old = TheColor;
    TheColor = m_state.Online() == TQfOnline::Online ? 0x8080FF : 0; // R255 G128 B128
    const bool hasUser = !w.edUserID->text().isEmpty();
    if (w.btConnect->isEnabled() != hasUser)
        w.btConnect->setEnabled(hasUser);
    if (TheColor != old) {
        const bool grey = TheColor == 0;
        w.iHome->setPixmap((grey ? w.iCompGrey : w.iCompBlue)->pixmap());
        w.IServer->setPixmap((grey ? w.ErdeGrau : w.ErdeBlau)->pixmap());
    }
}

// --- navigation ---

void TQfRemotePane::Tz_FtpChangeDir(const std::string& folder)
{
    // folder is captured by value, so the step does not depend on the caller's string. Callers
    // often pass the state's current folder, which the step itself sets.
    m_runner.Run([this, folder](TIdRemoteSession& session) { ChangeDirStep(session, folder); });
}

void TQfRemotePane::SetTransferButtons(bool transferRunning)
{
    w.bnUpload->setEnabled(!transferRunning);
    w.bnDownload->setEnabled(!transferRunning);
    w.bnAbort->setEnabled(transferRunning);
}

void TQfRemotePane::ChangeDirStep(TIdRemoteSession& session, const std::string& folder)
{
    if (!LoggedIn())
        return;
    m_runner.EnsureConnected(m_state.CurrentFolder());
    m_folderEntered = false;
    session.ChangeDir(folder);
    m_folderEntered = true;
    session.SetTransferType(TIdFTPTransferType::ftASCII);
    m_state.SetCurrentFolder(session.CurrentDir());
    w.lbFiles->Clear();
    w.lbDirectory->Clear();
    // Nothing shows the old listing any more; a big folder need not fit twice.
    session.ClearListing();
    SetTransferButtons(true);
    try {
        session.List();
    } catch (...) {
        SetTransferButtons(false);
        throw;
    }
    SetTransferButtons(false);
    m_runner.CheckInterrupted(); // an aborted listing is not shown as the folder's content
    FillLists(session);
    m_runner.DisconnectIfConnected();
}

void TQfRemotePane::FillLists(TIdRemoteSession& session)
{
    // A big listing takes a while to sort out: the window gets its turn between steps.
    session.Listing();
    m_runner.ProcessEvents();
    m_runner.CheckInterrupted();
    TQfRemoteRows rows =
        Qf_BuildRemoteRows(session.Listing(), Sort.Column, w.edServerFilter->currentText().toStdString());
    m_runner.ProcessEvents();
    m_runner.CheckInterrupted();
    Tz_SortRows(rows.Files, [this] { m_runner.ProcessEvents(); });
    m_runner.CheckInterrupted();
    const int64_t total = rows.Total;
    for (TzListBox* list : {w.lbFiles, w.lbDirectory}) {
        if (list == w.lbFiles)
            list->SetRows(std::move(rows.Files), true);
        else
            list->SetRows(std::move(rows.Folders));
        // A block-count summary that became an entry is not a file or folder.
        if (list->Count() > 0) {
            const int index = Qf_ListingIndex(list->Item(0), list == w.lbFiles ? 3 : 2);
            const TIdFTPListItem* item = ListingItem(index);
            if (item && Qf_IsListingSummary(item->Data))
                list->Delete(0);
        }
    }
    TotalSizeText = GetSizeStr(total);
    if (w.lbFiles->Count() > 0) {
        w.lbFiles->SetItemIndex(0);
        lbFilesClick();
    }
}

void TQfRemotePane::lvDirectoryDblClick()
{
    const int row = w.lbDirectory->ItemIndex();
    if (row < 0)
        return;
    Tz_FtpChangeDir(GetFieldStr(TzSepRecord, w.lbDirectory->Item(row), 1));
}

void TQfRemotePane::bnPrevDirClick() { Tz_FtpChangeDir(".."); }

void TQfRemotePane::edServerFilterKeyUp(int key)
{
    if (IsEnterKey(key))
        Tz_FtpChangeDir(m_state.CurrentFolder());
}

void TQfRemotePane::edServerFilterClick() { Tz_FtpChangeDir(m_state.CurrentFolder()); }

void TQfRemotePane::sAllServerClick()
{
    if (m_runner.Busy())
        return; // a nested click changes nothing, not even the mask
    w.edServerFilter->setCurrentText(QStringLiteral("*.*"));
    Tz_FtpChangeDir(m_state.CurrentFolder());
}

void TQfRemotePane::edCurDirEnter() { Tz_FtpChangeDir(m_state.CurrentFolder()); }

void TQfRemotePane::lbDirectoryKeyUp(int key)
{
    if (!IsEnterKey(key))
        return;
    const bool pressedHere = m_dirEnterDown;
    m_dirEnterDown = false;
    if (pressedHere)
        lvDirectoryDblClick();
}

void TQfRemotePane::lbFilesKeyUp(int key)
{
    if (key == Qt::Key_Delete) {
        if (OnDeleteKey && w.lbFiles->ItemIndex() >= 0)
            OnDeleteKey();
        return;
    }
    // Moving the current row with the keys updates the counter as a click does.
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        lbFilesClick();
        break;
    default:
        break;
    }
}

// --- display ---

const TIdFTPListItem* TQfRemotePane::ListingItem(int index) const
{
    if (index < 0)
        return nullptr;
    try {
        TIdFTPListItems& items = m_runner.Session().Listing();
        // The pointer leads into the session's listing and is good only until that is cleared or
        // read again, so use it at once and do not store it. An index past the end gives null.
        return index < items.Count() ? &items[index] : nullptr;
    } catch (...) {
        return nullptr; // drawing never raises
    }
}

void TQfRemotePane::lbFilesDrawItem(TzListBox* list, QPainter& p, int r, const QRect& rect, const TzDrawState&)
{
    const int count = list->Count();
    if (count == 0)
        return;
    const int entry = GetIx(r, Sort.Down, count);
    if (entry < 0 || entry >= count)
        return;
    const TIdFTPListItem* e = ListingItem(Qf_ListingIndex(list->Item(entry), 3));
    if (!e)
        return;
    const QBrush brush = p.brush();
    p.fillRect(rect, brush);
    const int w0 = w.sgServerFiles->ColWidth(0);
    const int w1 = w.sgServerFiles->ColWidth(1);
    const int w2 = w.sgServerFiles->ColWidth(2);
    const int w3 = w.sgServerFiles->ColWidth(3);
    const QFontMetrics fm(p.font());
    const auto width = [&fm](const std::string& s) { return fm.horizontalAdvance(QString::fromUtf8(s)); };
    const int textTop = rect.top() + 2;
    const QRect nameRect(rect.left() + 22, textTop, std::max(0, w0 - 22), rect.height() - 2);
    p.drawText(nameRect, Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8(FitStrLen(w0 - 25, width, e->FileName())));
    DrawFileIcon(*w.Images, p, rect, e->FileName());
    QRect t(rect.left() + w0, textTop, w1, rect.bottom() - textTop + 1);
    p.fillRect(t, brush);
    p.drawText(t, Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8(Qf_FileExt(e->FileName())));
    t.moveLeft(t.left() + w1);
    t.setWidth(w2);
    p.fillRect(t, brush);
    p.drawText(t, Qt::AlignRight | Qt::AlignTop, QString::fromUtf8(GetSizeStr(e->Size) + "  "));
    t.moveLeft(t.left() + w2);
    t.setWidth(w3);
    p.fillRect(t, brush);
    p.drawText(t, Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8(" " + DateText(e->ModifiedDate)));
}

void TQfRemotePane::lbDirectoryDrawItem(TzListBox* list, QPainter& p, int r, const QRect& rect, const TzDrawState&)
{
    if (r < 0 || r >= list->Count())
        return;
    const TIdFTPListItem* e = ListingItem(Qf_ListingIndex(list->Item(r), 2));
    if (!e)
        return;
    p.fillRect(rect, p.brush());
    p.drawText(QRect(rect.left() + 25, rect.top() + 2, rect.width() - 25, rect.height() - 2),
               Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8(e->FileName()));
    w.Images->Draw(p, rect.left() + 3, rect.top() + 2, picFolder, true);
}

void TQfRemotePane::sgServerFilesDrawCell(TzHeaderGrid* grid, QPainter& p, int col, int, const QRect& rect)
{
    p.fillRect(rect, QColor(255, 85, 85));
    p.setBrush(Qt::NoBrush);
    p.setPen(Qt::black);
    const std::string text = grid->Cell(col);
    const bool sortColumn = text == Sort.Column;
    QFont f = p.font();
    f.setBold(sortColumn);
    p.setFont(f);
    p.drawText(QRect(rect.left() + 4, rect.top() + 2, rect.width() - 4, rect.height() - 2),
               Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8(text));
    if (sortColumn)
        p.drawText(QRect(rect.right() - 13, rect.top() + 4, 13, rect.height() - 4), Qt::AlignLeft | Qt::AlignTop,
                   Sort.Down ? QStringLiteral("v") : QStringLiteral("^"));
}

void TQfRemotePane::sgServerFilesMouseDown(int x, int)
{
    int col = w.sgServerFiles->ColumnAt(x);
    if (col < 0)
        col = 2;
    const std::string text = w.sgServerFiles->Cell(col);
    if (text == Sort.Column) {
        // Flipping the direction touches no server.
        Sort.Down = !Sort.Down;
        w.lbFiles->viewport()->update();
        if (w.lbFiles->Count() > 0)
            w.lbFiles->SetItemIndex(0);
        w.lbFiles->scrollToTop();
    } else {
        if (m_runner.Busy())
            return; // a new column needs the server
        Sort.Column = text;
        Tz_FtpChangeDir(m_state.CurrentFolder());
        w.lbFiles->viewport()->update();
    }
    lbFilesClick();
    w.sgServerFiles->viewport()->update();
}

void TQfRemotePane::sgServerFilesMouseUp() { w.lbFiles->setFocus(); }

// The info text at the right end of the transfer bar is as wide as its text.
void TQfRemotePane::SetServerFileInfo(const QString& text)
{
    w.pnServerFileInfo->setText(text);
    // Measured with the file list's font. The new width matters to the layout, so an aligning
    // parent is told to place its children again.
    w.pnServerFileInfo->resize(w.lbFiles->fontMetrics().horizontalAdvance(text) + 4, w.pnServerFileInfo->height());
    if (auto* panel = qobject_cast<TzAlignPanel*>(w.pnServerFileInfo->parentWidget()))
        panel->Realign();
}

void TQfRemotePane::lbFilesClick()
{
    const int count = w.lbFiles->Count();
    const int current = w.lbFiles->ItemIndex();
    const QString text = QStringLiteral(" Datei %1 von %2 ( Alle: %3)")
                             .arg(current + 1)
                             .arg(count)
                             .arg(QString::fromStdString(TotalSizeText));
    SetServerFileInfo(text);
    if (count > 0 && current >= 0) {
        const std::string& row = w.lbFiles->Item(GetIx(current, Sort.Down, count));
        w.sb->SetPanelText(4, QString::fromStdString(GetFieldStr(TzSepSubField, GetFieldStr(TzSepRecord, row, 2), 2)));
    }
}

QString TQfRemotePane::FileRowText(int visibleRow) const
{
    const int count = w.lbFiles->Count();
    if (visibleRow < 0 || visibleRow >= count)
        return {};
    const std::string& row = w.lbFiles->Item(GetIx(visibleRow, Sort.Down, count));
    const TIdFTPListItem* e = ListingItem(Qf_ListingIndex(row, 3));
    if (!e)
        return {};
    const std::string ext = Qf_FileExt(e->FileName());
    return QString::fromUtf8(e->FileName() + ", " + (ext.empty() ? std::string("ohne Typ") : ext) + ", " +
                             GetSizeStr(e->Size) + ", " + DateText(e->ModifiedDate));
}

QString TQfRemotePane::FolderRowText(int row) const
{
    if (row < 0 || row >= w.lbDirectory->Count())
        return {};
    const TIdFTPListItem* e = ListingItem(Qf_ListingIndex(w.lbDirectory->Item(row), 2));
    // A row whose index leads to no item gives an empty text, just as it is left undrawn.
    return e ? QString::fromUtf8(e->FileName()) : QString();
}
