// Value types of FTP over TLS that the session layer and the window name too: the
// protection of a connection, what a failed certificate shows, and what was negotiated.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// How a connection is protected.
enum class TIdTlsMode {
    Plain,    // no TLS, nothing of it on the wire
    Auto,     // AUTH TLS; on a refusal the login goes on in plain
    Required, // AUTH TLS, PBSZ 0, PROT P; any refusal ends the connection
    Implicit  // the handshake first (port 990 by default); always required
};

// The highest protocol version offered (tests and benchmarks pin one; Any: the library's best).
enum class TIdTlsVersion { Any, TLS1_2, TLS1_3 };

// What the handler of a failed certificate is shown.
struct TIdCertificateInfo {
    std::string Host; // as typed (name or IP address)
    uint16_t Port = 0;
    std::string Subject;   // "CN=ftp.example.org,O=Example"
    std::string Issuer;    // the same form
    std::string NotBefore; // "2026-01-31 12:00:00 UTC"
    std::string NotAfter;
    // "SHA256:" and the digest of the certificate in upper-case hex pairs separated by
    // colons, as `openssl x509 -noout -fingerprint -sha256` shows it.
    std::string Fingerprint;
    // Why it failed, in words ("certificate has expired", "Hostname mismatch").
    std::string Reason;
    // True when the trusted set names fingerprints but not this one (the certificate of a
    // host trusted before has changed).
    bool TrustedFingerprintChanged = false;
};

// Answers true to go on with the certificate, false to stop. Runs on the engine's thread
// during the handshake of the control connection, before anything is sent over it.
using TIdCertificateCheck = std::function<bool(const TIdCertificateInfo& cert)>;

// What was negotiated; counts cover the data connections of this context.
struct TIdTlsInfo {
    bool Active = false;  // the control connection is encrypted
    std::string Protocol; // "TLS 1.3"
    std::string Cipher;   // "TLS_AES_256_GCM_SHA384"
    std::string Fingerprint;
    bool LastDataResumed = false;
    int DataConnections = 0;
    int DataResumed = 0;
    // Data connections the server ended without a TLS close (close_notify).
    int DataClosedWithoutNotify = 0;
};
