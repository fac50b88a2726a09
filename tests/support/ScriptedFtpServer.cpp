#include "ScriptedFtpServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int kStepTimeoutMs = 10000;

int acceptOne(int listenFd, int timeoutMs)
{
    pollfd p{listenFd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0)
        return -1;
    return ::accept(listenFd, nullptr, nullptr);
}

void sendAll(int fd, const std::string& s)
{
    size_t done = 0;
    while (done < s.size()) {
        const ssize_t n = ::send(fd, s.data() + done, s.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += size_t(n);
    }
}
} // namespace

namespace {
uint16_t boundPort(int fd)
{
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return a.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port)
                                   : ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
}
} // namespace

int ScriptedFtpServer::bindLoopback(uint16_t port)
{
    if (m_family == Family::IPv6) {
        const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_loopback;
        a.sin6_port = htons(port);
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        return fd;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return fd;
}

bool ScriptedFtpServer::HasIPv6Loopback()
{
    const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

ScriptedFtpServer::ScriptedFtpServer(Family family) : m_family(family)
{
    m_listenFd = bindLoopback(0);
    ::listen(m_listenFd, 4);
    m_port = boundPort(m_listenFd);
}

ScriptedFtpServer::~ScriptedFtpServer()
{
    finish(kStepTimeoutMs);
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    if (m_dataFd >= 0)
        ::close(m_dataFd);
    if (m_dataListenFd >= 0)
        ::close(m_dataListenFd);
}

ScriptedFtpServer& ScriptedFtpServer::send(const std::string& lines)
{
    std::string raw;
    size_t start = 0;
    for (;;) {
        const size_t nl = lines.find('\n', start);
        raw += lines.substr(start, nl == std::string::npos ? std::string::npos : nl - start) + "\r\n";
        if (nl == std::string::npos)
            break;
        start = nl + 1;
    }
    return sendRaw(raw);
}

ScriptedFtpServer& ScriptedFtpServer::sendRaw(const std::string& bytes)
{
    m_steps.push_back({Step::Send, bytes});
    return *this;
}

ScriptedFtpServer& ScriptedFtpServer::expect(const std::string& line)
{
    m_steps.push_back({Step::Expect, line});
    m_transcript.push_back(line);
    return *this;
}

ScriptedFtpServer& ScriptedFtpServer::dialogue(const ScriptedDialogue& rows)
{
    for (const ScriptedExchange& row : rows) {
        expect(row.line);
        if (!row.reply.empty())
            send(row.reply);
    }
    return *this;
}

ScriptedFtpServer& ScriptedFtpServer::mark(const std::string& name)
{
    return run([this, name](int) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_marks.push_back(name);
    });
}

bool ScriptedFtpServer::reached(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::find(m_marks.begin(), m_marks.end(), name) != m_marks.end();
}

ScriptedFtpServer& ScriptedFtpServer::pause(int ms)
{
    m_steps.push_back({Step::Pause, {}, ms});
    return *this;
}

ScriptedFtpServer& ScriptedFtpServer::close()
{
    m_steps.push_back({Step::Close});
    return *this;
}

ScriptedFtpServer& ScriptedFtpServer::acceptAgain()
{
    m_steps.push_back({Step::AcceptAgain});
    return *this;
}

ScriptedFtpServer& ScriptedFtpServer::run(std::function<void(int)> step)
{
    m_steps.push_back({Step::Custom, {}, 0, std::move(step)});
    return *this;
}

ScriptedFtpServer& ScriptedFtpServer::pasv(const std::string& announce, const std::string& format)
{
    m_transcript.push_back("PASV");
    return run([this, announce, format](int fd) {
        std::string line;
        if (!readLine(fd, line, kStepTimeoutMs) || line != "PASV") {
            error("expected \"PASV\", got \"" + line + "\"");
            return;
        }
        const unsigned p = openDataListener();
        const std::string params = announce + "," + std::to_string(p / 256) + "," + std::to_string(p % 256);
        std::string reply = "227 Entering Passive Mode (" + params + ")";
        if (!format.empty()) {
            reply = format;
            const size_t at = reply.find("%s");
            if (at != std::string::npos)
                reply.replace(at, 2, params);
        }
        sendAll(fd, reply + "\r\n");
    });
}

unsigned ScriptedFtpServer::openDataListener()
{
    m_dataListenFd = bindLoopback(0);
    ::listen(m_dataListenFd, 2);
    return boundPort(m_dataListenFd);
}

ScriptedFtpServer& ScriptedFtpServer::epsv()
{
    m_transcript.push_back("EPSV");
    return run([this](int fd) {
        std::string line;
        if (!readLine(fd, line, kStepTimeoutMs) || line != "EPSV") {
            error("expected \"EPSV\", got \"" + line + "\"");
            return;
        }
        const unsigned p = openDataListener();
        sendAll(fd, "229 Entering Extended Passive Mode (|||" + std::to_string(p) + "|)\r\n");
    });
}

ScriptedFtpServer& ScriptedFtpServer::expectEprt()
{
    m_transcript.push_back(m_family == Family::IPv6 ? "EPRT |2|::1|*" : "EPRT |1|127.0.0.1|*");
    return run([this](int fd) {
        std::string line;
        if (!readLine(fd, line, kStepTimeoutMs) || line.rfind("EPRT ", 0) != 0) {
            error("expected an EPRT line, got \"" + line + "\"");
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_portLine = line;
        }
        char host[64] = {};
        unsigned port = 0;
        const bool v6 = m_family == Family::IPv6;
        if (std::sscanf(line.c_str() + 5, v6 ? "|2|%63[0-9a-f:]|%u|" : "|1|%63[0-9.]|%u|", host, &port) != 2 ||
            std::string(host) != (v6 ? "::1" : "127.0.0.1") || port == 0 || port > 65535) {
            error("unreadable EPRT line " + line);
            return;
        }
        sendAll(fd, "200 EPRT command successful\r\n");
        m_dataListenFd = -2 - int(port);
    });
}

ScriptedFtpServer& ScriptedFtpServer::expectPort()
{
    // Only 127.0.0.1 is named by PORT here: it cannot carry an IPv6 address.
    m_transcript.push_back(m_family == Family::IPv6 ? "PORT *" : "PORT 127,0,0,1,*");
    return run([this](int fd) {
        std::string line;
        if (!readLine(fd, line, kStepTimeoutMs) || line.rfind("PORT ", 0) != 0) {
            error("expected a PORT line, got \"" + line + "\"");
            return;
        }
        m_portLine = line;
        unsigned h[6] = {};
        if (std::sscanf(line.c_str() + 5, "%u,%u,%u,%u,%u,%u", &h[0], &h[1], &h[2], &h[3], &h[4], &h[5]) != 6) {
            error("unreadable PORT line " + line);
            return;
        }
        sendAll(fd, "200 PORT command successful\r\n");
        // Connect once the client has sent its transfer command; done lazily in dataAccept.
        m_dataListenFd = -2 - int(h[4] * 256 + h[5]);
    });
}

ScriptedFtpServer& ScriptedFtpServer::dataAccept()
{
    return run([this](int) {
        if (m_dataListenFd <= -2) {
            // Active mode: connect to the port the client announced.
            const int port = -2 - m_dataListenFd;
            int rc = -1;
            if (m_family == Family::IPv6) {
                m_dataFd = ::socket(AF_INET6, SOCK_STREAM, 0);
                sockaddr_in6 a{};
                a.sin6_family = AF_INET6;
                a.sin6_addr = in6addr_loopback;
                a.sin6_port = htons(uint16_t(port));
                rc = ::connect(m_dataFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            } else {
                m_dataFd = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                a.sin_port = htons(uint16_t(port));
                rc = ::connect(m_dataFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            }
            if (rc != 0)
                error("could not connect to the client's PORT");
            m_dataListenFd = -1;
            return;
        }
        m_dataFd = acceptOne(m_dataListenFd, kStepTimeoutMs);
        if (m_dataFd < 0)
            error("client never opened the data connection");
        ::close(m_dataListenFd);
        m_dataListenFd = -1;
    });
}

ScriptedFtpServer& ScriptedFtpServer::dataSend(const std::string& bytes)
{
    return run([this, bytes](int) {
        if (m_dataFd >= 0)
            sendAll(m_dataFd, bytes);
    });
}

ScriptedFtpServer& ScriptedFtpServer::dataReceive()
{
    return run([this](int) {
        char buf[65536];
        for (;;) {
            pollfd p{m_dataFd, POLLIN, 0};
            if (m_dataFd < 0 || ::poll(&p, 1, kStepTimeoutMs) <= 0)
                break;
            const ssize_t n = ::recv(m_dataFd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_uploaded.append(buf, size_t(n));
        }
    });
}

ScriptedFtpServer& ScriptedFtpServer::dataClose()
{
    return run([this](int) {
        if (m_dataFd >= 0)
            ::close(m_dataFd);
        m_dataFd = -1;
    });
}

std::string ScriptedFtpServer::uploaded()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_uploaded;
}

std::string ScriptedFtpServer::lastPortLine()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_portLine;
}

void ScriptedFtpServer::start()
{
    m_thread = std::thread([this] { play(); });
}

void ScriptedFtpServer::error(const std::string& e)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_errors.push_back(e);
}

bool ScriptedFtpServer::readLine(int fd, std::string& line, int timeoutMs)
{
    for (;;) {
        const size_t nl = m_buffer.find('\n');
        if (nl != std::string::npos) {
            line = m_buffer.substr(0, nl);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            m_buffer.erase(0, nl + 1);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_received.push_back(line);
            return true;
        }
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return false;
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        m_buffer.append(buf, size_t(n));
    }
}

void ScriptedFtpServer::play()
{
    m_fd = acceptOne(m_listenFd, kStepTimeoutMs);
    if (m_fd < 0) {
        error("client never connected");
    } else {
        ++m_connections;
    }
    for (const Step& s : m_steps) {
        if (m_fd < 0 && s.kind != Step::AcceptAgain && s.kind != Step::Pause)
            break;
        switch (s.kind) {
        case Step::Send:
            sendAll(m_fd, s.text);
            break;
        case Step::Expect: {
            std::string line;
            if (!readLine(m_fd, line, kStepTimeoutMs))
                error("expected \"" + s.text + "\", got nothing");
            else if (line != s.text)
                error("expected \"" + s.text + "\", got \"" + line + "\"");
            break;
        }
        case Step::Pause:
            std::this_thread::sleep_for(std::chrono::milliseconds(s.ms));
            break;
        case Step::Close:
            ::close(m_fd);
            m_fd = -1;
            m_buffer.clear();
            break;
        case Step::AcceptAgain:
            if (m_fd >= 0)
                ::close(m_fd);
            m_buffer.clear();
            m_fd = acceptOne(m_listenFd, kStepTimeoutMs);
            if (m_fd < 0)
                error("client did not connect again");
            else
                ++m_connections;
            break;
        case Step::Custom:
            s.fn(m_fd);
            break;
        }
    }
    // After the script: anything else the client sends is a dialogue the test did not
    // foresee (a QUIT too), so it fails the test. Recorded until the client hangs up.
    if (m_fd >= 0) {
        std::string line;
        while (readLine(m_fd, line, 1500))
            error("line after the end of the script: \"" + line + "\"");
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_done = true;
    m_cv.notify_all();
}

std::vector<std::string> ScriptedFtpServer::finish(int timeoutMs)
{
    if (m_thread.joinable()) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_done; }))
                m_errors.push_back("script did not finish in time");
        }
        if (!m_done) {
            // Unblock a stuck script so the test fails instead of hanging.
            if (m_fd >= 0)
                ::shutdown(m_fd, SHUT_RDWR);
            ::shutdown(m_listenFd, SHUT_RDWR);
        }
        m_thread.join();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_errors;
}

std::vector<std::string> ScriptedFtpServer::received()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}
