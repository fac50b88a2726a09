/*
 * Plain TCP sockets that never block in the kernel for long, yet behave to their callers as if
 * they did. Connect, Accept, Read and Write go to waitFor when the socket is not ready; it polls
 * in short slices and between them checks the stop signal and gives the anti-freeze its turn.
 * Resolve waits the same way for a lookup on another thread. A handler run between slices may
 * close the socket, which shows as m_fd being -1. The listener and the factory at the end hand
 * these sockets out as transports.
 */
#include "IdSocket.h"

#include "IdException.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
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

[[noreturn]] void throwClosed() { throw EIdConnClosedGracefully("Connection Closed Gracefully."); }

void setNonBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

void setNoDelay(int fd)
{
    int one = 1;
    // Without this, a small write could be held back until the peer acknowledges the one before
    // it.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// A numeric address of either family and a port as a socket address; false when ip is
// not a numeric address (no lookup is made).
bool makeAddr(const std::string& ip, uint16_t port, sockaddr_storage& out, socklen_t& len)
{
    out = {};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&out);
    if (inet_pton(AF_INET, ip.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        len = sizeof(sockaddr_in);
        return true;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&out);
    if (inet_pton(AF_INET6, ip.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        len = sizeof(sockaddr_in6);
        return true;
    }
    // A link-local address with its zone ("fe80::1%eth0"), which inet_pton does not read.
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* ai = nullptr;
    // Only a text with '%' gets as far as getaddrinfo, and AI_NUMERICHOST keeps that call from
    // asking a name server.
    if (ip.find('%') == std::string::npos || getaddrinfo(ip.c_str(), nullptr, &hints, &ai) != 0 || !ai)
        return false;
    std::memcpy(&out, ai->ai_addr, ai->ai_addrlen);
    len = socklen_t(ai->ai_addrlen);
    freeaddrinfo(ai);
    // getaddrinfo was given no service, so the port is still 0 and is filled in here.
    v6->sin6_port = htons(port);
    return true;
}

// Takes numeric addresses only; a host name raises EINVAL, so it has to go through Resolve first.
sockaddr_storage addrOf(const std::string& ip, uint16_t port, socklen_t& len)
{
    sockaddr_storage a{};
    if (!makeAddr(ip, port, a, len))
        throwSocketError(EINVAL);
    return a;
}

// The numeric form of an address, empty on failure. Accept compares it with allowedPeer character
// by character, so both sides need the same spelling.
std::string addrText(const sockaddr* a, socklen_t len)
{
    char buf[NI_MAXHOST] = {};
    if (getnameinfo(a, len, buf, sizeof buf, nullptr, 0, NI_NUMERICHOST) != 0)
        return {};
    return buf;
}

uint16_t portOf(const sockaddr_storage& a)
{
    if (a.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&a)->sin_port);
    if (a.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&a)->sin6_port);
    return 0;
}

// Waits, giving the anti-freeze its turns, until done() or the stop signal says so.
template <class Done>
void waitSliced(Done done, const TIdWaits& waits)
{
    const auto start = Clock::now();
    // done() is asked before the stop signal, so a result that is already there wins over a stop.
    while (!done()) {
        waits.CheckStop();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        waits.Between(elapsedMs(start));
    }
}

// The local or the peer end of a socket; false when there is none.
bool endOf(int fd, bool peer, sockaddr_storage& a, socklen_t& len)
{
    len = sizeof a;
    if (fd < 0)
        return false;
    auto* sa = reinterpret_cast<sockaddr*>(&a);
    return (peer ? getpeername(fd, sa, &len) : getsockname(fd, sa, &len)) == 0;
}
} // namespace

TIdSocket::~TIdSocket() { Close(); }

bool TIdSocket::IsIPv6Address(const std::string& ip) { return ip.find(':') != std::string::npos; }

std::string TIdSocket::Resolve(const std::string& host, TIdAddressFamily family, const TIdWaits& waits,
                               const TIdLookupHook& lookup)
{
    // Brackets around an IPv6 address are dropped: "[::1]" becomes "::1", which is numeric and is
    // returned without a lookup, whatever family was asked for.
    std::string literal = host;
    if (literal.size() > 2 && literal.front() == '[' && literal.back() == ']')
        literal = literal.substr(1, literal.size() - 2);
    sockaddr_storage probe{};
    socklen_t probeLen = 0;
    if (makeAddr(literal, 0, probe, probeLen))
        return literal;

    // getaddrinfo blocks; run it on a thread of its own so the GUI keeps going.
    struct Result {
        std::mutex m;
        bool done = false;
        int rc = 0;
        std::string ip;
    };
    auto res = std::make_shared<Result>();
    const int af = family == TIdAddressFamily::IPv6 ? AF_INET6 : AF_INET;
    // The thread may outlive a stopped wait; it owns copies of all it uses.
    std::thread([res, host, af, lookup] {
        if (lookup) {
            // Called outside the lock, so a slow lookup does not block the waiting thread when it
            // checks done.
            const std::string ip = lookup(host);
            std::lock_guard<std::mutex> lock(res->m);
            // An empty answer from the hook is reported like a name that does not exist.
            res->rc = ip.empty() ? EAI_NONAME : 0;
            res->ip = ip;
            res->done = true;
            return;
        }
        addrinfo hints{};
        hints.ai_family = af;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* ai = nullptr;
        const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &ai);
        std::string ip;
        // Only the first address found is used; the others are not tried later.
        if (rc == 0 && ai)
            ip = addrText(ai->ai_addr, socklen_t(ai->ai_addrlen));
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
        waits);
    // No lock is needed here: the thread writes nothing to the result after setting done, and the
    // mutex has made its writes visible. An address that could not be turned into text leaves rc
    // at 0, hence the second test.
    if (res->rc != 0 || res->ip.empty())
        throw EIdResolveError(res->rc, "Error resolving host " + host + ": Error (" + std::to_string(res->rc) + ")");
    return res->ip;
}

// True when poll reports anything, errors and hang-ups included; the caller's next socket call
// then tells which. A negative timeoutMs waits without limit, and 0 polls once without waiting.
bool TIdSocket::waitFor(short events, int timeoutMs)
{
    const auto start = Clock::now();
    for (;;) {
        Waits.CheckStop();
        const int waited = elapsedMs(start);
        int slice = Waits.SliceMs();
        // The last slice is cut to the time left: with timeoutMs 250 and slices of 100, the polls
        // last at most 100, 100 and 50 ms.
        if (timeoutMs >= 0)
            slice = std::min(slice, std::max(0, timeoutMs - waited));
        pollfd p{m_fd, events, 0};
        const int rc = ::poll(&p, 1, slice);
        if (rc > 0)
            return true;
        // A signal merely ends the slice early; the elapsed time is measured anew, so the limit
        // still holds.
        if (rc < 0 && errno != EINTR)
            throwSocketError(errno);
        if (timeoutMs >= 0 && elapsedMs(start) >= timeoutMs)
            return false;
        Waits.Between(elapsedMs(start));
        if (m_fd < 0)
            throwClosed(); // closed by a handler that ran between the slices
    }
}

void TIdSocket::Connect(const std::string& ip, uint16_t port, int timeoutMs)
{
    Close();
    socklen_t len = 0;
    const sockaddr_storage a = addrOf(ip, port, len);
    m_fd = ::socket(a.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        throwSocketError(errno);
    setNonBlocking(m_fd);
    setNoDelay(m_fd);
    // A non-blocking connect may succeed at once; the usual answer is EINPROGRESS, and the wait
    // below follows.
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&a), len) == 0)
        return;
    if (errno != EINPROGRESS) {
        // Saved because Close may change errno.
        const int err = errno;
        Close();
        throwSocketError(err);
    }
    bool ready = false;
    try {
        // Zero or less means no time limit here, whereas waitFor itself would take 0 as a single
        // look.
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
    socklen_t errLen = sizeof err;
    // Writable only means that the attempt is over; SO_ERROR says whether it succeeded.
    getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &errLen);
    if (err != 0) {
        Close();
        throwSocketError(err);
    }
}

// Binds the first port from portMin to portMax that the system grants. With both 0 the system
// picks a free port, which LocalPort then tells. When no port can be bound, the error of the last
// attempt is raised.
void TIdSocket::Listen(const std::string& ip, uint16_t portMin, uint16_t portMax)
{
    Close();
    socklen_t len = 0;
    sockaddr_storage a = addrOf(ip, 0, len);
    m_fd = ::socket(a.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        throwSocketError(errno);
    setNonBlocking(m_fd);
    int err = 0;
    // A reversed range shrinks to its first port: 50000 to 0 tries 50000 only.
    if (portMax < portMin)
        portMax = portMin;
    // The counter is wider than a port: with portMax 65535 a 16-bit one would wrap to 0 and the
    // loop would not end.
    for (unsigned p = portMin; p <= portMax; ++p) {
        a = addrOf(ip, uint16_t(p), len);
        if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&a), len) == 0) {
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
        // The limit covers the whole call, so refused peers do not restart it. Unlike in Connect,
        // 0 or less times out at once.
        const int left = timeoutMs - elapsedMs(start);
        if (left <= 0 || !waitFor(POLLIN, left))
            throw EIdAcceptTimeout("Accept timed out.");
        sockaddr_storage peer{};
        socklen_t len = sizeof peer;
        const int fd = ::accept4(m_fd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
        if (fd < 0) {
            // The connection may be gone between poll and accept; waiting simply goes on for the
            // time left.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED)
                continue;
            throwSocketError(errno);
        }
        // A data connection from anyone but the server is someone else's; refuse it.
        if (!allowedPeer.empty() && addrText(reinterpret_cast<const sockaddr*>(&peer), len) != allowedPeer) {
            ::close(fd);
            continue;
        }
        // On Linux an accepted socket does not inherit O_NONBLOCK from the listener, and Read and
        // Write depend on it.
        setNonBlocking(fd);
        setNoDelay(fd); // accepted sockets carry data too (see Connect)
        return std::unique_ptr<TIdSocket>(new TIdSocket(fd, Waits));
    }
}

void TIdSocket::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        // Makes a second Close harmless and tells a wait further up the stack that its socket is
        // gone.
        m_fd = -1;
    }
}

void TIdSocket::Shutdown()
{
    // Ends the sending side only: the peer sees the end of the data, while its own can still be
    // read.
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_WR);
}

bool TIdSocket::WaitReadable(int timeoutMs)
{
    if (m_fd < 0)
        throwClosed();
    return waitFor(POLLIN, timeoutMs);
}

// A result of 0 has two meanings: with timedOut set nothing came in time, otherwise the peer has
// ended its data. len must not be 0, as that would look like such an end.
size_t TIdSocket::Read(char* buf, size_t len, int timeoutMs, bool& timedOut)
{
    timedOut = false;
    for (;;) {
        if (m_fd < 0)
            throwClosed();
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
        // The end of the stream shows only behind the unread data, so that data has to be taken
        // out; the caller must keep pending as input.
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

// Returns once the kernel has taken all bytes, which does not mean that the peer has them.
// timeoutMs limits each wait for buffer space, not the whole call, and when this raises, part of
// the data may already be out.
void TIdSocket::Write(const char* data, size_t len, int timeoutMs)
{
    size_t done = 0;
    while (done < len) {
        if (m_fd < 0)
            throwClosed();
        // MSG_NOSIGNAL turns a write to a closed connection into EPIPE; otherwise SIGPIPE could
        // end the process.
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
            throwClosed();
        throwSocketError(errno);
    }
}

std::string TIdSocket::LocalAddress() const
{
    sockaddr_storage a{};
    socklen_t len = 0;
    return endOf(m_fd, false, a, len) ? addrText(reinterpret_cast<const sockaddr*>(&a), len) : std::string();
}

uint16_t TIdSocket::LocalPort() const
{
    sockaddr_storage a{};
    socklen_t len = 0;
    return endOf(m_fd, false, a, len) ? portOf(a) : 0;
}

// Empty for a listening or unconnected socket as well, since getpeername fails there.
std::string TIdSocket::PeerAddress() const
{
    sockaddr_storage a{};
    socklen_t len = 0;
    return endOf(m_fd, true, a, len) ? addrText(reinterpret_cast<const sockaddr*>(&a), len) : std::string();
}

uint16_t TIdSocket::PeerPort() const
{
    sockaddr_storage a{};
    socklen_t len = 0;
    return endOf(m_fd, true, a, len) ? portOf(a) : 0;
}

TIdTcpListener::TIdTcpListener(const std::string& ip, uint16_t portMin, uint16_t portMax, const TIdWaits& waits)
    : m_socket(waits)
{
    // Raises when no port can be bound, so a listener that exists is already listening and peers
    // can connect before Accept is called.
    m_socket.Listen(ip, portMin, portMax);
}

std::unique_ptr<TIdTransport> TIdTcpListener::Accept(int timeoutMs, const std::string& allowedPeer)
{
    return m_socket.Accept(timeoutMs, allowedPeer);
}

// The role makes no difference for plain TCP. The socket comes back unconnected and belongs to the
// caller.
std::unique_ptr<TIdTransport> TIdTcpTransportFactory::NewTransport(TIdConnectionRole, const TIdWaits& waits)
{
    return std::make_unique<TIdSocket>(waits);
}

std::unique_ptr<TIdListener> TIdTcpTransportFactory::Listen(const std::string& ip, uint16_t portMin, uint16_t portMax,
                                                            const TIdWaits& waits)
{
    return std::make_unique<TIdTcpListener>(ip, portMin, portMax, waits);
}

TIdTcpTransportFactory& TIdTcpTransportFactory::Instance()
{
    static TIdTcpTransportFactory factory; // no state: shared by every engine
    return factory;
}

size_t TIdSocket::Unsent() const
{
    // SIOCOUTQ counts the bytes still in the send queue, including those sent but not yet
    // acknowledged. A closed socket or a failed query counts as 0.
    int queued = 0;
    if (m_fd < 0 || ::ioctl(m_fd, SIOCOUTQ, &queued) != 0 || queued < 0)
        return 0;
    return size_t(queued);
}
