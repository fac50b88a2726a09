// FTP over TLS (RFC 4217) below the FTP code: a TLS transport that wraps another
// transport (TCP), and the context one FTP connection shares between its control
// connection and its data connections, so that every data connection resumes the
// control connection's session (servers such as vsftpd with require_ssl_reuse refuse
// any other).
//
// Certificates are checked against the system's trust store (or a CA file) and the host
// name or IP address the user typed. A certificate that fails is not silently taken: it
// passes only when its fingerprint is in the trusted set or the check handler says so.
#pragma once

#include "IdException.h"
#include "IdTlsTypes.h"
#include "IdTransport.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A handshake, a record or a certificate failed. LastError is 0 (no system error).
class EIdTLSError : public EIdSocketError {
public:
    explicit EIdTLSError(std::string message) : EIdSocketError(0, std::move(message)) {}
    const char* ClassName() const noexcept override { return "EIdTLSError"; }
};
// The certificate failed its check and nobody trusted it; nothing was sent over it.
class EIdTLSCertificateRejected : public EIdTLSError {
public:
    using EIdTLSError::EIdTLSError;
    const char* ClassName() const noexcept override { return "EIdTLSCertificateRejected"; }
};
// TLS was required and the server refused it (AUTH TLS, PBSZ or PROT P).
QF_DECLARE_EXCEPTION(EIdTLSRequired, EIdException);

struct TIdTlsSettings {
    // PEM file of the certificate authorities to trust instead of the system's store.
    std::string CAFile;
    // Fingerprints that pass whatever the check says ("SHA256:" + hex, colons optional,
    // either case).
    std::vector<std::string> TrustedFingerprints;
    TIdTlsVersion MaxVersion = TIdTlsVersion::Any;
    TIdCertificateCheck OnCertificate;
};

// "SHA256:AB:CD:..." for any of the accepted spellings; empty when it is none.
std::string IdNormalizeFingerprint(const std::string& text);
// "TLS 1.3, TLS_AES_256_GCM_SHA384".
std::string IdTlsDescription(const TIdTlsInfo& info);

class TIdTlsTransport;

// One FTP connection's TLS state: the settings, the library context and the session the
// data connections resume. Made per connect; used on the engine's thread only.
class TIdTlsContext {
public:
    // Raises EIdTLSError when the settings cannot be used (an unreadable CA file).
    TIdTlsContext(const TIdTlsSettings& settings, const std::string& host, uint16_t port);
    ~TIdTlsContext();
    TIdTlsContext(const TIdTlsContext&) = delete;
    TIdTlsContext& operator=(const TIdTlsContext&) = delete;

    // The control connection: wraps the connected transport and runs the handshake
    // (timeoutMs bounds it) with the certificate check. Raises EIdTLSError or
    // EIdTLSCertificateRejected.
    std::shared_ptr<TIdTransport> StartControl(std::shared_ptr<TIdTransport> inner, int timeoutMs);
    // A data connection, client side, resuming the newest session not used yet (see
    // Impl::take). The handshake runs on the first read or write, after the server's
    // reply to the transfer command, as servers expect it.
    std::unique_ptr<TIdTransport> WrapData(std::unique_ptr<TIdTransport> inner);

    const TIdTlsInfo& Info() const;

    struct Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

// A TLS connection over another transport. Handshake and record errors raise EIdTLSError;
// the inner transport's own errors (time-outs, resets, the stop signal) pass through.
class TIdTlsTransport : public TIdTransport {
public:
    ~TIdTlsTransport() override;

    void Connect(const std::string& ip, uint16_t port, int timeoutMs) override;
    bool IsOpen() const override;
    // Decrypted bytes the library holds: a read takes them without the socket.
    size_t Buffered() const override;
    bool WaitReadable(int timeoutMs) override;
    size_t Read(char* buf, size_t len, int timeoutMs, bool& timedOut) override;
    bool PeerClosed(std::string& pending) override;
    void Write(const char* data, size_t len, int timeoutMs) override;
    // Sends the TLS close (close_notify), then ends the TCP direction.
    void Shutdown() override;
    void Close() override;

    std::string LocalAddress() const override { return m_inner->LocalAddress(); }
    uint16_t LocalPort() const override { return m_inner->LocalPort(); }
    std::string PeerAddress() const override { return m_inner->PeerAddress(); }
    uint16_t PeerPort() const override { return m_inner->PeerPort(); }
    // What the socket under the records still holds back (a few bytes of record framing
    // count as unsent: close enough for the progress it serves).
    size_t Unsent() const override { return m_inner->Unsent(); }

    // Runs the handshake to its end within timeoutMs (< 0: no bound).
    void Handshake(int timeoutMs);
    bool HandshakeDone() const { return m_handshakeDone; }
    bool SessionReused() const;
    // The peer ended the stream: with its TLS close, or (false) by closing the socket.
    bool ClosedWithNotify() const { return m_closeNotify; }
    // The stream ended by the socket's close alone, without the TLS close.
    bool EndedWithoutNotify() const { return m_eof && !m_closeNotify; }
    std::string Protocol() const;
    std::string Cipher() const;

private:
    friend class TIdTlsContext;
    friend struct TIdTlsBio;
    TIdTlsTransport(std::shared_ptr<TIdTlsContext::Impl> owner, std::shared_ptr<TIdTransport> inner, bool data);
    // One step of the handshake without waiting; true when it is done.
    bool handshakeStep();
    void rethrowInnerError();
    [[noreturn]] void throwTlsError(const std::string& what);
    void afterDataHandshake();

    std::shared_ptr<TIdTlsContext::Impl> m_owner;
    std::shared_ptr<TIdTransport> m_inner;
    void* m_ssl = nullptr; // SSL*
    bool m_data = false;
    bool m_handshakeDone = false;
    bool m_eof = false;
    bool m_closeNotify = false;
    bool m_closed = false;
    bool m_countedCut = false;
    std::exception_ptr m_innerError;
    int m_writeTimeoutMs = 0;
};
