/*
 * Plays one scripted FTP server connection on loopback, in a thread of its own, so that a test can
 * drive a real client against it. The constructor opens the listening socket before it starts the
 * thread, so the port is settled when it returns. The thread carries out the steps in order, stops
 * at the first that fails and then records what the client still sends until it hangs up. Recorded
 * lines and the first failure are shared under a mutex. The getters join the thread first, so a
 * test should end its client's connection before asking.
 */
#include "TlsScriptedServer.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace {
constexpr int kWaitMs = 10000;

// Binds to port 0, lets the kernel choose a free one and reads it back with getsockname. On
// failure it returns -1 and leaves port alone.
int listenOnLoopback(uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

int acceptWithin(int listenFd, int ms)
{
    pollfd p{listenFd, POLLIN, 0};
    if (::poll(&p, 1, ms) != 1)
        return -1;
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
        // Ten seconds for each receive and send, so a client that stalls cannot block the thread,
        // and the join that waits for it, for good.
        timeval tv{kWaitMs / 1000, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    }
    return fd;
}

SSL_CTX* serverContext(TlsTestCerts::Kind kind)
{
    const TlsTestCerts* certs = TlsTestCerts::Get();
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx || !certs)
        return ctx;
    SSL_CTX_use_certificate_file(ctx, certs->certFile(kind).c_str(), SSL_FILETYPE_PEM);
    SSL_CTX_use_PrivateKey_file(ctx, certs->keyFile(kind).c_str(), SSL_FILETYPE_PEM);
    static const unsigned char id[] = "qf-scripted";
    // Sessions are resumed only under the id context they were made with. The length leaves out
    // the terminating zero.
    SSL_CTX_set_session_id_context(ctx, id, sizeof id - 1);
    return ctx;
}

// One connection, plain or TLS, read by lines.
struct Conn {
    int fd = -1;
    SSL* ssl = nullptr;
    std::string in;

    ~Conn() { close(); }
    // Without notify the TCP connection ends with no TLS close before it, which is what the tests
    // of unannounced closes need. Both members are reset, so the destructor's later call finds
    // nothing to do.
    void close(bool notify = true)
    {
        if (ssl) {
            if (notify)
                SSL_shutdown(ssl);
            SSL_free(ssl);
            ssl = nullptr;
        }
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    bool write(const std::string& bytes)
    {
        if (ssl)
            return SSL_write(ssl, bytes.data(), int(bytes.size())) == int(bytes.size());
        // MSG_NOSIGNAL covers only this plain path; SSL_write depends on the SIGPIPE setting made
        // in the server's constructor.
        return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    bool startTls(SSL_CTX* ctx)
    {
        // Set even when the handshake then fails; close frees it in either case.
        ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        return SSL_accept(ssl) == 1;
    }
    // False at the end of the stream or on an error.
    bool readLine(std::string& line)
    {
        for (;;) {
            // Bytes after the first line end stay in the buffer for the next call: from "USER
            // qf\r\nPA" comes "USER qf", and "PA" waits for its rest.
            const size_t eol = in.find("\r\n");
            if (eol != std::string::npos) {
                line = in.substr(0, eol);
                in.erase(0, eol + 2);
                return true;
            }
            char buf[4096];
            const int n = ssl ? SSL_read(ssl, buf, sizeof buf) : int(::recv(fd, buf, sizeof buf, 0));
            if (n <= 0)
                return false;
            in.append(buf, size_t(n));
        }
    }
};
} // namespace

TlsScriptedServer::TlsScriptedServer(std::vector<Step> script) : script_(std::move(script))
{
    // The library writes to the socket with write(): a client that hung up must not end
    // the test process.
    std::signal(SIGPIPE, SIG_IGN);
    listenFd_ = listenOnLoopback(port_);
    thread_ = std::thread([this] { run(); });
}

TlsScriptedServer::~TlsScriptedServer()
{
    // Joined before the socket is closed, because the thread may still be waiting on it.
    if (thread_.joinable())
        thread_.join();
    if (listenFd_ >= 0)
        ::close(listenFd_);
}

void TlsScriptedServer::record(const std::string& line, bool overTls)
{
    std::lock_guard<std::mutex> lock(mutex_);
    received_.push_back(line);
    if (overTls)
        receivedTls_.push_back(line);
}

void TlsScriptedServer::fail(const std::string& why)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The first reason wins: a mismatch in an Expect step is reported in detail, and the general
    // message that follows for the same step is dropped.
    if (failure_.empty())
        failure_ = why;
}

void TlsScriptedServer::run()
{
    Conn c;
    c.fd = listenFd_ >= 0 ? acceptWithin(listenFd_, kWaitMs) : -1;
    if (c.fd < 0) {
        fail("no client connected");
        return;
    }
    SSL_CTX* ctx = nullptr;
    int dataListen = -1;
    size_t i = 0;
    for (; i < script_.size(); ++i) {
        const Step& s = script_[i];
        bool ok = true;
        std::string line;
        switch (s.kind) {
        case Step::Send:
            ok = c.write(s.text + "\r\n");
            break;
        case Step::Raw:
            ok = c.write(s.text);
            break;
        case Step::Expect:
            ok = c.readLine(line);
            if (ok)
                record(line, c.ssl != nullptr);
            if (ok && line.rfind(s.text, 0) != 0) {
                fail("step " + std::to_string(i) + ": expected \"" + s.text + "\", got \"" + line + "\"");
                ok = false;
            }
            break;
        case Step::StartTls:
            if (ctx)
                SSL_CTX_free(ctx);
            // Kept after the handshake, because data connections accepted with the same context
            // can resume this session.
            ctx = serverContext(s.cert);
            ok = ctx && c.startTls(ctx);
            break;
        case Step::Pasv: {
            ok = c.readLine(line);
            if (ok)
                record(line, c.ssl != nullptr);
            uint16_t dataPort = 0;
            if (dataListen >= 0)
                ::close(dataListen);
            dataListen = listenOnLoopback(dataPort);
            // The port goes out as two decimal bytes, high one first: 50000 becomes 195,80, since
            // 195 * 256 + 80 = 50000.
            ok = ok && dataListen >= 0 &&
                 c.write("227 Entering Passive Mode (127,0,0,1," + std::to_string(dataPort / 256) + "," +
                         std::to_string(dataPort % 256) + ").\r\n");
            break;
        }
        case Step::Data: {
            Conn d;
            d.fd = dataListen >= 0 ? acceptWithin(dataListen, kWaitMs) : -1;
            if (!ctx && s.tls)
                ctx = serverContext(TlsTestCerts::Good);
            SSL_CTX* own = s.ownContext ? serverContext(s.cert) : nullptr;
            // A client that refuses the connection is a test's point, not a broken script.
            ok = d.fd >= 0;
            if (ok) {
                const bool sent = (!s.tls || d.startTls(own ? own : ctx)) && d.write(s.text);
                // With a context of its own the step passes even if the handshake or the write
                // fails, so the script goes on to the reply after it.
                ok = sent || s.ownContext;
            }
            d.close(s.closeNotify);
            if (own)
                SSL_CTX_free(own);
            break;
        }
        }
        if (!ok) {
            fail("step " + std::to_string(i) + " failed" + (line.empty() ? "" : " at \"" + line + "\""));
            break;
        }
    }
    // Whatever the client still says, until it hangs up.
    std::string line;
    while (c.fd >= 0 && c.readLine(line))
        record(line, c.ssl != nullptr);
    c.close();
    if (dataListen >= 0)
        ::close(dataListen);
    if (ctx)
        SSL_CTX_free(ctx);
}

std::vector<std::string> TlsScriptedServer::Received()
{
    if (thread_.joinable())
        thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

std::vector<std::string> TlsScriptedServer::ReceivedOverTls()
{
    // Called only for its join. It has released the mutex by the time it returns, so the lock
    // below does not deadlock.
    Received();
    std::lock_guard<std::mutex> lock(mutex_);
    return receivedTls_;
}

std::string TlsScriptedServer::Failure()
{
    Received();
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}
