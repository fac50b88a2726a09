/*
 * Sends and fetches files for the two file lists, by button, menu command or drag and drop, and
 * shows the progress. The commands hand their work to the session runner as one operation, which
 * secures the connection, asks about existing files and moves the data through Transfer. While
 * data flows, the session's work events only note mode, count and speed; ShowFrame draws them when
 * the runner is about to process events. An abort is a flag that the next work event picks up.
 * Transfer turns it into an exception, and ReportFailure words it as a stop instead of an error.
 */
#include "Transfers.h"

#include "ConnectionLog.h"
#include "LocalPane.h"
#include "QfApplication.h"
#include "QfLocalNames.h"
#include "QfModal.h"
#include "QfSessionRunner.h"
#include "QfSessionState.h"
#include "RemotePane.h"
#include "TzFileListBox.h"
#include "TzListBox.h"
#include "TzProgressBar.h"
#include "TzStatusBar.h"
#include "Tz_desktop.h"
#include "Tz_dialogs.h"
#include "Tz_system.h"
#include "Tz_text.h"

#include "IdFTPListTypes.h"
#include "IdOutputFile.h"
#include "IdRemoteSession.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDrag>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

// In KB/s with 1024 bytes to the KB. It is zero between transfers; the progress texts read the
// copy in m_workSpeed, not this variable.
double AverageSpeed = 0;

namespace {

const char* const kDownloadError = "Fehler beim Download der Datei: ";
// Text corrected: it read "beinm".
const char* const kUploadError = "Fehler beim Upload der Datei: ";

// Wall-clock time in days since 1970, so 43,200,000 ms is 0.5. IdFTP1Work multiplies a difference
// by 86,400,000 to get milliseconds back; the two factors must stay the same.
double NowDays() { return double(QDateTime::currentMSecsSinceEpoch()) / 86400000.0; }

// The part after the last slash: "/home/a/b.txt" gives "b.txt", a path without a slash comes back
// whole, and one that ends in a slash gives an empty name.
std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A selected server file, read from the listing before anything is transferred.
struct TQfRemoteFile {
    std::string Name;
    int64_t Size = 0;
    bool Known = false; // the row led to a listing item
};

// Downloads source into the local path, replacing a file there only once the server's
// data begins, so a download the server refuses leaves an existing file as it was.
// What arrived stays on failure.
void GetReplacing(TIdRemoteSession& session, const std::string& source, const std::string& path)
{
    TIdOutputFile::Options replacing;
    replacing.create = TIdOutputFile::Replace;
    replacing.open = TIdOutputFile::OnFirstWrite;
    TIdOutputFile file(path, replacing);
    // If Get throws, Commit is not reached, and the exception goes on to the caller's handler.
    session.Get(source, file, false);
    file.Commit(); // an empty file arrives as an empty file
}

} // namespace

// Empty when no estimate is possible. Otherwise hours, minutes and seconds, each padded with a
// space to two places: 381,440,000 bytes left at 100 KB/s are 372,500 KB, so 3725 seconds, shown
// as "Zeit noch:  1: 2: 5".
QString Qf_RemainingTimeText(double speedKBs, int64_t total, int64_t done)
{
    // Written as a negated comparison so that a NaN speed is turned away along with zero and
    // negative ones. A count past the total also ends here, which can happen because the total is
    // rounded down to whole thousands.
    if (!(speedKBs > 0) || done > total)
        return {};
    const double seconds = (double(total - done) / 1024.0) / speedKBs;
    const int64_t r = int64_t(std::trunc(seconds));
    return QStringLiteral("Zeit noch: ") + QString::asprintf("%2lld:%2lld:%2lld", (long long)(r / 3600),
                                                             (long long)((r / 60) % 60), (long long)(r % 60));
}

// Two decimals with the user's decimal sign but no thousands separator: 1234.5 reads "1234,50
// KB/s" under a German locale.
QString Qf_SpeedText(double speedKBs)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(speedKBs, 'f', 2) + QStringLiteral(" KB/s");
}

TQfTransfers::TQfTransfers(QObject* owner, const TQfTransfersWidgets& widgets, TQfSessionRunner& runner,
                           TQfSessionState& state, TQfConnectionLog& log, TQfRemotePane& remotePane,
                           TQfLocalPane& localPane)
    : QObject(owner),
      w(widgets),
      m_runner(runner),
      m_state(state),
      m_log(log),
      m_remotePane(remotePane),
      m_localPane(localPane)
{
    // ShowFrame measures the time between frames with this clock, so it has to run before the
    // first work event can arrive.
    m_frameClock.start();
    Wire();
}

// The session, the runner, the status bar and the remote pane hold callbacks that capture this
// object. Unlike the Qt connections they do not end with it, so each one set here or in
// IdFTP1WorkBegin has to be taken back, or a later event would call into a destroyed controller.
TQfTransfers::~TQfTransfers()
{
    TIdRemoteSession& session = m_runner.Session();
    session.OnWorkBegin = nullptr;
    session.OnWork = nullptr;
    session.OnWorkEnd = nullptr;
    m_runner.BeforeEvents = nullptr;
    m_runner.OnBusyChanged = nullptr;
    w.sb->SetSource(nullptr);
    m_remotePane.TransferActive = nullptr;
}

// Called once, from the constructor. A callback added here on an object that outlives this one
// also needs its reset in the destructor.
void TQfTransfers::Wire()
{
    // Connected in this controller's name, so they end with it.
    connect(w.bnUpload, &QPushButton::clicked, this, [this] { bnUploadClick(); });
    connect(w.bnDownload, &QPushButton::clicked, this, [this] { bnDownloadClick(); });
    connect(w.bnAbort, &QPushButton::clicked, this, [this] { bnAbortClick(); });
    connect(w.UploadausVerzeichnis1, &QAction::triggered, this, [this] { btUploadClick(); });
    connect(w.DownloadnachVerzeichnis1, &QAction::triggered, this, [this] { btDownloadClick(); });
    // Mouse and drag events reach a scrolling list at its viewport, so the filter goes there. The
    // two addresses let eventFilter tell which list an event belongs to.
    m_remoteView = w.lbFiles->viewport();
    m_localView = w.lbHomeFiles->viewport();
    for (TzListBox* lb : {w.lbFiles, w.lbHomeFiles}) {
        lb->viewport()->installEventFilter(this);
        lb->viewport()->setAcceptDrops(true);
        lb->setDragEnabled(true); // pressing on a selected row keeps the others for the drag
    }
    TIdRemoteSession& session = m_runner.Session();
    session.OnWorkBegin = [this](TIdComponent*, TWorkMode mode, int64_t max) { IdFTP1WorkBegin(mode, max); };
    session.OnWork = [this](TIdComponent*, TWorkMode mode, int64_t count) { IdFTP1Work(mode, count); };
    session.OnWorkEnd = [this](TIdComponent*, TWorkMode mode) { IdFTP1WorkEnd(mode); };
    // The runner calls this before it processes events, which is what gives the progress noted by
    // IdFTP1Work its chance to be drawn during a running operation.
    m_runner.BeforeEvents = [this] { ShowFrame(); };
    m_remotePane.TransferActive = [this] { return TransferActive; };
    // Puts the abort note back once the operation is over, because steps after the abort write
    // their own text into the same panel. The note is cleared on both changes, so an old one
    // cannot turn up after a later operation.
    m_runner.OnBusyChanged = [this](bool busy) {
        if (!busy && !m_abortNote.isEmpty())
            w.sb->SetPanelText(4, m_abortNote);
        m_abortNote.clear();
    };
}

// --- drag and drop ---

bool TQfTransfers::Accepts(QWidget* list, const QMimeData& data) const
{
    // The server list takes rows of the local list or files from outside; the local list takes
    // nothing but server rows. Of dropped URLs just the first is looked at here, and DropOnList
    // sorts out the rest.
    if (list == w.lbFiles)
        return data.hasFormat(QLatin1String(LocalRowsMime)) ||
               (data.hasUrls() && !data.urls().isEmpty() && data.urls().front().isLocalFile());
    if (list == w.lbHomeFiles)
        return data.hasFormat(QLatin1String(RemoteRowsMime));
    return false;
}

bool TQfTransfers::DropOnList(QWidget* list, const QMimeData& data)
{
    if (!Accepts(list, data))
        return false;
    // A row drag carries no names. The commands read the selection of the source list themselves,
    // so a drop does the same as a click on the button.
    if (list == w.lbHomeFiles) {
        bnDownloadClick();
        return true;
    }
    if (data.hasFormat(QLatin1String(LocalRowsMime))) {
        bnUploadClick();
        return true;
    }
    // Folders and URLs that are not local are left out. A drop that passed Accepts can therefore
    // still end with no paths, and then nothing is started.
    std::vector<std::string> paths;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            paths.push_back(url.toLocalFile().toStdString());
    if (paths.empty())
        return false;
    UploadFiles(paths);
    return true;
}

bool TQfTransfers::eventFilter(QObject* watched, QEvent* event)
{
    // The watched object is compared by address only; events of other objects pass through
    // untouched.
    QWidget* list = watched == m_remoteView  ? static_cast<QWidget*>(w.lbFiles)
                    : watched == m_localView ? static_cast<QWidget*>(w.lbHomeFiles)
                                             : nullptr;
    if (!list)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Notes where a drag might begin. The event is still passed on, so the list does its
        // normal selecting.
        if (e->button() == Qt::LeftButton) {
            m_pressPos = e->position().toPoint();
            m_pressList = list;
        }
        return false;
    }
    case QEvent::MouseButtonRelease:
        m_pressList = nullptr;
        return false;
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        // A drag needs a press that began in this same list, the left button still down and a move
        // of at least the system's drag distance. Smaller moves stay ordinary clicks.
        if (m_pressList != list || !(e->buttons() & Qt::LeftButton) ||
            (e->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return false;
        // Forgotten before the drag starts, so one press starts at most one drag, even if the list
        // never sees the button's release.
        m_pressList = nullptr;
        auto* lb = static_cast<TzListBox*>(list);
        if (lb->SelCount() == 0)
            return false;
        auto* drag = new QDrag(list);
        auto* data = new QMimeData;
        // The format name alone tells which list the rows come from, so the payload stays empty.
        data->setData(QLatin1String(list == w.lbHomeFiles ? LocalRowsMime : RemoteRowsMime), QByteArray());
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so this cast fits both event types.
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (Accepts(list, *e->mimeData()) && e->source() != list)
            e->acceptProposedAction();
        else
            e->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        if (!Accepts(list, *e->mimeData()) || e->source() == list) {
            e->ignore();
            return true;
        }
        e->acceptProposedAction();
        // The command runs once the drag has ended; a copy of the data outlives it.
        auto* copy = new QMimeData;
        for (const QString& f : e->mimeData()->formats())
            copy->setData(f, e->mimeData()->data(f));
        // This object is the timer's context, so the call is dropped if the controller is
        // destroyed before the timer fires.
        QTimer::singleShot(0, this, [this, list, copy] {
            DropOnList(list, *copy);
            delete copy;
        });
        return true;
    }
    default:
        return false;
    }
}

// False means the user has already been told, so callers just return. The runner is given the
// current folder, and the session is then asked itself whether it is connected.
bool TQfTransfers::EnsureConnected(TIdRemoteSession& session, const char* notConnectedText)
{
    m_runner.EnsureConnected(m_state.CurrentFolder());
    if (!session.Connected()) {
        Tz_ShowMessage(QString::fromUtf8(notConnectedText), w.Window);
        return false;
    }
    return true;
}

// Binary is the base and just the exact text "ASCII" replaces it, so an unexpected entry in the
// box cannot alter file contents.
void TQfTransfers::ApplyTransferType(TIdRemoteSession& session)
{
    session.SetTransferType(TIdFTPTransferType::ftBinary);
    const QString type = w.cbTransferType->currentText();
    if (type == QLatin1String("ASCII"))
        session.SetTransferType(TIdFTPTransferType::ftASCII);
}

// The bar counts in thousands of bytes, which keeps large files within an int: 2,500,999 bytes
// give 2500. An unknown negative size becomes 0, and sizes beyond the int range stop at INT_MAX.
// m_pb1Max keeps the true 0, though the bar itself gets 1.
void TQfTransfers::SetPb1Max(int64_t bytes)
{
    m_pb1Max = std::clamp<int64_t>(bytes / 1000, 0, INT_MAX);
    // A bar with an empty range draws as busy: an unknown size shows an empty bar.
    w.pb1->setMaximum(int(std::max<int64_t>(m_pb1Max, 1)));
}

void TQfTransfers::SelectUploaded(const std::string& name)
{
    // An empty name means that no upload was attempted, so selection and focus stay as they are.
    if (name.empty())
        return;
    TzListBox* lb = w.lbFiles;
    const int count = lb->Count();
    for (int e = 0; e < count; ++e)
        if (lb->Item(e).find(name) != std::string::npos) {
            // The loop counts stored entries, the selection counts visible rows. Reversing is its
            // own inverse, so GetIx also leads from entry to row: with 5 entries sorted upwards,
            // entry 1 is shown in row 3.
            const int row = GetIx(e, m_remotePane.Sort.Down, count);
            lb->SetItemIndex(row);
            lb->SetSelected(row, true);
            lb->setFocus();
            return;
        }
}

// Looks at the listed rows, not at the server, so the answer holds only while the mask hides
// nothing. Fields count from 1: the second one holds name and permission text, and its first
// subfield is the name, which must match exactly.
bool TQfTransfers::FileExistsOnServer(const std::string& name) const
{
    const TzListBox* lb = w.lbFiles;
    for (int e = 0; e < lb->Count(); ++e)
        if (GetFieldStr(TzSepSubField, GetFieldStr(TzSepRecord, lb->Item(e), 2), 1) == name)
            return true;
    return false;
}

// Called from the handlers around a transfer. m_aborted tells a stop by the user from a real error
// and is reset here, so the next failure is reported as one.
void TQfTransfers::ReportFailure(const QString& message, const QString& cause)
{
    if (m_aborted) {
        // The user's own "Abbrechen" is no error: the status bar says what was stopped,
        // also once the operation is over (a re-read folder ends with its own text).
        m_aborted = false;
        m_abortNote = (m_workMode == TWorkMode::wmRead ? QStringLiteral("Download abgebrochen: ")
                                                       : QStringLiteral("Upload abgebrochen: ")) +
                      QString::fromStdString(m_workName);
        m_log.AddLogLine(m_abortNote, true);
        w.sb->SetPanelText(4, m_abortNote);
        return;
    }
    m_log.ReportFailure(message, cause);
}

// Wraps one Get or Put. A session call may return normally after an abort; the throw makes sure
// the caller's handler runs then too and a cut-off file does not pass as finished.
void TQfTransfers::Transfer(const std::function<void()>& call)
{
    m_aborted = false;
    call();
    if (m_aborted)
        throw std::runtime_error("Transfer aborted");
}

// --- upload ---

void TQfTransfers::UploadOne(TIdRemoteSession& session, const std::string& path, std::string& lastName)
{
    // The name is noted in lastName before the transfer, so it tells the last file tried, even one
    // that failed. If Put throws, CurrentTransferName stays set and the caller has to clear it.
    ApplyTransferType(session);
    const std::string remote = FileNameOf(path);
    w.pb1->SetPosition(0);
    SetPb1Max(Tz_GetFileSize(path));
    lastName = remote;
    CurrentTransferName = remote;
    Transfer([&] { session.Put(path, remote, false, -1); });
    CurrentTransferName.clear();
}

void TQfTransfers::bnUploadClick()
{
    // The paths are taken first: the local list may be rebuilt while files go out.
    const TzListBox* lb = w.lbHomeFiles;
    const std::string folder = ChkPath(w.flb1->Directory());
    std::vector<std::string> paths;
    for (int r = 0; r < lb->Count(); ++r)
        if (lb->Selected(r)) {
            // The visible row is turned into the stored entry first; a negative result means the
            // row has none and is passed over.
            const int entry = m_localPane.EntryOf(r);
            if (entry >= 0)
                paths.push_back(folder + GetFieldStr(TzSepRecord, lb->Item(entry), 2));
        }
    UploadBatch(paths);
}

void TQfTransfers::UploadFiles(const std::vector<std::string>& paths) { UploadBatch(paths); }

// One failed file is reported and the batch goes on. Of the answers about an existing file, No
// skips that file, Cancel ends the loop but still re-reads the folder, and YesToAll ends the
// asking for this batch.
void TQfTransfers::UploadBatch(const std::vector<std::string>& paths)
{
    const std::string sound = ChkPath(AppPath) + "SoundOut.wav";
    // The sound path and the file paths are captured by reference, which requires Run to finish
    // the operation before it returns.
    m_runner.Run([this, &sound, &paths](TIdRemoteSession& session) {
        if (!EnsureConnected(session, "FTP nicht verbunden!"))
            return;
        const std::string curDir = m_state.CurrentFolder();
        w.pb2->setValue(0);
        w.pb2->setMaximum(int(paths.size()));
        int counter = 0;
        std::string lastName;
        bool ask = true;
        for (const std::string& path : paths) {
            if (DoAskServerUpload && ask) {
                const std::string name = FileNameOf(path);
                bool exists = false;
                // With the mask "*.*" the list shows the whole folder and answers without a server
                // call. Under a narrower mask a file may exist unseen, so the server is asked for
                // its size, and a result above 0 counts as present.
                if (w.edServerFilter->currentText() == QLatin1String("*.*")) {
                    exists = FileExistsOnServer(name);
                } else {
                    try {
                        exists = session.Size(curDir + "/" + name) > 0;
                    } catch (...) {
                        // Comes first in the handlers of this file: a call may have failed because
                        // the operation was interrupted, and that has to end the operation instead
                        // of being taken for an answer about this file.
                        m_runner.CheckInterrupted();
                        exists = false; // the server cannot tell: counts as absent
                    }
                }
                if (exists) {
                    const auto answer = Tz_Question(
                        w.Window, {},
                        QStringLiteral("Die Datei ") + QString::fromStdString(name) +
                            QStringLiteral(" existiert bereits auf dem Server!!\r\n\r\nTrotzdem überschreiben?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::YesToAll);
                    // Events run while the question is open, so the operation may have been
                    // interrupted before the answer came.
                    m_runner.CheckInterrupted();
                    if (answer == QMessageBox::No) {
                        w.pb2->setValue(counter);
                        continue;
                    }
                    if (answer == QMessageBox::Cancel)
                        break;
                    if (answer == QMessageBox::YesToAll)
                        ask = false;
                }
            }
            ++counter;
            try {
                UploadOne(session, path, lastName);
            } catch (...) {
                m_runner.CheckInterrupted();
                CurrentTransferName.clear();
                ReportFailure(QString::fromUtf8(kUploadError) + QString::fromStdString(path));
            }
            w.pb2->setValue(counter);
            w.pb2->repaint();
        }
        m_runner.CheckInterrupted();
        // The order matters: reading the folder rebuilds the rows, so the selection can only
        // follow it, and the disconnect comes last because the listing needs the connection.
        m_remotePane.Tz_FtpChangeDir(curDir);
        SelectUploaded(lastName);
        if (SoundOut)
            PlaySoundLnx(sound, w.Window);
        w.pb2->setValue(0);
        m_runner.DisconnectIfConnected();
    });
}

void TQfTransfers::btUploadClick()
{
    if (!m_state.LoggedIn())
        return;
    m_runner.Run([this](TIdRemoteSession& session) {
        if (!EnsureConnected(session, "FTP nicht verbunden ..."))
            return;
        if (Qf_ExecModal(*w.OpenDialog1) != QDialog::Accepted)
            return;
        m_runner.CheckInterrupted();
        // value(0) yields an empty string when the dialog returns no file, and the check below
        // then ends the command.
        const std::string path = w.OpenDialog1->selectedFiles().value(0).toStdString();
        if (path.empty())
            return;
        const std::string name = FileNameOf(path);
        TIdFTPListItems& items = session.Listing();
        for (int e = 0; e < w.lbFiles->Count(); ++e) {
            // The index is parsed from the row's text and is -1 when that fails, so it is checked
            // against the listing before use.
            const int index = Qf_ListingIndex(w.lbFiles->Item(e), 3);
            if (index < 0 || index >= items.Count() || items[index].FileName() != name)
                continue;
            const auto answer =
                Tz_Question(w.Window, {},
                            QStringLiteral("Soll die Datei ") + QString::fromStdString(name) +
                                QStringLiteral(" die bereits auf dem Server vorhandene Datei ersetzen?"),
                            QMessageBox::Yes | QMessageBox::No);
            m_runner.CheckInterrupted();
            if (answer == QMessageBox::No)
                return;
        }
        try {
            // This command sends in binary whatever the transfer type box says; the buttons go
            // through ApplyTransferType instead.
            session.SetTransferType(TIdFTPTransferType::ftBinary);
            TransferTotalBytes = Tz_GetFileSize(path);
            SetPb1Max(TransferTotalBytes);
            CurrentTransferName = name;
            Transfer([&] { session.Put(path, name, false, -1); });
            // Cleared before the folder is read again. A listing raises work events too, and with
            // a name still set it would be shown as a file transfer and FileTransferRunning would
            // report one.
            CurrentTransferName.clear();
            m_remotePane.Tz_FtpChangeDir(m_state.CurrentFolder());
            SelectUploaded(name);
        } catch (...) {
            m_runner.CheckInterrupted();
            CurrentTransferName.clear();
            ReportFailure(QStringLiteral("Fehler beim Upload")); // text corrected: it read "beinm"
        }
    });
}

void TQfTransfers::UploadThisfile(const std::string& file)
{
    // Sends without asking about a file already on the server. The path is captured by value, so
    // the operation does not depend on the caller's string.
    m_runner.Run([this, file](TIdRemoteSession& session) {
        if (!EnsureConnected(session, "FTP nicht verbunden!"))
            return;
        w.pb2->setValue(0);
        std::string lastName;
        try {
            UploadOne(session, file, lastName);
        } catch (...) {
            m_runner.CheckInterrupted();
            CurrentTransferName.clear();
            ReportFailure(QString::fromUtf8(kUploadError) + QString::fromStdString(file));
        }
        m_remotePane.Tz_FtpChangeDir(m_state.CurrentFolder());
        SelectUploaded(lastName);
        if (SoundOut)
            PlaySoundLnx(ChkPath(AppPath) + "SoundOut.wav", w.Window);
        m_runner.DisconnectIfConnected();
    });
}

// --- download ---

namespace {

// down: the remote list's sort direction.
std::vector<TQfRemoteFile> SelectedRemoteFiles(const TzListBox* lb, bool down, TIdRemoteSession& session)
{
    // Names and sizes are copied out before the first transfer, so later changes to the rows, the
    // selection or the listing do not affect a running batch.
    std::vector<TQfRemoteFile> files;
    const int count = lb->Count();
    TIdFTPListItems& items = session.Listing();
    for (int r = 0; r < count; ++r) {
        if (!lb->Selected(r))
            continue;
        TQfRemoteFile f;
        const int index = Qf_ListingIndex(lb->Item(GetIx(r, down, count)), 3);
        if (index >= 0 && index < items.Count()) {
            f.Name = items[index].FileName();
            f.Size = items[index].Size;
            f.Known = true;
        }
        // A row without a valid listing index is kept with Known false, so the download reports it
        // instead of silently leaving it out.
        files.push_back(std::move(f));
    }
    return files;
}

} // namespace

void TQfTransfers::bnDownloadClick()
{
    const std::string sound = ChkPath(AppPath) + "SoundIn.wav";
    m_runner.Run([this, &sound](TIdRemoteSession& session) {
        if (!EnsureConnected(session, "FTP nicht verbunden!"))
            return;
        const std::vector<TQfRemoteFile> files = SelectedRemoteFiles(w.lbFiles, m_remotePane.Sort.Down, session);
        const std::string folder = ChkPath(w.flb1->Directory());
        w.pb2->setValue(0);
        w.pb2->setMaximum(int(files.size()));
        w.pb1->SetPosition(0);
        int counter = 0;
        for (const TQfRemoteFile& f : files) {
            // Serves as the total when the session announces no size at the start of the transfer.
            TransferTotalBytes = f.Size;
            const std::string path = folder + f.Name;
            CurrentTransferName = f.Name;
            SetPb1Max(TransferTotalBytes);
            w.pb1->SetPosition(0);
            ApplyTransferType(session);
            ++counter;
            w.pb2->setValue(counter);
            w.pb2->repaint();
            try {
                // A name that would leave the folder (or name none) is never written.
                if (!f.Known || !Qf_IsSafeLocalName(f.Name))
                    throw std::runtime_error("unsafe name");
                // A negative size stands for no local file. An existing empty file has size 0 and
                // still leads to the question.
                if (Tz_GetFileSize(path) < 0) {
                    Transfer([&] { GetReplacing(session, f.Name, path); });
                } else {
                    // Text corrected: it read "Soll ein die Datei" and "einen unterbrochen Download".
                    const auto answer = Tz_Question(
                        w.Window, {},
                        QStringLiteral(
                            "Datei existiert bereits auf Ihrem Computer. Soll die Datei überschrieben "
                            "werden?\r Drücken Sie \"Ja\" für fortführen und \"Nein\" falls Sie einen "
                            "unterbrochenen Download fortführen möchten und  Abbruch, wenn Sie die Datei gar "
                            "nicht laden wollen."),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
                    m_runner.CheckInterrupted();
                    // Cancel leaves the whole operation, so the files after this one are not
                    // fetched either.
                    if (answer == QMessageBox::Cancel) {
                        CurrentTransferName.clear();
                        return;
                    }
                    if (answer == QMessageBox::Yes) {
                        Transfer([&] { GetReplacing(session, f.Name, path); });
                    } else if (answer == QMessageBox::No) {
                        // Resuming moves just the missing part, and the bar is scaled to it: with
                        // 10,000,000 bytes on the server and 4,000,000 on disk, 6,000,000 remain
                        // and the maximum becomes 6000.
                        TransferTotalBytes = f.Size - Tz_GetFileSize(path);
                        SetPb1Max(TransferTotalBytes);
                        Transfer([&] { session.Get(f.Name, path, false, true); });
                    }
                }
                m_localPane.LocalRefresh();
                CurrentTransferName.clear();
            } catch (...) {
                m_runner.CheckInterrupted();
                CurrentTransferName.clear();
                // The text is taken before the list is refreshed, so the report names the
                // transfer's own error and not one from the refresh.
                const QString cause = Qf_CurrentExceptionText();
                // What arrived stays and shows, so the file can be resumed.
                try {
                    m_localPane.LocalRefresh();
                } catch (...) {
                    // Only the list's picture of the folder is stale; the file is on disk.
                }
                ReportFailure(QString::fromUtf8(kDownloadError) + QString::fromStdString(f.Name), cause);
            }
        }
        if (SoundIn && QFileInfo::exists(QString::fromStdString(sound)))
            PlaySoundLnx(sound, w.Window);
        w.pb2->setValue(0);
        // The connection stays open for the next operation.
    });
}

void TQfTransfers::btDownloadClick()
{
    if (!m_state.LoggedIn())
        return;
    m_runner.Run([this](TIdRemoteSession& session) {
        if (!EnsureConnected(session, "FTP nicht verbunden ..."))
            return;
        const std::vector<TQfRemoteFile> files = SelectedRemoteFiles(w.lbFiles, m_remotePane.Sort.Down, session);
        for (const TQfRemoteFile& f : files) {
            CurrentTransferName = f.Name;
            TransferTotalBytes = f.Size;
            SetPb1Max(TransferTotalBytes);
            session.SetTransferType(TIdFTPTransferType::ftBinary);
            // Checked before the name is offered in the dialog; the file is reported and the loop
            // goes on with the next.
            if (!f.Known || !Qf_IsSafeLocalName(f.Name)) {
                CurrentTransferName.clear();
                Tz_ShowMessage(QString::fromUtf8(kDownloadError) + QString::fromStdString(f.Name), w.Window);
                continue;
            }
            w.SaveDialog1->selectFile(QString::fromStdString(f.Name));
            const bool confirmed = Qf_ExecModal(*w.SaveDialog1) == QDialog::Accepted;
            // The dialog processes events, so an interruption is looked for before its result is
            // used.
            m_runner.CheckInterrupted();
            const std::string path = w.SaveDialog1->selectedFiles().value(0).toStdString();
            if (confirmed && !path.empty()) {
                try {
                    session.SetTransferType(TIdFTPTransferType::ftBinary);
                    Transfer([&] { GetReplacing(session, f.Name, path); });
                    // Opens the folder that holds the finished file. An error here lands in the
                    // same handler as a failed download.
                    OpenDocument(Tz_ExtractFilePath(path));
                } catch (...) {
                    m_runner.CheckInterrupted();
                    ReportFailure(QString::fromUtf8(kDownloadError) + QString::fromStdString(f.Name));
                }
            }
            CurrentTransferName.clear();
        }
    });
}

// --- progress ---

void TQfTransfers::IdFTP1WorkBegin(TWorkMode, int64_t countMax)
{
    // Runs for folder listings as well as files. The buttons are locked until IdFTP1WorkEnd, and
    // the abort flag is reset so that an earlier click cannot stop this transfer.
    TransferActive = true;
    w.bnAbort->setEnabled(true);
    AbortRequested = false;
    AverageSpeed = 0;
    w.bnDownload->setEnabled(false);
    w.bnUpload->setEnabled(false);
    w.pb1->SetPosition(0);
    TransferStartTime = NowDays();
    // The announced size wins; without one, the size the command stored beforehand is used.
    SetPb1Max(countMax > 0 ? countMax : TransferTotalBytes);
    AverageSpeed = 0;
    w.pb1->update();
    w.pb2->update();
    w.sb->SetSource([this](TzStatusBar& bar) { WriteProgressTexts(bar); });
    m_rateSamples.clear();
    m_frameDue = false;
    m_frameShown = false; // the first event is shown at once
}

void TQfTransfers::WriteProgressTexts(TzStatusBar& bar) const
{
    // Rebuilt from the bar's scale, so it is the size rounded down to whole thousands: 2,500,999
    // bytes show as a total of 2,500,000.
    const int64_t total = m_pb1Max * 1000;
    // A folder listing has no size beforehand and no file name: no "von 0" and no
    // "Download:" without a name.
    const bool listing = m_workName.empty() && TransferTotalBytes <= 0 && total == 0;
    bar.HoldPanelText(1, QString::fromStdString(listing ? GetSizeStr(m_workCount)
                                                        : GetSizeStr(m_workCount) + " von " + GetSizeStr(total)));
    bar.HoldPanelText(2, Qf_RemainingTimeText(m_workSpeed, total, m_workCount));
    bar.HoldPanelText(3, Qf_SpeedText(m_workSpeed));
    if (listing && m_workMode == TWorkMode::wmRead)
        bar.HoldPanelText(4, QStringLiteral("Verzeichnis wird gelesen..."));
    else
        bar.HoldPanelText(
            4, (m_workMode == TWorkMode::wmRead ? QStringLiteral("Download: ") : QStringLiteral("Upload: ")) +
                   QString::fromStdString(m_workName));
}

void TQfTransfers::IdFTP1Work(TWorkMode mode, int64_t count)
{
    // An upload counts what the server has taken: what still waits in the socket's send
    // queue (megabytes on a fast link) would show a speed far above the server's.
    if (mode == TWorkMode::wmWrite)
        count -= std::clamp<int64_t>(m_runner.Session().DataUnsent(), 0, std::max<int64_t>(0, count));
    // Runs for every block of a transfer: it only notes the new state. The texts are
    // formatted when read or shown, and a frame shows them when the window next
    // processes its events (ShowFrame).
    // Elapsed time to the millisecond, over any length of transfer.
    const double elapsed = std::floor((NowDays() - TransferStartTime) * 86400000.0) / 1000.0;
    // Within the first millisecond, or if the clock was set back, the previous speed stays and
    // nothing is divided by zero.
    if (elapsed > 0)
        AverageSpeed = (double(count) / 1024.0) / elapsed;
    if (mode == TWorkMode::wmWrite) {
        // The server's own receive buffer (tens of megabytes on a fast link) takes the
        // first burst at once; over the last seconds the count follows what the server
        // reads (which a server may do in bursts of a second or two), so an upload's speed is
        // measured there once it runs long enough.
        if (m_rateSamples.empty() || elapsed - m_rateSamples.back().first >= 0.1)
            m_rateSamples.emplace_back(elapsed, count);
        // Drops the front sample as long as the next one is old enough too. That leaves the
        // youngest sample at least kRateWindow old in front, or the oldest one while the transfer
        // is still shorter than that.
        while (m_rateSamples.size() > 1 && elapsed - m_rateSamples[1].first >= kRateWindow)
            m_rateSamples.pop_front();
        const auto& [since, countThen] = m_rateSamples.front();
        // Measures from that sample on: 2,048,000 bytes more over 4 seconds give 500 KB/s. Until
        // the window is filled, or if the count has fallen below the sample's, the average since
        // the start stands.
        if (elapsed - since >= kRateWindow && count >= countThen)
            AverageSpeed = (double(count - countThen) / 1024.0) / (elapsed - since);
    }
    m_workMode = mode;
    m_workCount = count;
    m_workSpeed = AverageSpeed;
    if (m_workName != CurrentTransferName)
        m_workName = CurrentTransferName;
    w.sb->Invalidate();
    m_frameDue = true;
    if (AbortRequested) {
        // Set before the abort call, so ReportFailure recognises the user's stop even if that call
        // ends in an exception.
        m_aborted = true;
        m_runner.AbortTransfer();
    }
    // Uses the same unit of 1000 bytes as SetPb1Max. The value is only held here; ShowFrame makes
    // it visible.
    w.pb1->HoldPosition(int(std::clamp<int64_t>(count / 1000, 0, INT_MAX)));
    AbortRequested = false;
}

void TQfTransfers::ShowFrame()
{
    if (!m_frameDue)
        return;
    const qint64 now = m_frameClock.elapsed();
    // The first frame of a transfer is drawn at once, later ones at least PaintIntervalMs apart.
    // An early call leaves m_frameDue set, so the state is shown by a later one.
    if (m_frameShown && now - m_lastFrameMs < PaintIntervalMs)
        return;
    m_frameDue = false;
    m_frameShown = true;
    m_lastFrameMs = now;
    // Only what changed is drawn: the panels and the bar compare with what they show.
    w.sb->ShowHeld();
    w.pb1->ShowPosition();
}

void TQfTransfers::IdFTP1WorkEnd(TWorkMode)
{
    // Detached first, so WriteProgressTexts no longer supplies the panels that get their closing
    // texts below.
    w.sb->SetSource(nullptr);
    m_frameDue = false;
    w.pb1->SetPosition(0);
    w.sb->SetPanelText(4, QStringLiteral("Übertragung beendet."));
    for (int i = 1; i <= 3; ++i)
        w.sb->SetPanelText(i, QStringLiteral(" -"));
    w.bnAbort->setEnabled(false);
    // Left standing, the size would become the total of the next listing, which announces none of
    // its own.
    TransferTotalBytes = 0;
    TransferActive = false;
    AverageSpeed = 0;
    w.bnDownload->setEnabled(true);
    w.bnUpload->setEnabled(true);
}

// Sets the flag only; the transfer is stopped from inside IdFTP1Work when the next block is
// counted.
void TQfTransfers::bnAbortClick() { AbortRequested = true; }

// Listings set TransferActive too but carry no name, so both conditions are needed to recognise a
// file.
bool TQfTransfers::FileTransferRunning() const { return TransferActive && !CurrentTransferName.empty(); }

// A missing player or a failed start ends in a message and false, never in an exception of that
// kind reaching the operation that asked for the sound.
bool TQfTransfers::PlaySoundLnx(const std::string& fileName, QWidget* parent)
{
    try {
        const QString player = QStandardPaths::findExecutable(QStringLiteral("paplay"));
        if (player.isEmpty())
            throw std::runtime_error("Das Programm \"paplay\" wurde nicht gefunden.");
        // Quoted, so the file stays one argument whatever it holds; no shell is involved.
        ExecACommand(Tz_QuoteArgument(player.toStdString()) + " " + Tz_QuoteArgument(fileName));
        return true;
    } catch (const std::exception& e) {
        Tz_ShowMessage(QStringLiteral("EProcess error raised, with message : ") + QString::fromUtf8(e.what()), parent);
        return false;
    }
}
