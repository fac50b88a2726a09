// The window's transfer queue: folders (and what a drop brings) go into a queue that
// runs beside the window's own operations, several transfers at once, each worker with
// a session of its own made from the window's connection settings. The controller
// polls the queue on a timer and shows its changes in the queue window; the GUI thread
// never waits for a worker.
//
// Certificates: a worker never asks. Its sessions trust what the window already trusts
// (the stored fingerprints and the ones answered "Diesmal vertrauen" in this run); a
// certificate that is neither fails the item with a reason that says what to do. Over
// SFTP the same holds for server keys: known_hosts and the keys the window accepted
// "Nur diesmal"; no passphrase is asked (encrypted key files are skipped).
//
// The queue is kept in the configuration folder ("Warteschlange.dat", 0600, no
// password). A stored unfinished queue is shown at start and goes on with "Fortsetzen";
// the password comes from the window (when it is logged in to that account), a server
// profile, or is asked once.
#pragma once

#include "IdSessionTypes.h"
#include "IdTransferQueue.h"
#include "QfServerAddress.h"

#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class QTimer;
class QWidget;
class TQfSessionRunner;
class TQfSessionState;
class Tf_TransferQueue;

// Engine settings the queue's sessions copy from the window's engine.
struct TQfQueueEngineSettings {
    int ReadTimeout = 40000;
    int TransferTimeout = 40000;
    bool UseHOST = true;
    bool UseMLIS = true;
    // What the window's SFTP session uses (empty: the engine's defaults).
    int SftpConnectTimeout = 30000;
    int SftpReadTimeout = 60000;
    std::string KnownHostsFile;
    std::vector<std::string> IdentityFiles;
    bool UseAgent = true;
    std::string AgentSocket;
};

// Everything a worker needs to log in, taken from the window when a batch is added.
struct TQfQueueConnection {
    TIdSessionLogin Login;
    TQfProtocol Protocol = TQfProtocol::Ftp;
    TIdConnectionOptions Options;
    std::set<std::string> HostKeysOnce; // SFTP: "host:port fingerprint" accepted this once
    TQfQueueEngineSettings Engine;
    bool HavePassword = false;
    bool PasswordAsked = false; // typed into the queue's own question
};

class TQfQueue : public QObject {
    Q_OBJECT
public:
    TQfQueue(QWidget* mainWindow, TQfSessionRunner& runner, TQfSessionState& state);
    // Stops the workers (running items wait again) and keeps the queue in its file.
    ~TQfQueue() override;

    static std::string StateFileName();
    // "ftp|<tls>|<port>|<host>|<user>" ("sftp|0|..." over SFTP): what the stored queue
    // keeps of its server.
    static std::string BatchInfoOf(const TIdSessionLogin& login, TIdTlsMode mode, TQfProtocol protocol);
    static bool ParseBatchInfo(const std::string& info, TIdSessionLogin& login, TIdTlsMode& mode,
                               TQfProtocol& protocol);

    // Copied onto every worker's session.
    std::function<TQfQueueEngineSettings()> EngineSettings;
    // The server keys the window's user accepted "Nur diesmal" ("host:port fingerprint").
    std::function<std::set<std::string>()> HostKeysAcceptedOnce;
    // Told when a batch has ended (the window re-reads its local folder).
    std::function<void(bool downloads, bool uploads)> OnBatchEnded;

    // A server folder with everything below into localParent/<its name>; when that local
    // folder is there already, the window asks what to do with files that exist. False
    // when nothing was added (not logged in, cancelled, refused, queued already).
    bool AddDownloadFolder(const std::string& remoteFolder, const std::string& localParent);
    // A local folder with everything below into remoteParent/<its name>; remoteExists:
    // the server lists a folder of that name there.
    bool AddUploadFolder(const std::string& localFolder, const std::string& remoteParent, bool remoteExists);

    // A certificate the window's user trusted (always or this once) for this run.
    void RememberTrust(const std::string& host, uint16_t port, const std::string& fingerprint);

    void Pause();
    void Resume(); // also starts a stored queue
    void CancelSelected();
    void CancelAll();
    void RetryFailed();
    void ClearDone();
    // Takes the queue's changes into the window (the timer calls it).
    void Poll();

    Tf_TransferQueue* Window() const { return m_window; }
    TIdTransferQueue* Queue() const { return m_queue.get(); }
    bool Started() const { return m_started; }
    // Shows the queue window (raised) with what the queue holds.
    void ShowWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Connection(TQfQueueConnection& out) const; // from the window's current login
    bool PrepareFor(const TQfQueueConnection& c);
    void MakeQueue(const TQfQueueConnection& c, bool load);
    bool AskExisting(const QString& name, bool download);
    bool EnsurePassword();
    bool AlreadyQueued(const std::string& name);
    void Begin(); // after adding: starts the workers once
    void Restore();
    void ApplyBacklog(size_t most); // shows up to most of the changes not yet shown
    std::unique_ptr<TIdRemoteSession> NewSession();
    std::unique_ptr<TIdRemoteSession> NewSftpSession(const TQfQueueConnection& c);

    QWidget* m_main;
    TQfSessionRunner& m_runner;
    TQfSessionState& m_state;
    Tf_TransferQueue* m_window = nullptr;
    QTimer* m_timer = nullptr;
    std::unique_ptr<TIdTransferQueue> m_queue;
    // Taken from the queue, not shown yet. A deque, so what is shown lets go at once
    // (with 100,000 items the changes and the rows would otherwise be held side by side).
    std::deque<TIdQueueChange> m_backlog;
    bool m_drainQueued = false;
    int m_queueConnections = 0; // the queue's number of workers
    mutable std::mutex m_connMutex;
    TQfQueueConnection m_conn;                                  // read by the workers under m_connMutex
    std::map<std::string, std::set<std::string>> m_onceTrusted; // "host:port" -> fingerprints
    bool m_started = false;
    bool m_placed = false;        // the window was put over the main window once
    bool m_unreadable = false;    // the stored queue could not be read: never written over
    bool m_restoredShown = false; // a stored queue waits for the first show of the window
    bool m_repeatExisting = false;
    TIdExistingFile m_existing = TIdExistingFile::Overwrite;
    bool m_batchOpen = false;
    bool m_batchDownloads = false, m_batchUploads = false;
    bool m_batchDone = false; // a file of the batch has arrived
};
