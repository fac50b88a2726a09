/*
 * Runs TLS over another transport through OpenSSL, for one control connection and the data
 * connections that resume its sessions. StartControl does the handshake and judges the
 * certificate, then records its fingerprint; WrapData offers a stored session and leaves the
 * handshake to the first read, write or wait. OpenSSL's socket calls go through TIdTlsBio to the
 * inner transport, which never waits on reads, so the waiting is done in the transport's own
 * loops. Sessions, settings and counters sit in the shared Impl, which every transport keeps
 * alive. StartControl must come before data connections are used, since a full data handshake is
 * compared with the fingerprint it stored.
 */
#include "IdTls.h"

#include "IdSocket.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

SSL* sslOf(void* p) { return static_cast<SSL*>(p); }

// Milliseconds left for the next wait, or -1 for no bound. A deadline 3000 ms away with 1200 ms
// gone gives 1800; a passed one gives 0, never a negative number that would read as unbounded.
int msLeft(Clock::time_point until, bool unbounded)
{
    if (unbounded)
        return -1;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return int(std::clamp<long long>(ms, 0, INT_MAX));
}

// The library's queued error texts, most recent last; "" when there are none.
std::string libraryErrors()
{
    std::string text;
    unsigned long e = 0;
    // ERR_get_error removes the entry it returns, so the queue is empty afterwards and a second
    // call yields "".
    while ((e = ERR_get_error()) != 0) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        if (!text.empty())
            text += "; ";
        text += buf;
    }
    return text;
}

std::string nameText(const X509_NAME* name)
{
    BIO* b = BIO_new(BIO_s_mem());
    if (!b)
        return {};
    // Without the ESC_MSB flag, letters beyond ASCII stay readable UTF-8 instead of turning into
    // backslash escapes.
    X509_NAME_print_ex(b, name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    const long n = BIO_get_mem_data(b, &data);
    // The memory is not null-terminated, so the length must be given, and it belongs to the BIO,
    // so it is copied before BIO_free.
    std::string s(data ? data : "", size_t(std::max(0L, n)));
    BIO_free(b);
    return s;
}

std::string timeText(const ASN1_TIME* t)
{
    // Null is tested first because ASN1_TIME_to_tm takes a null time as the current one.
    std::tm tm{};
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1)
        return {};
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return buf;
}

// Builds the same spelling as IdNormalizeFingerprint, so that the two can be compared as plain
// strings: the prefix, then 32 upper-case hex pairs with colons between them. The byte 0xAB gives
// 'A' from its high four bits and 'B' from its low four.
std::string fingerprintOf(X509* cert)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (X509_digest(cert, EVP_sha256(), md, &len) != 1)
        return {};
    static const char* hex = "0123456789ABCDEF";
    std::string s = "SHA256:";
    for (unsigned int i = 0; i < len; ++i) {
        if (i > 0)
            s += ':';
        s += hex[md[i] >> 4];
        s += hex[md[i] & 15];
    }
    return s;
}

// Accepts numeric text of either family; 16 bytes hold the larger one, IPv6. An address in
// brackets does not pass, which is why the context's constructor strips them first.
bool isIpAddress(const std::string& host)
{
    unsigned char buf[16];
    return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

std::string protocolText(const SSL* ssl)
{
    switch (SSL_version(ssl)) {
    case TLS1_3_VERSION:
        return "TLS 1.3";
    case TLS1_2_VERSION:
        return "TLS 1.2";
    default:
        return SSL_get_version(ssl);
    }
}
} // namespace

// Drops the prefix and all colons, raises the hex digits to upper case and sets the colons anew,
// so "sha256:ab12..." and "AB:12:..." come out alike as "SHA256:AB:12:...". The prefix is known in
// all upper or all lower case; "Sha256:" fails at its 'S'. Any other character, a space included,
// or a count other than 64 digits gives "".
std::string IdNormalizeFingerprint(const std::string& text)
{
    std::string t = text;
    if (t.size() >= 7 && (t.compare(0, 7, "SHA256:") == 0 || t.compare(0, 7, "sha256:") == 0))
        t = t.substr(7);
    std::string digits;
    for (char c : t) {
        if (c == ':')
            continue;
        if (c >= 'a' && c <= 'f')
            c = char(c - 'a' + 'A');
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return {};
        digits += c;
    }
    if (digits.size() != 64)
        return {};
    std::string s = "SHA256:";
    for (size_t i = 0; i < digits.size(); i += 2) {
        if (i > 0)
            s += ':';
        s += digits.substr(i, 2);
    }
    return s;
}

std::string IdTlsDescription(const TIdTlsInfo& info) { return info.Protocol + ", " + info.Cipher; }

// ---------------------------------------------------------------------------------------

struct TIdTlsContext::Impl {
    // Owned here; an SSL made from it holds its own reference.
    SSL_CTX* ctx = nullptr;
    TIdTlsSettings settings;
    std::string host;
    uint16_t port = 0;
    // Sessions not used yet, newest last, and the one handed out last. TLS 1.3 servers
    // may take each ticket once (vsftpd does): each data connection takes the newest
    // fresh one, and a resumed connection's own tickets join the fresh ones.
    std::vector<SSL_SESSION*> fresh;
    // Holds one reference of its own, so the pointer take returns stays valid until a later take
    // replaces it.
    SSL_SESSION* last = nullptr;
    TIdTlsInfo info;

    // A ninth session pushes out the oldest, so a server that sends many tickets cannot make the
    // list grow.
    static constexpr size_t kMaxFresh = 8;

    ~Impl()
    {
        for (SSL_SESSION* s : fresh)
            SSL_SESSION_free(s);
        if (last)
            SSL_SESSION_free(last);
        if (ctx)
            SSL_CTX_free(ctx);
    }

    // The session for the next data connection (null: none yet).
    SSL_SESSION* take()
    {
        // Works from the newest back and drops sessions that can no longer be resumed. With A and
        // B stored, B being newer, the calls return B, then A, then A again for as long as nothing
        // new arrives.
        while (!fresh.empty()) {
            SSL_SESSION* s = fresh.back();
            fresh.pop_back();
            if (SSL_SESSION_is_resumable(s) != 1) {
                SSL_SESSION_free(s);
                continue;
            }
            if (last)
                SSL_SESSION_free(last);
            last = s;
            break;
        }
        // Nothing fresh: a TLS 1.2 session, or a server that lets tickets be used again.
        return last;
    }

    // The slot number under which a context keeps its Impl pointer. It is reserved once per
    // process, on first use, and shared by all contexts.
    static int exIndex()
    {
        static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
        return index;
    }

    // TLS 1.2 delivers the session with the handshake, TLS 1.3 in tickets after it (the
    // control connection's, and those of resumed data connections).
    static int onNewSession(SSL* ssl, SSL_SESSION* sess)
    {
        // The callback gets no pointer of ours, so the Impl is found through the context the
        // connection was made from.
        auto* self = static_cast<Impl*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), exIndex()));
        // Returning 0 leaves the reference with the library, which then releases it.
        if (!self)
            return 0;
        self->fresh.push_back(sess);
        if (self->fresh.size() > kMaxFresh) {
            SSL_SESSION_free(self->fresh.front());
            self->fresh.erase(self->fresh.begin());
        }
        return 1; // the reference is ours now
    }
};

namespace {

// The system's trust store, read once per process: reading the bundle costs more than a
// whole handshake, and the window connects for every command. OpenSSL locks a shared store
// itself, so contexts on several threads may use it at once.
bool useSystemStore(SSL_CTX* ctx)
{
    // Runs once, at the first call. A failure is remembered too: the null stays, and later calls
    // return false without another try.
    static X509_STORE* const store = [] {
        X509_STORE* s = X509_STORE_new();
        if (s && X509_STORE_set_default_paths(s) != 1) {
            X509_STORE_free(s);
            s = nullptr;
        }
        return s; // kept for the life of the process
    }();
    if (!store)
        return false;
    // The set1 form takes a reference of its own, so freeing a context does not free the store the
    // others share.
    SSL_CTX_set1_cert_store(ctx, store);
    return true;
}

} // namespace

TIdTlsContext::TIdTlsContext(const TIdTlsSettings& settings, const std::string& host, uint16_t port)
    : m_impl(std::make_shared<Impl>())
{
    Impl& d = *m_impl;
    d.settings = settings;
    d.host = host;
    // "[::1]" becomes "::1", the form that isIpAddress and the certificate's address check
    // understand.
    if (d.host.size() > 2 && d.host.front() == '[' && d.host.back() == ']')
        d.host = d.host.substr(1, d.host.size() - 2);
    d.port = port;
    d.ctx = SSL_CTX_new(TLS_client_method());
    if (!d.ctx)
        throw EIdTLSError("TLS is not available: " + libraryErrors());
    // A raw pointer is enough: the Impl never moves, and each transport holds a share of it until
    // after its SSL is freed.
    SSL_CTX_set_ex_data(d.ctx, Impl::exIndex(), &d);
    SSL_CTX_set_min_proto_version(d.ctx, TLS1_2_VERSION);
    // With Any, no upper limit is set and the library's own highest version applies.
    if (settings.MaxVersion == TIdTlsVersion::TLS1_2)
        SSL_CTX_set_max_proto_version(d.ctx, TLS1_2_VERSION);
    else if (settings.MaxVersion == TIdTlsVersion::TLS1_3)
        SSL_CTX_set_max_proto_version(d.ctx, TLS1_3_VERSION);
    // Every failure is noted and judged after the handshake (trusted fingerprints, the
    // caller's answer); the handshake itself runs to its end.
    SSL_CTX_set_verify(d.ctx, SSL_VERIFY_PEER, [](int, X509_STORE_CTX*) { return 1; });
    const bool loaded = settings.CAFile.empty()
                            ? useSystemStore(d.ctx)
                            : SSL_CTX_load_verify_locations(d.ctx, settings.CAFile.c_str(), nullptr) == 1;
    // A throw from here leaks nothing, since m_impl is already constructed and its destructor
    // frees the context.
    if (!loaded)
        throw EIdTLSError(settings.CAFile.empty()
                              ? "Cannot read the system's certificate store."
                              : "Cannot read the CA file \"" + settings.CAFile + "\": " + libraryErrors());
    // Client caching must be on for the new-session callback to be called at all;
    // NO_INTERNAL_STORE keeps the library from storing a second copy.
    SSL_CTX_set_session_cache_mode(d.ctx, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(d.ctx, &Impl::onNewSession);
    // Larger reads from the socket: fewer calls per record at full speed.
    SSL_CTX_set_read_ahead(d.ctx, 1);
    // One socket read can now bring in several records, as a record carries at most 16 KiB of
    // data. Bytes may thus wait inside the library while the socket is silent, so WaitReadable
    // asks SSL_has_pending before it waits.
    SSL_CTX_set_default_read_buffer_len(d.ctx, 64 * 1024);
}

TIdTlsContext::~TIdTlsContext() = default;

const TIdTlsInfo& TIdTlsContext::Info() const { return m_impl->info; }

// The handshake ends before the certificate is judged, and the transport is returned only after
// that judgement. On a refusal it is closed and d.info stays unfilled.
std::shared_ptr<TIdTransport> TIdTlsContext::StartControl(std::shared_ptr<TIdTransport> inner, int timeoutMs)
{
    Impl& d = *m_impl;
    std::shared_ptr<TIdTlsTransport> t(new TIdTlsTransport(m_impl, std::move(inner), false));
    SSL* ssl = sslOf(t->m_ssl);
    // Must be set before the handshake, which does the comparison. An address is matched against
    // the certificate's IP entries and is not sent as a server name, since that extension carries
    // host names only; a name is both sent and matched.
    if (isIpAddress(d.host)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), d.host.c_str());
    } else {
        SSL_set_tlsext_host_name(ssl, d.host.c_str());
        SSL_set1_host(ssl, d.host.c_str());
    }
    t->Handshake(timeoutMs);

    X509* cert = SSL_get1_peer_certificate(ssl);
    if (!cert) {
        t->Close();
        throw EIdTLSCertificateRejected("The server sent no certificate.");
    }
    TIdCertificateInfo ci;
    ci.Host = d.host;
    ci.Port = d.port;
    ci.Subject = nameText(X509_get_subject_name(cert));
    ci.Issuer = nameText(X509_get_issuer_name(cert));
    ci.NotBefore = timeText(X509_get0_notBefore(cert));
    ci.NotAfter = timeText(X509_get0_notAfter(cert));
    ci.Fingerprint = fingerprintOf(cert);
    X509_free(cert);
    // The callback lets every failure pass, but the library still keeps the last error code, and
    // this reads it.
    const long verify = SSL_get_verify_result(ssl);
    bool trusted = false;
    for (const auto& f : d.settings.TrustedFingerprints) {
        if (IdNormalizeFingerprint(f) == ci.Fingerprint)
            trusted = true;
    }
    // Three ways through: the check succeeded, the fingerprint is listed, or the handler agrees.
    // With no handler set, a failed check is a refusal.
    if (verify != X509_V_OK && !trusted) {
        ci.Reason = X509_verify_cert_error_string(verify);
        // Reached only when no listed fingerprint matched, so a list with entries means that the
        // server shows another certificate than those accepted before.
        ci.TrustedFingerprintChanged = !d.settings.TrustedFingerprints.empty();
        const bool goOn = d.settings.OnCertificate && d.settings.OnCertificate(ci);
        if (!goOn) {
            t->Close();
            throw EIdTLSCertificateRejected("The server's certificate is not trusted (" + ci.Reason +
                                            "). Its fingerprint: " + ci.Fingerprint);
        }
    }
    // Filled in only once the certificate is accepted; afterDataHandshake compares against this
    // fingerprint.
    d.info.Active = true;
    d.info.Protocol = t->Protocol();
    d.info.Cipher = t->Cipher();
    d.info.Fingerprint = ci.Fingerprint;
    return t;
}

std::unique_ptr<TIdTransport> TIdTlsContext::WrapData(std::unique_ptr<TIdTransport> inner)
{
    std::unique_ptr<TIdTlsTransport> t(
        new TIdTlsTransport(m_impl, std::shared_ptr<TIdTransport>(std::move(inner)), true));
    // The session has to be set before the handshake starts. SSL_set_session takes its own
    // reference, so Impl keeps the one it holds. With no session stored, the connection does a
    // full handshake.
    if (SSL_SESSION* s = m_impl->take())
        SSL_set_session(sslOf(t->m_ssl), s);
    return t;
}

// ---------------------------------------------------------------------------------------

// The library's reads and writes go to the inner transport: reads never wait (the
// transport waits itself, with the stop signal and the anti-freeze), writes send all.
// Nothing may be thrown through the library: an exception is kept and raised after it.
struct TIdTlsBio {
    static BIO_METHOD* method()
    {
        // Made once and shared by all connections; it is never freed, as any BIO may still point
        // to it.
        static BIO_METHOD* m = [] {
            BIO_METHOD* bm = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "quenfall transport");
            BIO_meth_set_write(bm, &write);
            BIO_meth_set_read(bm, &read);
            BIO_meth_set_ctrl(bm, &ctrl);
            BIO_meth_set_create(bm, [](BIO* b) {
                // The library refuses to read or write through a BIO that is not marked as
                // initialised.
                BIO_set_init(b, 1);
                return 1;
            });
            return bm;
        }();
        return m;
    }

    static TIdTlsTransport* owner(BIO* b) { return static_cast<TIdTlsTransport*>(BIO_get_data(b)); }

    static int read(BIO* b, char* out, int len)
    {
        BIO_clear_retry_flags(b);
        TIdTlsTransport* t = owner(b);
        if (!t || len <= 0)
            return 0;
        try {
            bool timedOut = false;
            const size_t n = t->m_inner->Read(out, size_t(len), 0, timedOut);
            if (timedOut) {
                // The retry flag makes SSL_get_error answer WANT_READ, which sends the caller's
                // loop into a wait. Without it, a quiet socket would look like a broken one.
                BIO_set_retry_read(b);
                return -1;
            }
            // Zero bytes without a time-out is the end of the stream; the flag lets the callers
            // tell it from a failure.
            if (n == 0)
                t->m_eof = true;
            return int(n);
        } catch (...) {
            // No retry flag is set, so the library gives up and returns, and rethrowInnerError
            // then raises the kept exception.
            t->m_innerError = std::current_exception();
            return -1;
        }
    }

    static int write(BIO* b, const char* in, int len)
    {
        BIO_clear_retry_flags(b);
        TIdTlsTransport* t = owner(b);
        if (!t || len <= 0)
            return 0;
        try {
            // Either everything is sent or an exception comes, so the full length can be reported.
            // The limit is the one Write or Shutdown set last, and 0 before either has run.
            t->m_inner->Write(in, size_t(len), t->m_writeTimeoutMs);
            return len;
        } catch (...) {
            t->m_innerError = std::current_exception();
            return -1;
        }
    }

    static long ctrl(BIO* b, int cmd, long, void*)
    {
        switch (cmd) {
        // The library flushes after its handshake messages and does not go on unless this reports
        // success.
        case BIO_CTRL_FLUSH:
            return 1;
        case BIO_CTRL_EOF: {
            TIdTlsTransport* t = owner(b);
            return t && t->m_eof ? 1 : 0;
        }
        default:
            return 0;
        }
    }
};

TIdTlsTransport::TIdTlsTransport(std::shared_ptr<TIdTlsContext::Impl> owner, std::shared_ptr<TIdTransport> inner,
                                 bool data)
    : m_owner(std::move(owner)), m_inner(std::move(inner)), m_data(data)
{
    SSL* ssl = SSL_new(m_owner->ctx);
    if (!ssl)
        throw EIdTLSError("TLS is not available: " + libraryErrors());
    BIO* bio = BIO_new(TIdTlsBio::method());
    if (!bio) {
        SSL_free(ssl);
        throw EIdTLSError("TLS is not available: " + libraryErrors());
    }
    // The BIO points back to this object, so the object must stay at its address; the destructor
    // clears the pointer.
    BIO_set_data(bio, this);
    // Hands over the BIO: given twice, it still counts as one reference, and SSL_free releases it.
    SSL_set_bio(ssl, bio, bio);
    SSL_set_connect_state(ssl);
    m_ssl = ssl;
}

TIdTlsTransport::~TIdTlsTransport()
{
    SSL* ssl = sslOf(m_ssl);
    // Freed without a shutdown the library marks the session (shared with the other
    // connections) as not resumable; an aborted data connection must not spoil it.
    BIO_set_data(SSL_get_rbio(ssl), nullptr);
    // Quiet means that both directions are marked as closed without a byte being sent, so the
    // inner transport is not touched here.
    SSL_set_quiet_shutdown(ssl, 1);
    SSL_shutdown(ssl);
    SSL_free(ssl);
}

// Call it after SSL_get_error, whose verdict depends on the error queue emptied here. The stored
// exception is cleared before the throw, so it is raised once only.
void TIdTlsTransport::rethrowInnerError()
{
    if (m_innerError) {
        std::exception_ptr e = m_innerError;
        m_innerError = nullptr;
        ERR_clear_error();
        std::rethrow_exception(e);
    }
}

void TIdTlsTransport::throwTlsError(const std::string& what)
{
    std::string detail = libraryErrors();
    if (detail.empty() && m_eof)
        detail = "the server closed the connection";
    throw EIdTLSError(what + (detail.empty() ? "" : ": " + detail));
}

bool TIdTlsTransport::handshakeStep()
{
    if (m_handshakeDone)
        return true;
    // SSL_get_error looks at the thread's error queue, so a leftover entry from an earlier call
    // would turn a plain WANT_READ into a failure. The other SSL calls below are preceded by the
    // same clearing.
    ERR_clear_error();
    const int rc = SSL_do_handshake(sslOf(m_ssl));
    if (rc == 1) {
        m_handshakeDone = true;
        if (m_data)
            afterDataHandshake();
        return true;
    }
    const int err = SSL_get_error(sslOf(m_ssl), rc);
    // Comes before the verdict on err, so that a reset or the stop signal surfaces as itself and
    // not as a TLS failure.
    rethrowInnerError();
    if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE)
        return false;
    throwTlsError(m_data ? "TLS handshake of the data connection failed" : "TLS handshake failed");
}

void TIdTlsTransport::Handshake(int timeoutMs)
{
    const bool unbounded = timeoutMs < 0;
    // One deadline for the whole exchange: each wait gets what the earlier ones left over. The
    // value is unused when timeoutMs is negative.
    const auto until = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    while (!handshakeStep()) {
        if (!m_inner->WaitReadable(msLeft(until, unbounded)))
            throw EIdReadTimeout("TLS handshake timed out.");
    }
}

void TIdTlsTransport::afterDataHandshake()
{
    // Shared by all data connections of the context. The counts go up before the certificate is
    // compared, so a connection refused below is counted too.
    TIdTlsInfo& info = m_owner->info;
    ++info.DataConnections;
    info.LastDataResumed = SessionReused();
    if (info.LastDataResumed)
        ++info.DataResumed;
    if (!info.LastDataResumed) {
        // A new session must still be the control connection's server.
        X509* cert = SSL_get1_peer_certificate(sslOf(m_ssl));
        const std::string fp = cert ? fingerprintOf(cert) : std::string();
        if (cert)
            X509_free(cert);
        if (fp != info.Fingerprint)
            throw EIdTLSCertificateRejected("The data connection presented another certificate than the control "
                                            "connection: " +
                                            fp);
    }
}

void TIdTlsTransport::Connect(const std::string& ip, uint16_t port, int timeoutMs)
{
    // The handshake waits for the first read or write, that is for the server's reply to
    // the transfer command: a hello sent before the command makes pyftpdlib drop the
    // connection.
    m_inner->Connect(ip, port, timeoutMs);
}

bool TIdTlsTransport::IsOpen() const { return !m_closed && m_inner->IsOpen(); }

size_t TIdTlsTransport::Buffered() const { return m_closed ? 0 : size_t(SSL_pending(sslOf(m_ssl))); }

// True means that a read will not have to wait, which includes the end of the stream and errors. A
// pending handshake is carried on here first, under the same deadline.
bool TIdTlsTransport::WaitReadable(int timeoutMs)
{
    if (m_closed)
        throw EIdConnClosedGracefully("Connection Closed Gracefully.");
    const bool unbounded = timeoutMs < 0;
    const auto until = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    SSL* ssl = sslOf(m_ssl);
    for (;;) {
        if (SSL_pending(ssl) > 0 || m_eof)
            return true;
        if (!m_handshakeDone) {
            if (!handshakeStep()) {
                if (!m_inner->WaitReadable(msLeft(until, unbounded)))
                    return false;
                continue;
            }
        }
        // Raw bytes may be a record of data or only a session ticket: look inside.
        if (SSL_has_pending(ssl) || m_inner->Buffered() > 0 || m_inner->WaitReadable(0)) {
            char c = 0;
            ERR_clear_error();
            // Peeking decrypts the record but leaves its bytes for the next Read. A ticket is
            // consumed on the way and gives WANT_READ, so it is not reported as data.
            const int n = SSL_peek(ssl, &c, 1);
            if (n > 0)
                return true;
            const int err = SSL_get_error(ssl, n);
            rethrowInnerError();
            if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE)
                return true; // the end or an error: the read reports it
            if (SSL_pending(ssl) > 0)
                return true;
        }
        const int left = msLeft(until, unbounded);
        // With timeoutMs 0 the loop makes one pass: whatever has arrived is looked at, and nothing
        // is waited for.
        if (!unbounded && left <= 0)
            return false;
        if (!m_inner->WaitReadable(left))
            return false;
    }
}

// Three outcomes: a positive count; 0 with timedOut set; 0 with timedOut false for the end of the
// stream. Handshake and data share one deadline: of 10000 ms, a handshake of 400 ms leaves 9600
// for the data.
size_t TIdTlsTransport::Read(char* buf, size_t len, int timeoutMs, bool& timedOut)
{
    timedOut = false;
    if (m_closed)
        throw EIdConnClosedGracefully("Connection Closed Gracefully.");
    const bool unbounded = timeoutMs < 0;
    const auto until = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    SSL* ssl = sslOf(m_ssl);
    while (!handshakeStep()) {
        if (!m_inner->WaitReadable(msLeft(until, unbounded))) {
            timedOut = true;
            return 0;
        }
    }
    for (;;) {
        // Asked again in each round, so that a Close made during the wait ends the read here.
        if (m_closed)
            throw EIdConnClosedGracefully("Connection Closed Gracefully.");
        ERR_clear_error();
        // SSL_read takes an int, so a larger buffer is filled only in part; callers must expect
        // short reads anyway.
        const int n = SSL_read(ssl, buf, int(std::min<size_t>(len, INT_MAX)));
        if (n > 0)
            return size_t(n);
        const int err = SSL_get_error(ssl, n);
        rethrowInnerError();
        // The peer's close_notify: a proper end, after which EndedWithoutNotify stays false.
        if (err == SSL_ERROR_ZERO_RETURN) {
            m_closeNotify = true;
            m_eof = true;
            return 0;
        }
        if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
            if (!m_inner->WaitReadable(msLeft(until, unbounded))) {
                timedOut = true;
                return 0;
            }
            continue;
        }
        if (m_eof) {
            // Closed without a TLS close: the caller judges whether everything arrived.
            ERR_clear_error();
            // Further reads after the end come here again, so the flag counts each data connection
            // once. Control connections are not counted.
            if (m_data && !m_closeNotify && !m_countedCut) {
                m_countedCut = true;
                ++m_owner->info.DataClosedWithoutNotify;
            }
            return 0;
        }
        throwTlsError("TLS read failed");
    }
}

// Reads until nothing more is there, without waiting, and hands what it took to the caller in
// pending, since those bytes are gone from the stream.
bool TIdTlsTransport::PeerClosed(std::string& pending)
{
    if (m_closed || !m_inner->IsOpen())
        return true;
    // SSL_read would start the handshake by itself, which for a data connection may be too early
    // (see Connect).
    if (!m_handshakeDone)
        return false;
    SSL* ssl = sslOf(m_ssl);
    char buf[4096];
    for (;;) {
        ERR_clear_error();
        const int n = SSL_read(ssl, buf, sizeof buf);
        if (n > 0) {
            pending.append(buf, size_t(n));
            continue;
        }
        const int err = SSL_get_error(ssl, n);
        if (m_innerError) {
            try {
                rethrowInnerError();
            } catch (const EIdStopped&) {
                // The stop signal says nothing about the peer, so it goes on to the caller.
                throw;
            } catch (...) {
                return true; // reset or another error: the connection is gone
            }
        }
        if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE)
            return false;
        if (err == SSL_ERROR_ZERO_RETURN)
            m_closeNotify = true;
        ERR_clear_error();
        return true;
    }
}

void TIdTlsTransport::Write(const char* data, size_t len, int timeoutMs)
{
    if (m_closed)
        throw EIdConnClosedGracefully("Connection Closed Gracefully.");
    // The library's write callback has no time-out argument; this member carries the limit to it.
    m_writeTimeoutMs = timeoutMs;
    while (!handshakeStep()) {
        // Zero or less waits without a bound. A positive limit applies to each wait anew, not to
        // the whole call as in Read.
        if (!m_inner->WaitReadable(timeoutMs > 0 ? timeoutMs : -1))
            throw EIdReadTimeout("TLS handshake timed out.");
    }
    SSL* ssl = sslOf(m_ssl);
    size_t done = 0;
    // With len 0 the call still completes the handshake and then sends nothing.
    while (done < len) {
        if (m_closed)
            throw EIdConnClosedGracefully("Connection Closed Gracefully.");
        ERR_clear_error();
        const int n = SSL_write(ssl, data + done, int(std::min<size_t>(len - done, INT_MAX)));
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        const int err = SSL_get_error(ssl, n);
        rethrowInnerError();
        // A write may need a message from the peer first; once it has arrived, the same bytes are
        // offered again.
        if (err == SSL_ERROR_WANT_READ) {
            if (!m_inner->WaitReadable(timeoutMs > 0 ? timeoutMs : -1))
                throw EIdSocketError(ETIMEDOUT, IdSocketErrorText(ETIMEDOUT));
            continue;
        }
        if (err == SSL_ERROR_WANT_WRITE)
            continue;
        throwTlsError("TLS write failed");
    }
}

void TIdTlsTransport::Shutdown()
{
    if (m_closed || !m_handshakeDone || !m_inner->IsOpen())
        return;
    SSL* ssl = sslOf(m_ssl);
    try {
        m_writeTimeoutMs = 3000;
        ERR_clear_error();
        SSL_shutdown(ssl); // our close_notify; the peer's may already be in
        // A close_notify that could not be sent is no reason to stop: the error is dropped, or the
        // loop below would break off on it at once.
        m_innerError = nullptr;
        ERR_clear_error();
        m_inner->Shutdown();
        // Only a data connection whose peer has not ended yet needs the reading below.
        if (!m_data || m_eof)
            return;
        // After an upload: the server answers with its own close (or the socket's end);
        // read it, so that closing our socket on unread bytes does not reset the
        // connection before the server has taken everything.
        const auto until = Clock::now() + std::chrono::milliseconds(3000);
        // What arrives here is thrown away; the waits share the one limit of 3000 ms.
        char buf[4096];
        while (!m_eof) {
            ERR_clear_error();
            const int n = SSL_read(ssl, buf, sizeof buf);
            if (n > 0)
                continue;
            const int err = SSL_get_error(ssl, n);
            if (m_innerError || err == SSL_ERROR_ZERO_RETURN)
                break;
            if (err != SSL_ERROR_WANT_READ)
                break;
            if (!m_inner->WaitReadable(msLeft(until, false)))
                break;
        }
    } catch (...) {
        // The connection is ending; the final reply tells how the transfer went.
    }
    // Cleared so that a later call does not raise an error left over from the closing.
    m_innerError = nullptr;
    ERR_clear_error();
}

// Sends no close_notify; Shutdown has to come first where the peer should get one. The SSL object
// lives on until the destructor, so Protocol and Cipher still answer after this.
void TIdTlsTransport::Close()
{
    m_closed = true;
    m_inner->Close();
}

bool TIdTlsTransport::SessionReused() const { return SSL_session_reused(sslOf(m_ssl)) == 1; }

std::string TIdTlsTransport::Protocol() const { return protocolText(sslOf(m_ssl)); }

// Empty while no cipher is agreed. Prefers the standard name, such as
// TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384, to OpenSSL's own ECDHE-RSA-AES256-GCM-SHA384, which
// serves when there is no standard one.
std::string TIdTlsTransport::Cipher() const
{
    const SSL_CIPHER* c = SSL_get_current_cipher(sslOf(m_ssl));
    if (!c)
        return {};
    const char* standard = SSL_CIPHER_standard_name(c);
    return standard ? standard : SSL_CIPHER_get_name(c);
}
