/*
 * Runs whole-folder transfers in a queue whose worker threads open sessions of their own, and
 * shows their progress in a separate window. Adding a folder copies the main window's connection
 * into m_conn and picks or builds the queue for that server; workers then call NewSession, which
 * reads m_conn under m_connMutex. Changes come back through Poll, which a timer and the user
 * actions call and which moves them over a backlog into the window's rows. The queue is kept in a
 * state file, so Restore can offer an interrupted batch at the next start. A queue is loaded or
 * filled first, given a password next and started last.
 */
#include "QfQueue.h"

#include "QfModal.h"
#include "QfOptionValues.h"
#include "QfQueueDialogs.h"
#include "QfQueueWindow.h"
#include "QfSessionRunner.h"
#include "QfSessionState.h"
#include "Transfers.h"
#include "Tz_dialogs.h"
#include "Tz_hosts.h"
#include "Tz_ini.h"
#include "Tz_system.h"
#include "Tz_text.h"

#include "IdException.h"
#include "IdFTPSession.h"
#include "IdQueueFile.h"
#include "IdSFTPSession.h"
#include "IdTls.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

// Sets how late a worker's change may appear while the event loop is idle; user actions call Poll
// themselves and do not wait for the timer.
constexpr int kPollMs = 200;
// Changes shown per turn of the event loop: 1,000 rows take about 25 ms at the end of
// a list of 100,000.
constexpr size_t kChangesPerPoll = 1000;

// Trailing slashes are dropped first, so "/a/b/" gives "b". The loop leaves a lone "/" standing,
// for which the result is empty, as it is for an empty path.
std::string LastName(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Avoids a doubled slash: "/" and "x" give "/x", "/a" and "x" give "/a/x". An empty folder gives
// the bare name, not a path from the root.
std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The form user@host:port in which messages and the password dialog name a server; the password
// stays out of it.
QString Account(const TIdSessionLogin& login)
{
    return QString::fromStdString(login.User + "@" + login.Host + ":" + std::to_string(login.Port));
}

void Warn(QWidget* parent, const QString& text)
{
    TzMessageRequest req;
    req.parent = parent;
    req.icon = QMessageBox::Warning;
    req.text = text;
    Tz_MessageBox(req);
}

// The password is left out, so a changed password still counts as the same account. Host and user
// are compared exactly, including upper and lower case.
bool SameAccount(const TIdSessionLogin& a, const TIdSessionLogin& b)
{
    return a.Host == b.Host && a.Port == b.Port && a.User == b.User;
}

// The same account over the same protocol and encryption.
bool SameServer(const TQfQueueConnection& a, const TQfQueueConnection& b)
{
    // The Tls comparison also works for SFTP, because both BatchInfoOf and Connection set Plain
    // for that protocol.
    return SameAccount(a.Login, b.Login) && a.Protocol == b.Protocol && a.Options.Tls == b.Options.Tls;
}

// Opening of the error texts below; each one continues the sentence with its own verb, so the
// trailing space and the "und" belong to it.
const char* const kRetryInMain = "Verbinden Sie im Hauptfenster und ";

} // namespace

// Takes the number of connections from the INI file, with the current option as default, and holds
// it within 1 to 10: a stored 0 becomes 1, a stored 50 becomes 10.
TQfQueue::TQfQueue(QWidget* mainWindow, TQfSessionRunner& runner, TQfSessionState& state)
    : QObject(mainWindow), m_main(mainWindow), m_runner(runner), m_state(state)
{
    {
        TzIniFile ini(AppIniName);
        QfOptions.QueueConnections =
            std::clamp(int(ini.ReadInteger("Optionen", QfQueueConnectionsKey, QfOptions.QueueConnections)), 1, 10);
    }
    m_window = new Tf_TransferQueue(mainWindow);
    connect(m_window->bnPause, &QPushButton::clicked, this, [this] { Pause(); });
    connect(m_window->bnResume, &QPushButton::clicked, this, [this] { Resume(); });
    connect(m_window->bnCancel, &QPushButton::clicked, this, [this] { CancelSelected(); });
    connect(m_window->bnCancelAll, &QPushButton::clicked, this, [this] { CancelAll(); });
    connect(m_window->bnRetry, &QPushButton::clicked, this, [this] { RetryFailed(); });
    connect(m_window->bnClearDone, &QPushButton::clicked, this, [this] { ClearDone(); });
    m_timer = new QTimer(this);
    m_timer->setInterval(kPollMs);
    connect(m_timer, &QTimer::timeout, this, [this] { Poll(); });
    // Last, because Restore writes notes into the window, and MakeQueue below it stops and starts
    // the timer; both must exist by then.
    Restore();
}

TQfQueue::~TQfQueue()
{
    // No Poll may come once the queue is going. The reset is done here in the body, while the
    // connection data and the mutex that a worker may still use in NewSession exist.
    m_timer->stop();
    m_queue.reset(); // joins the workers; the file keeps what is left
}

std::string TQfQueue::StateFileName() { return Tz_ExtractFilePath(AppIniName) + "Warteschlange.dat"; }

// Builds the text that ties a stored batch to its server: protocol, TLS mode as a number, port,
// host, user, separated by "|". The password is not part of it, which is why a restored batch has
// to obtain one through EnsurePassword. ParseBatchInfo reads the same order, so both must change
// together.
std::string TQfQueue::BatchInfoOf(const TIdSessionLogin& login, TIdTlsMode mode, TQfProtocol protocol)
{
    // SFTP has no TLS mode; one fixed value makes the text the same whatever mode the caller
    // passed.
    if (protocol == TQfProtocol::Sftp)
        mode = TIdTlsMode::Plain;
    return std::string(protocol == TQfProtocol::Sftp ? "sftp|" : "ftp|") + std::to_string(int(mode)) + "|" +
           std::to_string(login.Port) + "|" + login.Host + "|" + login.User;
}

// Reverses BatchInfoOf. A wrong number of fields, an unknown protocol, an empty host or a number
// out of range gives false; on success the password is emptied, since the text holds none.
bool TQfQueue::ParseBatchInfo(const std::string& info, TIdSessionLogin& login, TIdTlsMode& mode, TQfProtocol& protocol)
{
    std::vector<std::string> parts;
    size_t at = 0;
    // Cuts exactly four fields and leaves the rest whole: "ftp|0|21|host|a|b" yields "ftp", "0",
    // "21", "host" and the user "a|b".
    for (int i = 0; i < 4; ++i) {
        const size_t bar = info.find('|', at);
        if (bar == std::string::npos)
            return false;
        parts.push_back(info.substr(at, bar - at));
        at = bar + 1;
    }
    parts.push_back(info.substr(at)); // the user may hold "|"
    if ((parts[0] != "ftp" && parts[0] != "sftp") || parts[3].empty())
        return false;
    protocol = parts[0] == "sftp" ? TQfProtocol::Sftp : TQfProtocol::Ftp;
    try {
        // stoi throws for text without a number and for one too large; the handler turns both into
        // false. The range check stands before the casts, so port 70000 is refused and not cut
        // down to 16 bits.
        const int m = std::stoi(parts[1]);
        const int port = std::stoi(parts[2]);
        if (m < 0 || m > int(TIdTlsMode::Implicit) || port < 1 || port > 65535)
            return false;
        mode = TIdTlsMode(m);
        login.Port = uint16_t(port);
    } catch (const std::exception&) {
        return false;
    }
    login.Host = parts[3];
    login.User = parts[4];
    login.Password.clear();
    return true;
}

bool TQfQueue::eventFilter(QObject* watched, QEvent* event)
{
    // A stored queue is offered once the main window is on the screen.
    if (watched == m_main && event->type() == QEvent::Show && m_restoredShown) {
        m_restoredShown = false;
        // Deferred to a later turn of the event loop, because the filter sees the Show event
        // before the main window has handled it. Returning false afterwards lets the event go on
        // to the main window.
        QTimer::singleShot(0, this, [this] { ShowWindow(); });
    }
    return false;
}

// Polls first, so the rows and totals are up to date when the window appears. While the main
// window is hidden m_placed stays false, and a later call does the placing.
void TQfQueue::ShowWindow()
{
    Poll();
    if (!m_placed && m_main->isVisible()) {
        // The first time over the middle of the main window, as its dialogs are.
        m_placed = true;
        // Half the window's own size is taken off the middle: with the middle at (500, 400) and a
        // window of 300 by 200, rect().center() is (149, 99) and the window goes to (351, 301).
        m_window->move(m_main->frameGeometry().center() - m_window->rect().center());
    }
    m_window->show();
    m_window->raise();
}

// Loads an interrupted batch without starting it: Resume does that later and first asks
// EnsurePassword. A missing file, or one without open items or with an unusable batch text, leaves
// no queue and no note.
void TQfQueue::Restore()
{
    const std::string file = StateFileName();
    if (!QFileInfo::exists(QString::fromStdString(file)))
        return;
    // Read first without a queue: only a batch with work left is offered.
    TIdQueueFileContents stored;
    std::string why;
    if (!IdReadQueueFile(file, stored, &why)) {
        // Remembered until MakeQueue builds a new queue, which then moves the damaged file aside.
        m_unreadable = true;
        m_window->SetNote(QStringLiteral("Die gespeicherte Warteschlange kann nicht gelesen werden und bleibt "
                                         "unverändert: ") +
                          QString::fromStdString(why));
        m_restoredShown = true;
        m_main->installEventFilter(this);
        return;
    }
    // Running counts as open too: an item stored in that state had not finished when the file was
    // written.
    const bool open = std::any_of(stored.Items.begin(), stored.Items.end(), [](const TIdQueueItem& item) {
        return item.State == TIdQueueState::Waiting || item.State == TIdQueueState::Running;
    });
    TQfQueueConnection c;
    TIdTlsMode mode = TIdTlsMode::Plain;
    if (!open || !ParseBatchInfo(stored.BatchInfo, c.Login, mode, c.Protocol))
        return;
    c.Options.Tls = mode;
    bool downloads = false, uploads = false;
    // The conditional picks which of the two flags is set, so a mixed batch sets both. Poll later
    // chooses the sounds by them.
    for (const TIdQueueItem& item : stored.Items)
        (item.Direction == TIdQueueDirection::Download ? downloads : uploads) = true;
    stored = {}; // the queue reads the file again; a big queue is not held twice
    MakeQueue(c, true);
    m_batchOpen = true;
    m_batchDownloads = downloads;
    m_batchUploads = uploads;
    m_window->SetNote(QStringLiteral("Eine unterbrochene Warteschlange für %1 wurde gespeichert. "
                                     "„Fortsetzen“ setzt sie fort.")
                          .arg(Account(c.Login)));
    m_restoredShown = true;
    m_main->installEventFilter(this);
}

// Copies everything a worker needs from the logged-in window, so that workers need not touch the
// runner or the options. Returns false with c unchanged when nobody is logged in.
bool TQfQueue::Connection(TQfQueueConnection& c) const
{
    if (!m_state.LoggedIn())
        return false;
    c.Login = m_runner.Login();
    c.Protocol = m_runner.Protocol();
    c.Options.Tls = c.Protocol == TQfProtocol::Sftp ? TIdTlsMode::Plain : m_runner.TlsMode();
    if (c.Protocol == TQfProtocol::Sftp && HostKeysAcceptedOnce)
        c.HostKeysOnce = HostKeysAcceptedOnce();
    c.Options.Passive = QfOptions.UsePassivMode;
    c.Options.ProxyType = QfOptions.ProxyType;
    c.Options.ProxyHost = QfOptions.ProxyHost;
    c.Options.ProxyPort = uint16_t(QfOptions.ProxyPortNumber());
    c.Options.ProxyUser = QfOptions.ProxyUserName;
    c.Options.ProxyPassword = QfOptions.ProxyPassword;
    if (c.Options.Tls != TIdTlsMode::Plain) {
        // Permanently trusted fingerprints come first, then those accepted for this run only,
        // which RememberTrust collected under the same host and port key.
        c.Options.TrustedFingerprints = m_runner.Trust().Fingerprints(c.Login.Host, c.Login.Port);
        auto once = m_onceTrusted.find(TQfCertificateTrust::Key(c.Login.Host, c.Login.Port));
        if (once != m_onceTrusted.end())
            c.Options.TrustedFingerprints.insert(c.Options.TrustedFingerprints.end(), once->second.begin(),
                                                 once->second.end());
    }
    if (EngineSettings)
        c.Engine = EngineSettings();
    c.HavePassword = true;
    return true;
}

// Records the fingerprint twice: in m_onceTrusted for connections copied later, and in m_conn if
// the current batch uses that server, so its next connect already accepts it. Only m_conn needs
// the lock, since NewSession does not read m_onceTrusted.
void TQfQueue::RememberTrust(const std::string& host, uint16_t port, const std::string& fingerprint)
{
    m_onceTrusted[TQfCertificateTrust::Key(host, port)].insert(fingerprint);
    std::lock_guard<std::mutex> lock(m_connMutex);
    if (TQfCertificateTrust::Key(m_conn.Login.Host, m_conn.Login.Port) == TQfCertificateTrust::Key(host, port) &&
        std::find(m_conn.Options.TrustedFingerprints.begin(), m_conn.Options.TrustedFingerprints.end(), fingerprint) ==
            m_conn.Options.TrustedFingerprints.end())
        m_conn.Options.TrustedFingerprints.push_back(fingerprint);
}

// The queue's session factory. It works on a copy of m_conn, so the lock is not held during a slow
// connect and the window can replace the settings meanwhile. Failures leave as exceptions with a
// text for the user; no dialog is opened here.
std::unique_ptr<TIdRemoteSession> TQfQueue::NewSession()
{
    TQfQueueConnection c;
    {
        std::lock_guard<std::mutex> lock(m_connMutex);
        c = m_conn;
    }
    // Also reached after the server refused a typed password: the flag was cleared then, and
    // further connects stop here instead of sending the same password again.
    if (!c.HavePassword)
        throw std::runtime_error("Kein Passwort f\xC3\xBCr " + c.Login.User + "@" + c.Login.Host);
    if (c.Protocol == TQfProtocol::Sftp)
        return NewSftpSession(c);
    auto session = std::make_unique<TIdFTPSession>();
    TIdFTP& ftp = session->Ftp();
    ftp.ReadTimeout = c.Engine.ReadTimeout;
    ftp.TransferTimeout = c.Engine.TransferTimeout;
    ftp.UseHOST = c.Engine.UseHOST;
    ftp.UseMLIS = c.Engine.UseMLIS;
    ftp.SetIPVersion(TIdIPVersion::Id_IPv4);
    session->Configure(c.Login, c.Options);
    // No OnCertificate: a worker never asks; what the window does not trust ends the connect.
    try {
        session->Connect();
    } catch (const EIdTLSCertificateRejected& e) {
        throw std::runtime_error("Das Zertifikat des Servers ist nicht vertraut (" + std::string(e.what()) + "). " +
                                 kRetryInMain +
                                 "vertrauen Sie dem Zertifikat, dann "
                                 "\xE2\x80\x9E"
                                 "Fehlgeschlagene wiederholen\xE2\x80\x9C.");
    } catch (const EIdReplyRFCError& e) {
        // A refused login: the next retry asks for the password again (unless the
        // window is logged in to that account).
        if (e.ErrorCode == 530) {
            // Only a typed password is discarded. One from the window or the saved hosts keeps
            // HavePassword, so EnsurePassword will not ask for it.
            std::lock_guard<std::mutex> lock(m_connMutex);
            if (m_conn.PasswordAsked)
                m_conn.HavePassword = false;
        }
        throw;
    } catch (const EIdTLSRequired& e) {
        throw std::runtime_error("Der Server lehnt die Verschl\xC3\xBCsselung (TLS) ab, die f\xC3\xBCr diese "
                                 "Verbindung erforderlich ist (" +
                                 std::string(e.what()) + ").");
    }
    return session;
}

// The SFTP half of NewSession, with the same contract: it returns a connected session or throws.
// Since c is the caller's copy, only the refused-password case needs m_conn and its lock.
std::unique_ptr<TIdRemoteSession> TQfQueue::NewSftpSession(const TQfQueueConnection& c)
{
    auto session = std::make_unique<TIdSFTPSession>();
    session->ConnectTimeout = c.Engine.SftpConnectTimeout;
    session->ReadTimeout = c.Engine.SftpReadTimeout;
    session->KnownHostsFile = c.Engine.KnownHostsFile;
    session->IdentityFiles = c.Engine.IdentityFiles;
    session->UseAgent = c.Engine.UseAgent;
    session->AgentSocket = c.Engine.AgentSocket;
    // The window's known_hosts, agent and key files. A worker never asks:
    // only a key the window accepted this once passes besides known_hosts, and without
    // OnPassphrase encrypted key files are skipped.
    session->OnUnknownHostKey = [once = c.HostKeysOnce](const TIdSSHHostKey& key) {
        // The looked-up text is host, colon, port, blank, fingerprint. The entries delivered by
        // HostKeysAcceptedOnce must have exactly this form, or a key accepted in the window is
        // refused here.
        return once.count(key.Host + ":" + std::to_string(key.Port) + " " + key.Fingerprint)
                   ? TIdHostKeyAnswer::hkAcceptOnce
                   : TIdHostKeyAnswer::hkCancel;
    };
    session->Configure(c.Login, c.Options);
    try {
        session->Connect();
    } catch (const EIdSSHHostKeyChanged& e) {
        // The literals are split after a hex escape on purpose: such an escape takes in every hex
        // digit that follows, so the "f" of "fen" or the "F" of "Fehlgeschlagene" would otherwise
        // become part of it.
        throw std::runtime_error(std::string(e.what()) + "\n" + kRetryInMain +
                                 "pr\xC3\xBC"
                                 "fen Sie den Schl\xC3\xBCssel, dann \xE2\x80\x9E"
                                 "Fehlgeschlagene wiederholen\xE2\x80\x9C.");
    } catch (const EIdSSHHostKeyRefused&) {
        throw std::runtime_error("Der Schl\xC3\xBCssel des Servers " + c.Login.Host + ":" +
                                 std::to_string(c.Login.Port) + " ist nicht bekannt. " + kRetryInMain +
                                 "akzeptieren Sie den Schl\xC3\xBCssel, dann \xE2\x80\x9E"
                                 "Fehlgeschlagene wiederholen\xE2\x80\x9C.");
    } catch (const EIdSSHAuthFailed&) {
        // As for FTP: a typed password that the server refused is asked again.
        std::lock_guard<std::mutex> lock(m_connMutex);
        // The flag is changed in the shared m_conn and not in c, because EnsurePassword looks
        // there before the next retry.
        if (m_conn.PasswordAsked)
            m_conn.HavePassword = false;
        throw;
    }
    return session;
}

// Replaces the queue, either loading the state file or beginning an empty batch for c. The old
// queue goes first, so none of its workers can connect with the new settings, and the backlog and
// rows that described it go with it. The new queue stays unstarted until Resume.
void TQfQueue::MakeQueue(const TQfQueueConnection& c, bool load)
{
    m_timer->stop();
    // Must run without m_connMutex held: the reset waits for the workers, and one of them may be
    // waiting for that mutex in NewSession.
    m_queue.reset();
    m_backlog.clear();
    m_window->ClearRows();
    {
        std::lock_guard<std::mutex> lock(m_connMutex);
        m_conn = c;
    }
    TIdQueueOptions o;
    o.Connections = QfOptions.QueueConnections;
    o.StateFile = StateFileName();
    o.Existing = m_existing;
    m_queue = std::make_unique<TIdTransferQueue>([this] { return NewSession(); }, o);
    m_queueConnections = o.Connections;
    m_started = false;
    if (load) {
        std::string why;
        if (!m_queue->Load(&why))
            m_window->SetNote(QString::fromStdString(why));
    } else {
        // Only a new batch gets its text here; a loaded one keeps the text from the file, which
        // PrepareFor compares with the window's connection.
        m_queue->SetBatchInfo(BatchInfoOf(c.Login, c.Options.Tls, c.Protocol));
        if (m_unreadable) {
            // The damaged file is kept beside the new one, not written over.
            m_unreadable = false;
            const std::string file = StateFileName();
            const std::string kept = file + ".defekt";
            if (std::rename(file.c_str(), kept.c_str()) == 0)
                m_window->SetNote(QStringLiteral("Die unlesbare gespeicherte Warteschlange liegt jetzt in ") +
                                  QString::fromStdString(kept) + QStringLiteral("."));
        }
    }
    m_timer->start();
    Poll();
}

// Makes sure m_queue suits the server c. Open work for another server gives a warning and false;
// open or failed work for the same server keeps the queue; everything else builds a new one. So a
// finished batch with two failures still takes folders, while one without failures is replaced.
bool TQfQueue::PrepareFor(const TQfQueueConnection& c)
{
    if (m_queue) {
        TQfQueueConnection stored;
        const bool same = ParseBatchInfo(m_queue->BatchInfo(), stored.Login, stored.Options.Tls, stored.Protocol) &&
                          SameServer(stored, c);
        const TIdQueueTotals t = m_queue->Totals();
        const bool open = !t.Finished();
        if (!same && open) {
            Warn(m_main, QStringLiteral("Die Warteschlange enthält noch Übertragungen für %1. Verzeichnisse für "
                                        "einen anderen Server können erst hinzugefügt werden, wenn sie erledigt "
                                        "oder abgebrochen sind.")
                             .arg(Account(stored.Login)));
            return false;
        }
        // A running batch takes more; an ended one stays while its failures wait for a
        // retry. Otherwise the next batch gets a queue of its own (with the option's
        // number of connections), so a folder may be fetched again.
        if (same && (open || t.Failed > 0)) {
            // Workers read m_conn at each connect, so sessions opened from now on use the new
            // settings while existing ones carry on.
            std::lock_guard<std::mutex> lock(m_connMutex);
            m_conn = c; // the window's settings of now (a new password, the proxy)
            return true;
        }
    }
    MakeQueue(c, false);
    return true;
}

// Sets m_existing from the user's answer and returns false when the dialog is dismissed, which
// ends the add. With the repeat box ticked, later calls return true at once and the previous
// answer stays in force for downloads and uploads alike.
bool TQfQueue::AskExisting(const QString& name, bool download)
{
    if (m_repeatExisting)
        return true;
    Tf_QueueExisting dlg(name, download, m_main);
    const int answer = Qf_ExecModal(dlg);
    if (answer == Tf_QueueExisting::Overwrite)
        m_existing = TIdExistingFile::Overwrite;
    else if (answer == Tf_QueueExisting::Resume)
        m_existing = TIdExistingFile::Resume;
    else if (answer == Tf_QueueExisting::Skip)
        m_existing = TIdExistingFile::Skip;
    else
        return false;
    if (dlg.cbRepeat->isChecked())
        m_repeatExisting = true;
    return true;
}

// Checks and questions come before PrepareFor, so a refused name or a dismissed dialog leaves the
// present queue untouched. True means the folder was added.
bool TQfQueue::AddDownloadFolder(const std::string& remoteFolder, const std::string& localParent)
{
    TQfQueueConnection c;
    if (!Connection(c)) {
        Tz_ShowMessage(QStringLiteral("FTP nicht verbunden!"), m_main);
        return false;
    }
    const std::string name = LastName(remoteFolder);
    // The name comes from the server and becomes part of a local path, so one that
    // IdIsSafeEntryName refuses ends the call, without a message.
    if (!IdIsSafeEntryName(name))
        return false;
    const std::string local = Join(localParent, name);
    if (QFileInfo::exists(QString::fromStdString(local)) && !AskExisting(QString::fromStdString(name), true))
        return false;
    if (!PrepareFor(c))
        return false;
    m_queue->SetExisting(m_existing);
    // The number of items before and after tells whether the queue took the folder; if it has not
    // grown, the folder counts as already queued.
    const size_t before = m_queue->Items().size();
    m_queue->AddDownload(remoteFolder, local, true);
    if (m_queue->Items().size() == before)
        return AlreadyQueued(name);
    m_batchDownloads = true;
    Begin();
    ShowWindow();
    return true;
}

// The counterpart of AddDownloadFolder. The caller must say whether the target exists, as no
// server is queried here.
bool TQfQueue::AddUploadFolder(const std::string& localFolder, const std::string& remoteParent, bool remoteExists)
{
    TQfQueueConnection c;
    if (!Connection(c)) {
        Tz_ShowMessage(QStringLiteral("FTP nicht verbunden!"), m_main);
        return false;
    }
    const std::string name = LastName(localFolder);
    if (!IdIsSafeEntryName(name))
        return false;
    if (remoteExists && !AskExisting(QString::fromStdString(name), false))
        return false;
    if (!PrepareFor(c))
        return false;
    m_queue->SetExisting(m_existing);
    const size_t before = m_queue->Items().size();
    m_queue->AddUpload(localFolder, Join(remoteParent, name), true);
    if (m_queue->Items().size() == before)
        return AlreadyQueued(name);
    m_batchUploads = true;
    Begin();
    ShowWindow();
    return true;
}

// The result is false in every case, so the add methods can return it directly as their own "not
// added".
bool TQfQueue::AlreadyQueued(const std::string& name)
{
    ShowWindow();
    Tz_ShowMessage(QStringLiteral("„%1“ ist bereits in der Warteschlange. „Fehlgeschlagene wiederholen“ überträgt, "
                                  "was dort fehlgeschlagen ist.")
                       .arg(QString::fromStdString(name)),
                   m_window);
    return false;
}

// Tries the sources in order: the password already held, the window's login if it is the same
// server, the saved hosts, and last a dialog. False means the user dismissed the dialog, and
// m_conn then keeps its missing password.
bool TQfQueue::EnsurePassword()
{
    TQfQueueConnection c;
    {
        std::lock_guard<std::mutex> lock(m_connMutex);
        // Keys the window accepted since the batch was added count for a retry.
        if (m_conn.Protocol == TQfProtocol::Sftp && HostKeysAcceptedOnce)
            m_conn.HostKeysOnce = HostKeysAcceptedOnce();
        if (m_conn.HavePassword)
            return true;
        // Works on a copy from here, because the mutex must not be held while the dialog is open:
        // every worker that connects would wait for it.
        c = m_conn;
    }
    TQfQueueConnection now;
    if (Connection(now) && SameServer(now, c)) {
        std::lock_guard<std::mutex> lock(m_connMutex);
        m_conn = now;
        return true;
    }
    // The window's settings of now, with the stored batch's server and account.
    c.Options.Passive = QfOptions.UsePassivMode;
    c.Options.ProxyType = QfOptions.ProxyType;
    c.Options.ProxyHost = QfOptions.ProxyHost;
    c.Options.ProxyPort = uint16_t(QfOptions.ProxyPortNumber());
    c.Options.ProxyUser = QfOptions.ProxyUserName;
    c.Options.ProxyPassword = QfOptions.ProxyPassword;
    if (c.Options.Tls != TIdTlsMode::Plain)
        c.Options.TrustedFingerprints = m_runner.Trust().Fingerprints(c.Login.Host, c.Login.Port);
    if (c.Protocol == TQfProtocol::Sftp && HostKeysAcceptedOnce)
        c.HostKeysOnce = HostKeysAcceptedOnce();
    if (EngineSettings)
        c.Engine = EngineSettings();
    c.PasswordAsked = false;
    bool found = false;
    std::vector<std::string> records;
    if (Tz_LoadHostRecords(records)) {
        for (const std::string& record : records) {
            // A saved host supplies its password only if the address can be read and protocol,
            // host, port and user all agree; the first such record wins, and records without a
            // password are passed over.
            const TzHostProfile p = TzHostProfile::FromRecord(record);
            std::string host;
            uint16_t port = 0;
            TIdTlsMode mode = TIdTlsMode::Plain;
            const bool sftp = Qf_ServerProtocol(p.Host) == TQfProtocol::Sftp;
            bool read = false;
            if (sftp) {
                TIdSessionLogin l;
                read = Qf_ParseSftpServerField(p.Host, l, nullptr);
                host = l.Host;
                port = l.Port;
            } else {
                read = Qf_ParseServerAddress(p.Host, TlsWithoutScheme, host, port, mode, nullptr);
            }
            if (p.User == c.Login.User && !p.Password.empty() && read && sftp == (c.Protocol == TQfProtocol::Sftp) &&
                host == c.Login.Host && port == c.Login.Port) {
                c.Login.Password = p.Password;
                found = true;
                break;
            }
        }
    }
    if (!found) {
        Tf_QueuePassword dlg(Account(c.Login), m_window->isVisible() ? static_cast<QWidget*>(m_window) : m_main);
        if (Qf_ExecModal(dlg) != QDialog::Accepted)
            return false;
        c.Login.Password = dlg.edPassword->text().toStdString();
        // Marks the password as typed, which lets NewSession discard it if the server refuses it,
        // so the next retry asks again.
        c.PasswordAsked = true;
    }
    c.HavePassword = true;
    std::lock_guard<std::mutex> lock(m_connMutex);
    m_conn = c;
    return true;
}

// Called after an item was added. A queue not yet started goes through Resume and its password
// check; if the user dismisses that, the items stay queued.
void TQfQueue::Begin()
{
    // A queue the user paused stays paused with its new items.
    if (!m_started) {
        Resume();
        return;
    }
    m_batchOpen = true;
    Poll();
}

void TQfQueue::Pause()
{
    if (m_queue)
        m_queue->Pause();
    Poll();
}

// Start runs once per queue and m_started records it; MakeQueue clears the flag. Without a
// password nothing changes, and the button can be pressed again.
void TQfQueue::Resume()
{
    if (!m_queue)
        return;
    if (!m_started) {
        if (!EnsurePassword())
            return;
        m_window->SetNote({});
        m_queue->Start();
        m_started = true;
    }
    // Needed after Start as well, because the user may have paused the queue before it was ever
    // started.
    m_queue->Resume();
    m_batchOpen = true;
    Poll();
}

void TQfQueue::CancelSelected()
{
    if (!m_queue)
        return;
    for (uint64_t id : m_window->SelectedWaiting())
        m_queue->Cancel(id);
    Poll();
}

void TQfQueue::CancelAll()
{
    if (m_queue)
        m_queue->CancelAll();
    Poll();
}

// EnsurePassword comes first because a refused login may have cleared the password, and Resume
// checks it only for an unstarted queue. Resume then opens the batch again, so that its end is
// reported once more.
void TQfQueue::RetryFailed()
{
    if (!m_queue || !EnsurePassword())
        return;
    m_queue->RetryFailed();
    Resume();
}

void TQfQueue::ClearDone()
{
    if (!m_queue)
        return;
    m_queue->ClearDone();
    ApplyBacklog(m_backlog.size()); // a done row still waiting would come back after the clearing
    m_window->ClearDoneRows();      // at once; the removals that follow find nothing left
    Poll();
}

// Passes at most the given number of changes to the window, oldest first, and calls EndChanges
// once for the whole group.
void TQfQueue::ApplyBacklog(size_t most)
{
    if (m_backlog.empty() || most == 0)
        return;
    for (size_t n = 0; n < most && !m_backlog.empty(); ++n) {
        TIdQueueChange& change = m_backlog.front();
        // One file that arrived is enough for the end sound; folders and removals do not count.
        // Read before the change is moved away in the next step.
        if (!change.Removed && !change.Item.Folder && change.Item.State == TIdQueueState::Done)
            m_batchDone = true;
        m_window->ApplyChange(std::move(change));
        m_backlog.pop_front();
    }
    m_window->EndChanges();
}

// Collects the workers' changes, shows a portion, updates the totals and detects the end of the
// batch. It may be called at any time and does nothing without a queue.
void TQfQueue::Poll()
{
    if (!m_queue)
        return;
    std::vector<TIdQueueChange> changes = m_queue->TakeChanges();
    m_backlog.insert(m_backlog.end(), std::make_move_iterator(changes.begin()), std::make_move_iterator(changes.end()));
    changes = {};
    ApplyBacklog(kChangesPerPoll);
    // With 2,500 changes waiting and no new ones, three turns show 1,000, 1,000 and 500.
    // m_drainQueued keeps a single follow-up pending even when the timer or a button calls Poll in
    // between.
    const bool more = !m_backlog.empty();
    if (more && !m_drainQueued) {
        // The rest in later turns of the event loop, so a folder of many thousand
        // entries never holds the window for long.
        m_drainQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_drainQueued = false;
            Poll();
        });
    }
    const TIdQueueTotals totals = m_queue->Totals();
    m_window->ShowTotals(totals, m_started);
    // The batch must not end while changes are waiting, even if the totals say finished:
    // m_batchDone is set only as they are applied, and the sound could be missed.
    if (!m_batchOpen || !m_started || !totals.Finished() || more)
        return;
    // The batch has ended: the sounds of the window's transfers, by direction.
    m_batchOpen = false;
    // A batch cancelled before anything arrived ends without a sound.
    const bool downloads = m_batchDownloads && m_batchDone, uploads = m_batchUploads && m_batchDone;
    // Cleared before the callback and after the two copies were taken, so a batch begun from
    // OnBatchEnded starts with fresh flags.
    m_batchDownloads = m_batchUploads = m_batchDone = false;
    if (OnBatchEnded)
        OnBatchEnded(downloads, uploads);
    const std::string in = ChkPath(AppPath) + "SoundIn.wav";
    if (downloads && SoundIn && QFileInfo::exists(QString::fromStdString(in)))
        TQfTransfers::PlaySoundLnx(in, m_main);
    if (uploads && SoundOut)
        TQfTransfers::PlaySoundLnx(ChkPath(AppPath) + "SoundOut.wav", m_main);
}
