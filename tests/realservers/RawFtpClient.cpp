/*
 * Speaks FTP over blocking loopback sockets: one control connection per object, plus data sockets
 * handed to the caller as plain descriptors. Bytes from the control socket collect in a buffer
 * that outlives each call, so what arrives behind one line is kept for the next, and replies are
 * built from those lines. A transfer takes OpenPassive, then Command with the transfer verb, then
 * ReadAll, or WriteAll and close, on the data socket, and last ReadReply for the closing reply.
 */
#include "RawFtpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

namespace {

int ConnectLoopback(uint16_t port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // A server that stops answering fails the test instead of hanging it.
    timeval limit{20, 0};
    // Each limit covers a single call, not a whole reply. On Linux the send limit also bounds
    // connect().
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Four characters are the minimum: "230 " passes with a space as separator, a bare "230" does not.
// The casts keep isdigit defined for bytes above 127.
bool IsCodeLine(const std::string& line, char sep)
{
    return line.size() >= 4 && std::isdigit(static_cast<unsigned char>(line[0])) &&
           std::isdigit(static_cast<unsigned char>(line[1])) && std::isdigit(static_cast<unsigned char>(line[2])) &&
           line[3] == sep;
}

} // namespace

std::string RawReply::Text() const
{
    std::string out;
    for (const auto& l : lines)
        out += (out.empty() ? "" : "\n") + l;
    return out;
}

RawFtpClient::~RawFtpClient()
{
    if (fd_ >= 0)
        close(fd_);
}

bool RawFtpClient::Connect(uint16_t port)
{
    fd_ = ConnectLoopback(port);
    return fd_ >= 0;
}

bool RawFtpClient::ReadLine(std::string* line)
{
    while (true) {
        // The buffer is searched before receiving, because one recv can bring several lines:
        // "220-a\r\n220 b\r\n" gives "220-a" now and leaves "220 b\r\n" for the next call.
        size_t lf = buffer_.find('\n');
        if (lf != std::string::npos) {
            *line = buffer_.substr(0, lf);
            if (!line->empty() && line->back() == '\r')
                line->pop_back();
            buffer_.erase(0, lf + 1);
            return true;
        }
        char chunk[4096];
        ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // An expired SO_RCVTIMEO shows up as EAGAIN, while an orderly close gives 0 and leaves the
        // flag false. That is how a test tells silence from a hang-up.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            timedOut_ = true;
        if (n <= 0)
            return false;
        buffer_.append(chunk, static_cast<size_t>(n));
    }
}

RawReply RawFtpClient::ReadReply()
{
    RawReply reply;
    std::string line;
    timedOut_ = false;
    bool got = fd_ >= 0 && ReadLine(&line);
    // Copied after the first line only; a reply that breaks off later keeps its lines, with code 0
    // and timedOut false.
    reply.timedOut = timedOut_;
    if (!got || !(IsCodeLine(line, ' ') || IsCodeLine(line, '-')))
        return reply;
    reply.lines.push_back(line);
    if (line[3] == '-') {
        // A multi-line reply ends at the line with the same code and a space.
        const std::string end = line.substr(0, 3) + " ";
        do {
            if (!ReadLine(&line))
                return reply;
            reply.lines.push_back(line);
        } while (line.rfind(end, 0) != 0);
    }
    reply.code = std::stoi(reply.lines.front().substr(0, 3));
    return reply;
}

RawReply RawFtpClient::Command(const std::string& line)
{
    if (fd_ < 0 || !WriteAll(fd_, line + "\r\n"))
        return RawReply{};
    return ReadReply();
}

int RawFtpClient::OpenPassive(uint16_t* dataPort, RawReply* reply)
{
    *reply = Command("EPSV");
    // 229 Entering Extended Passive Mode (|||port|)
    size_t open = reply->lines.empty() ? std::string::npos : reply->lines.back().find("(|||");
    // Skipping the four characters of "(|||" leaves "50123|)", where stoul stops at the bar and
    // gives 50123.
    if (reply->code != 229 || open == std::string::npos)
        return -1;
    *dataPort = static_cast<uint16_t>(std::stoul(reply->lines.back().substr(open + 4)));
    return ConnectLoopback(*dataPort);
}

std::string RawFtpClient::ReadAll(int fd)
{
    std::string out;
    char chunk[65536];
    ssize_t n;
    while ((n = recv(fd, chunk, sizeof chunk, 0)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        // An error or timeout ends the loop like end of file, so callers must compare the bytes to
        // notice a short transfer.
        if (n < 0)
            break;
        out.append(chunk, static_cast<size_t>(n));
    }
    close(fd);
    return out;
}

bool RawFtpClient::WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE that would end the
        // test process.
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool PortAcceptsConnection(uint16_t port)
{
    int fd = ConnectLoopback(port);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}
