#include "IdSocket.h"

#include "IdAntiFreeze.h"
#include "IdException.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

int elapsedMs(Clock::time_point start)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

[[noreturn]] void throwSocketError(int err) { throw EIdSocketError(err, IdSocketErrorText(err)); }

void setNonBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

sockaddr_in makeAddr(const std::string& ip, uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (inet_pton(AF_INET, ip.c_str(), &a.sin_addr) != 1)
        throw EIdSocketError(EINVAL, IdSocketErrorText(EINVAL));
    return a;
}

std::string addrText(const sockaddr_in& a)
{
    char buf[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, buf, sizeof buf);
    return buf;
}

bool stopAsked(const std::function<bool()>& shouldStop) { return shouldStop && shouldStop(); }

[[noreturn]] void throwStopped() { throw EIdStopped("Operation stopped."); }

// Waits with the anti-freeze between slices until done() or the stop hook says so.
template <class Done>
void waitSliced(Done done, const std::function<bool()>& shouldStop)
{
    const auto start = Clock::now();
    while (!done()) {
        if (stopAsked(shouldStop))
            throwStopped();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        TIdAntiFreeze::DoProcess(elapsedMs(start));
    }
}
} // namespace

std::function<std::string(const std::string& host)> TIdSocket::LookupHook;

TIdSocket::~TIdSocket() { Close(); }

std::string TIdSocket::Resolve(const std::string& host, const std::function<bool()>& shouldStop)
{
    in_addr probe{};
    if (inet_pton(AF_INET, host.c_str(), &probe) == 1)
        return host;

    // getaddrinfo blocks; run it on a thread of its own so the GUI keeps going.
    struct Result {
        std::mutex m;
        bool done = false;
        int rc = 0;
        std::string ip;
    };
    auto res = std::make_shared<Result>();
    // The thread may outlive a stopped wait; it owns copies of all it uses.
    std::thread([res, host, hook = LookupHook] {
        if (hook) {
            const std::string ip = hook(host);
            std::lock_guard<std::mutex> lock(res->m);
            res->rc = ip.empty() ? EAI_NONAME : 0;
            res->ip = ip;
            res->done = true;
            return;
        }
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* ai = nullptr;
        const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &ai);
        std::string ip;
        if (rc == 0 && ai)
            ip = addrText(*reinterpret_cast<sockaddr_in*>(ai->ai_addr));
        if (ai)
            freeaddrinfo(ai);
        std::lock_guard<std::mutex> lock(res->m);
        res->rc = rc;
        res->ip = ip;
        res->done = true;
    }).detach();
    waitSliced(
        [&] {
            std::lock_guard<std::mutex> lock(res->m);
            return res->done;
        },
        shouldStop);
    if (res->rc != 0 || res->ip.empty())
        throw EIdResolveError(res->rc, "Error resolving host " + host + ": Error (" + std::to_string(res->rc) + ")");
    return res->ip;
}

bool TIdSocket::waitFor(short events, int timeoutMs)
{
    const auto start = Clock::now();
    for (;;) {
        if (stopAsked(ShouldStop))
            throwStopped();
        const int waited = elapsedMs(start);
        int slice = TIdAntiFreeze::SliceMs();
        if (timeoutMs >= 0)
            slice = std::min(slice, std::max(0, timeoutMs - waited));
        pollfd p{m_fd, events, 0};
        const int rc = ::poll(&p, 1, slice);
        if (rc > 0)
            return true;
        if (rc < 0 && errno != EINTR)
            throwSocketError(errno);
        if (timeoutMs >= 0 && elapsedMs(start) >= timeoutMs)
            return false;
        TIdAntiFreeze::DoProcess(elapsedMs(start));
        if (m_fd < 0)
            throw EIdConnClosedGracefully("Connection Closed Gracefully.");
    }
}

void TIdSocket::Connect(const std::string& ip, uint16_t port, int timeoutMs, bool noDelay)
{
    Close();
    const sockaddr_in a = makeAddr(ip, port);
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        throwSocketError(errno);
    setNonBlocking(m_fd);
    if (noDelay) {
        int one = 1;
        setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0)
        return;
    if (errno != EINPROGRESS) {
        const int err = errno;
        Close();
        throwSocketError(err);
    }
    bool ready = false;
    try {
        ready = waitFor(POLLOUT, timeoutMs > 0 ? timeoutMs : -1);
    } catch (...) {
        Close(); // a stopped connect leaves no half-open socket behind
        throw;
    }
    if (!ready) {
        Close();
        throwSocketError(ETIMEDOUT);
    }
    int err = 0;
    socklen_t len = sizeof err;
    getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len);
    if (err != 0) {
        Close();
        throwSocketError(err);
    }
}

void TIdSocket::Listen(const std::string& ip, uint16_t portMin, uint16_t portMax)
{
    Close();
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        throwSocketError(errno);
    setNonBlocking(m_fd);
    int err = 0;
    if (portMax < portMin)
        portMax = portMin;
    for (unsigned p = portMin; p <= portMax; ++p) {
        const sockaddr_in a = makeAddr(ip, uint16_t(p));
        if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
            err = 0;
            break;
        }
        err = errno;
    }
    if (err == 0 && ::listen(m_fd, 1) != 0)
        err = errno;
    if (err != 0) {
        Close();
        throwSocketError(err);
    }
}

std::unique_ptr<TIdSocket> TIdSocket::Accept(int timeoutMs, const std::string& allowedPeer)
{
    const auto start = Clock::now();
    for (;;) {
        const int left = timeoutMs - elapsedMs(start);
        if (left <= 0 || !waitFor(POLLIN, left))
            throw EIdAcceptTimeout("Accept timed out.");
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        const int fd = ::accept4(m_fd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED)
                continue;
            throwSocketError(errno);
        }
        // A data connection from anyone but the server is someone else's; refuse it.
        if (!allowedPeer.empty() && addrText(peer) != allowedPeer) {
            ::close(fd);
            continue;
        }
        setNonBlocking(fd);
        // Accepted sockets carry data: each block goes out at once (see Connect).
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::unique_ptr<TIdSocket> s(new TIdSocket(fd));
        s->ShouldStop = ShouldStop;
        return s;
    }
}

void TIdSocket::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool TIdSocket::WaitReadable(int timeoutMs)
{
    if (m_fd < 0)
        throw EIdConnClosedGracefully("Connection Closed Gracefully.");
    return waitFor(POLLIN, timeoutMs);
}

size_t TIdSocket::Recv(char* buf, size_t len)
{
    for (;;) {
        if (m_fd < 0)
            throw EIdConnClosedGracefully("Connection Closed Gracefully.");
        const ssize_t n = ::recv(m_fd, buf, len, 0);
        if (n >= 0)
            return size_t(n);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            waitFor(POLLIN, -1);
            continue;
        }
        throwSocketError(errno);
    }
}

size_t TIdSocket::RecvWait(char* buf, size_t len, int timeoutMs, bool& timedOut)
{
    timedOut = false;
    for (;;) {
        if (m_fd < 0)
            throw EIdConnClosedGracefully("Connection Closed Gracefully.");
        // Try first: while data streams in, the wait is pure overhead.
        const ssize_t n = ::recv(m_fd, buf, len, 0);
        if (n >= 0)
            return size_t(n);
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            throwSocketError(errno);
        if (!waitFor(POLLIN, timeoutMs)) {
            timedOut = true;
            return 0;
        }
    }
}

bool TIdSocket::PeerClosed(std::string& pending)
{
    if (m_fd < 0)
        return true;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::recv(m_fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            pending.append(buf, size_t(n));
            continue;
        }
        if (n == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return false;
        return true; // reset or another error: the connection is gone
    }
}

void TIdSocket::SendAll(const char* data, size_t len, int timeoutMs)
{
    size_t done = 0;
    while (done < len) {
        if (m_fd < 0)
            throw EIdConnClosedGracefully("Connection Closed Gracefully.");
        const ssize_t n = ::send(m_fd, data + done, len - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(POLLOUT, timeoutMs > 0 ? timeoutMs : -1))
                throwSocketError(ETIMEDOUT);
            continue;
        }
        if (n < 0 && errno == EPIPE)
            throw EIdConnClosedGracefully("Connection Closed Gracefully.");
        throwSocketError(errno);
    }
}

namespace {
// The local or the peer end of a socket; false when there is none.
bool endOf(int fd, bool peer, sockaddr_in& a)
{
    socklen_t len = sizeof a;
    if (fd < 0)
        return false;
    auto* sa = reinterpret_cast<sockaddr*>(&a);
    return (peer ? getpeername(fd, sa, &len) : getsockname(fd, sa, &len)) == 0;
}
} // namespace

std::string TIdSocket::LocalAddress() const
{
    sockaddr_in a{};
    return endOf(m_fd, false, a) ? addrText(a) : std::string();
}

uint16_t TIdSocket::LocalPort() const
{
    sockaddr_in a{};
    return endOf(m_fd, false, a) ? ntohs(a.sin_port) : 0;
}

std::string TIdSocket::PeerAddress() const
{
    sockaddr_in a{};
    return endOf(m_fd, true, a) ? addrText(a) : std::string();
}

uint16_t TIdSocket::PeerPort() const
{
    sockaddr_in a{};
    return endOf(m_fd, true, a) ? ntohs(a.sin_port) : 0;
}
