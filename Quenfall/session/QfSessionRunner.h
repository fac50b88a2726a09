// The one owner of the remote session and of its use. Every server action of the window
// (listing, transfers, remote file operations, online editing, the logout at closing)
// runs as an operation through this runner; nothing else calls the session.
//
// Why: the engine blocks, and while it waits the anti-freeze processes the window's
// events, so handlers run nested inside an engine call. The engine must never be used
// re-entrantly. The runner therefore
//   - holds the busy state: one operation at a time;
//   - refuses, without a word, a second operation started from a nested event;
//   - lets "Verbinden", "Trennen" and closing the window preempt: the running
//     operation is interrupted (a transfer aborted, a waiting command cut off), it
//     unwinds, and only then the preempting work runs, at the outer level;
//   - applies the options and the login on every connect (per-operation connection:
//     an operation opens a connection when none is open, and closes it at its
//     successful end; an operation that fails leaves it open for the next one).
//
// Usage from a handler:
//   runner.Run([&](TIdRemoteSession& session) {
//       runner.EnsureConnected(currentFolder);   // connect + log in + CWD when needed
//       session.Delete(name);
//       runner.CheckInterrupted();               // after calls an interrupt can cut short
//       runner.DisconnectIfConnected();          // at the successful end
//   });
// Calling Run from inside the running operation's own code (not from a nested event)
// runs the nested operation inline, so building blocks such as the folder listing can
// be used both as an action of their own and as a step of a larger operation.
// The rows of the remote lists point into the session's Listing: only the
// folder listing (the remote pane's Tz_FtpChangeDir) calls List; other operations
// that need a listing call Tz_FtpChangeDir as one of their steps.
// Errors an operation raises reach OnError (the program's error box) after the busy
// state has ended; errors of an interrupted operation are dropped.
#pragma once

#include "IdRemoteSession.h"
#include "QfCertificateTrust.h"
#include "QfOptionValues.h"
#include "QfServerAddress.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

class TIdAntiFreeze;
class TQfProtocolSession;

// "host" or "host:port" as typed in the server field. Returns false (and the German
// message in *error) when the port is not a number from 1 to 65535.
bool Qf_ParseServerField(const std::string& text, std::string& host, uint16_t& port, std::string* error);
// The server field with its protection: "ftp://", "ftpes://" (TLS required) or "ftps://"
// (implicit TLS, port 990 unless given) in front; without one, exactly as
// Qf_ParseServerField and the protection defaultMode. False with a German *error.
bool Qf_ParseServerAddress(const std::string& text, TIdTlsMode defaultMode, std::string& host, uint16_t& port,
                           TIdTlsMode& mode, std::string* error);

// Raised by CheckInterrupted; the runner drops it silently.
class EQfInterrupted : public std::runtime_error {
public:
    EQfInterrupted() : std::runtime_error("Vorgang unterbrochen") {}
};

class TQfSessionRunner {
public:
    using Operation = std::function<void(TIdRemoteSession& session)>;

    TQfSessionRunner(std::unique_ptr<TIdRemoteSession> session, const TQfOptions& options);
    TQfSessionRunner(const TQfSessionRunner&) = delete;
    TQfSessionRunner& operator=(const TQfSessionRunner&) = delete;

    // Routes the anti-freeze's event processing through the runner, so it knows which
    // events arrive nested inside an engine call. Call once after creating both.
    void HookAntiFreeze(TIdAntiFreeze& antiFreeze);

    TIdRemoteSession& Session() { return *m_session; }
    const TQfOptions& Options() const { return m_options; }

    // --- connection ---
    void SetLogin(const TIdSessionLogin& login) { m_login = login; }
    const TIdSessionLogin& Login() const { return m_login; }
    // The protection of the next connects (the server field's scheme or the option).
    void SetTlsMode(TIdTlsMode mode) { m_tlsMode = mode; }
    TIdTlsMode TlsMode() const { return m_tlsMode; }
    // Certificates trusted always; their fingerprints go to the engine on every connect.
    TQfCertificateTrust& Trust() { return m_trust; }
    // The protocol of the next connect (picked from the server field's scheme).
    void SetProtocol(TQfProtocol protocol) { m_protocol = protocol; }
    TQfProtocol Protocol() const { return m_protocol; }
    // Passive mode from the options onto the session.
    void ApplyPassive();
    // Login data, proxy settings (kind handed over unchanged, port read as a number)
    // and passive mode onto the session.
    void ApplyOptions();
    // Applies the options and connects (the engine logs in).
    void Connect();
    // The per-operation connection: when no connection is open, connects and changes
    // to currentFolder (the folder the user is looking at). Returns true when it connected.
    bool EnsureConnected(const std::string& currentFolder);
    // Closes an open connection (QUIT, then close).
    void DisconnectIfConnected();
    // For closing the window, when nothing runs: logs out of an open connection and
    // closes it; failures are dropped, the connection is closed either way. Returns
    // true when a connection was open.
    bool CloseForExit();
    // For a close request: interrupts the running operation and drops the connection;
    // when no operation runs, also ends a transfer or wait started outside one.
    void StopForClose();

    // --- operations ---
    bool Busy() const { return m_depth > 0; }
    // Runs op. Refused (returns false, nothing happens) while another operation runs
    // and this call comes from a nested event. Returns true when op ran (also when it
    // failed; the failure went to OnError).
    bool Run(const Operation& op);
    // For "Verbinden" and "Trennen": runs work now when nothing runs; otherwise
    // interrupts the running operation and runs work once it has unwound. A later
    // preempting request replaces an earlier one that has not run yet.
    void RunPreempting(std::function<void()> work);
    // Interrupts the running operation: aborts a running transfer; with dropConnection
    // (or when no transfer runs) also raises the engine's stop signal and drops the
    // control connection, so any wait (host name, connect, accept, reply) ends within
    // a quarter second. Does nothing when no operation runs.
    void Interrupt(bool dropConnection);
    // The user's "Abbrechen": ends the running data transfer only. The operation goes
    // on; its transfer call raises as for any failed transfer.
    void AbortTransfer();
    // True once the running operation has been interrupted.
    bool Interrupted() const { return m_interrupted; }
    // Raises EQfInterrupted when the running operation has been interrupted (an
    // aborted listing returns normally with what it got so far).
    void CheckInterrupted() const;
    // Shows a modal dialog from inside an operation (a question before overwriting):
    // actions started while it is up count as nested and are refused. Returns show()'s result.
    int Modal(const std::function<int()>& show);
    // Whether an engine call is waiting below the events being processed now.
    bool InsideEngineCall() const { return m_eventDepth > 0; }
    // Lets the window process its events in the middle of a long step of an operation
    // (filling a big list), as the engine does while it waits; actions started from
    // those events count as nested.
    void ProcessEvents();

    // Asked, as a modal question of the running operation, about a server certificate
    // that failed its check and is not trusted: true goes on with it. Without a handler
    // such a certificate ends the connect.
    std::function<bool(const TIdCertificateInfo& cert)> OnCertificate;
    // Told after every successful connect what it negotiated, and the protection asked for.
    std::function<void(const TIdTlsInfo& info, TIdTlsMode mode)> OnSecurity;

    // Called inside a catch block for an error an operation let through.
    std::function<void()> OnError;
    // Told when an operation starts and when the last one ends.
    std::function<void(bool busy)> OnBusyChanged;
    // Told just before the window's events are processed inside an engine call: the
    // place to bring a display that follows the engine's fast events onto the screen.
    std::function<void()> BeforeEvents;

private:
    void Finish();
    // Points the session at the protocol of the next connect; refuses what that
    // protocol cannot do with the options in force.
    void SelectProtocol();

    std::unique_ptr<TIdRemoteSession> m_session;
    const TQfOptions& m_options;
    TIdSessionLogin m_login;
    TIdTlsMode m_tlsMode = TIdTlsMode::Plain;
    TQfCertificateTrust m_trust;
    bool m_certificateRefused = false;
    TQfProtocol m_protocol = TQfProtocol::Ftp;
    TQfProtocolSession* m_protocols = nullptr; // m_session, when it speaks more than FTP
    int m_depth = 0;
    int m_opEventDepth = 0; // event depth at which the running operation was started
    int m_eventDepth = 0;
    bool m_interrupted = false;
    std::function<void()> m_pending;
    std::function<void()> m_process;
};
