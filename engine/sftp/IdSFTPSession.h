// The remote session over SFTP (file transfer over SSH, through libssh).
//
// libssh blocks, and the window drives its session on the GUI thread with an anti-freeze.
// So each session owns one worker thread that does all the SSH work; the calling thread
// waits in short slices, runs the anti-freeze, delivers the events (progress, status,
// the host-key and passphrase questions) and watches the read time-out. Events and
// questions therefore always run on the thread that made the call. Stop (from any thread)
// and a time-out shut the socket down, so no libssh call can block past them.
#pragma once

#include "IdComponent.h"
#include "IdException.h"
#include "IdRemoteSession.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TIdAntiFreeze;

// Failures of the SSH layer; the texts are German and name the server's reason.
QF_DECLARE_EXCEPTION(EIdSSHError, EIdException);
QF_DECLARE_EXCEPTION(EIdSSHAuthFailed, EIdSSHError);
// The server's key is not known and was not accepted.
QF_DECLARE_EXCEPTION(EIdSSHHostKeyRefused, EIdSSHError);
// known_hosts holds another key for this server: always refused.
QF_DECLARE_EXCEPTION(EIdSSHHostKeyChanged, EIdSSHError);
QF_DECLARE_EXCEPTION(EIdSFTPNoSubsystem, EIdSSHError);
// Abort ended the transfer; what was transferred stays for a resume.
QF_DECLARE_EXCEPTION(EIdSFTPAborted, EIdSilentException);

// The server refused an SFTP request; Status is the protocol's status code
// (SSH_FX_NO_SUCH_FILE = 2, SSH_FX_PERMISSION_DENIED = 3, ...).
class EIdSFTPError : public EIdReplyError {
public:
    EIdSFTPError(int status, std::string message) : EIdReplyError(std::move(message)), Status(status) {}
    const char* ClassName() const noexcept override { return "EIdSFTPError"; }
    int Status;
};

// A server key that known_hosts does not hold, as the user is asked about it.
struct TIdSSHHostKey {
    std::string Host;
    uint16_t Port = 22;
    std::string KeyType;     // "ssh-ed25519", "ecdsa-sha2-nistp256", "ssh-rsa", ...
    std::string Fingerprint; // "SHA256:" and the base64 of the key's SHA-256 hash
    std::string KnownHostsFile;
};

enum class TIdHostKeyAnswer { hkAcceptAndRemember, hkAcceptOnce, hkCancel };

// Asked for an unknown key (no handler: the key is refused).
using TIdUnknownHostKeyEvent = std::function<TIdHostKeyAnswer(const TIdSSHHostKey& key)>;
// Asked for the passphrase of an encrypted key file; again is true after a wrong one.
// Returning false skips the key (no handler: encrypted keys are skipped).
using TIdPassphraseEvent = std::function<bool(const std::string& keyFile, bool again, std::string& passphrase)>;

class TIdSFTPSession : public TIdRemoteSession, public TIdComponent {
public:
    TIdSFTPSession();
    ~TIdSFTPSession() override;
    TIdSFTPSession(const TIdSFTPSession&) = delete;
    TIdSFTPSession& operator=(const TIdSFTPSession&) = delete;

    // --- SSH settings, read at Connect ---
    int ConnectTimeout = 30000; // ms, for the TCP connect
    int ReadTimeout = 60000;    // ms without any progress before a call gives up
    // Empty: ~/.ssh/known_hosts.
    std::string KnownHostsFile;
    // Private key files tried after the agent; empty: ~/.ssh/id_ed25519, id_ecdsa, id_rsa.
    std::vector<std::string> IdentityFiles;
    bool UseAgent = true;
    // Empty: $SSH_AUTH_SOCK.
    std::string AgentSocket;
    // Runs between wait slices on the calling thread (the window's event loop).
    TIdAntiFreeze* AntiFreeze = nullptr;
    TIdUnknownHostKeyEvent OnUnknownHostKey;
    TIdPassphraseEvent OnPassphrase;

    // The default known_hosts file of the user running the program.
    static std::string DefaultKnownHostsFile();

    // --- TIdRemoteSession ---
    void SetPassive(bool) override {}
    void Configure(const TIdSessionLogin& login, const TIdConnectionOptions& options) override;
    void Connect() override;
    bool Connected() override { return m_connected; }
    void Quit() override;
    void Disconnect(bool notifyPeer) override;

    void Abort() override { m_abort = true; }
    bool TransferRunning() const override { return m_transferRunning; }
    void Stop() override;
    void ClearStop() override { m_stop = false; }
    bool StopRequested() const override { return m_stop; }

    void ChangeDir(const std::string& folder) override;
    std::string CurrentDir() override;
    void SetTransferType(TIdFTPTransferType) override {}
    void List() override;
    TIdFTPListItems& Listing() override { return m_listing; }
    void ClearListing() override { m_listing.Clear(); }

    void Get(const std::string& source, TIdStream& dest, bool resume) override;
    void Get(const std::string& source, const std::string& destFile, bool canOverwrite, bool resume) override;
    void Put(const std::string& sourceFile, const std::string& destFile, bool append, int64_t startPos) override;
    int64_t Size(const std::string& file) override;

    void Delete(const std::string& file) override;
    void Rename(const std::string& oldName, const std::string& newName) override;
    void MakeDir(const std::string& folder) override;
    void RemoveDir(const std::string& folder) override;
    void ChangeMode(const std::string& folder, const std::string& name, const std::string& octalMode) override;

    // Where a relative server path points from the current folder.
    std::string ResolvePath(const std::string& path) const;

    class Impl;

private:
    // Runs task on the worker and waits for it as described above; rethrows its exception.
    void RunOnWorker(std::function<void()> task);
    void WorkerLoop();
    // From the worker: run fn on the calling thread (in order); Ask waits for it.
    void Post(std::function<void()> fn);
    void Ask(std::function<void()> fn);
    void PostWork(TWorkMode mode, int64_t count);
    void Progress() { m_lastProgress = Clock::now().time_since_epoch().count(); }
    void CutConnection();

    using Clock = std::chrono::steady_clock;
    struct Task;

    std::unique_ptr<Impl> m_impl; // the libssh objects, touched by the worker only
    TIdSessionLogin m_login;
    TIdConnectionOptions m_options;
    TIdFTPListItems m_listing;
    std::string m_cwd = "/";
    mutable std::mutex m_cwdMutex;

    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_transferRunning{false};
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_timedOut{false};
    std::atomic<bool> m_askingUser{false};
    std::atomic<Clock::rep> m_lastProgress{0};

    // The socket libssh runs on, for shutting it down from the waiting thread.
    std::mutex m_fdMutex;
    int m_fd = -1;

    std::mutex m_mutex;
    std::condition_variable m_workerWake;
    std::condition_variable m_callerWake;
    std::deque<std::shared_ptr<Task>> m_tasks;
    std::deque<std::function<void()>> m_events;
    bool m_workPending = false; // a coalesced OnWork waits in m_events
    TWorkMode m_workMode = TWorkMode::wmRead;
    int64_t m_workCount = 0;
    bool m_quit = false;
    // Downloaded bytes handed to the calling thread and not yet written there; the worker
    // waits while too many are (see IdSFTPTransfer.cpp).
    int64_t m_unwritten = 0;
    bool m_writeFailed = false;
    std::condition_variable m_writeRoom;
    std::thread m_worker;

    friend class Impl;
};
