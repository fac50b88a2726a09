#include "IdIOHandler.h"

#include "IdException.h"
#include "IdLogEvent.h"
#include "IdText.h"

#include <algorithm>
#include <chrono>

void TIdIOHandlerSocket::Open(const std::string& host, uint16_t port)
{
    m_in.Clear();
    m_names.Clear();
    m_peerClosed = false;
    if (OnStatus)
        OnStatus(this, TIdStatus::hsResolving, "Resolving hostname " + host + ".");
    m_socket.ShouldStop = ShouldStop;
    const std::string ip = TIdSocket::Resolve(host, ShouldStop);
    if (OnStatus)
        OnStatus(this, TIdStatus::hsConnecting, "Connecting to " + ip + ".");
    m_socket.Connect(ip, port, ConnectTimeout);
}

void TIdIOHandlerSocket::Close()
{
    m_socket.Close();
    m_peerClosed = false;
}

std::string TIdIOHandlerSocket::EncodeLine(const std::string& text, TIdTextEncoding enc) const
{
    std::string bytes = IdEncodeCommand(text, enc, &m_names);
    // A name typed by the user or sent by a server must never smuggle in a second command.
    if (bytes.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        throw EIdCommandInjection("Command not sent: it contains a line break or a NUL character.");
    return bytes;
}

void TIdIOHandlerSocket::WriteLn(const std::string& text, TIdTextEncoding enc)
{
    const std::string bytes = EncodeLine(text, enc);
    if (!m_socket.IsOpen() || m_peerClosed)
        throw EIdConnClosedGracefully("Connection Closed Gracefully.");
    const std::string line = bytes + "\r\n";
    m_socket.SendAll(line.data(), line.size(), 0);
    if (Intercept)
        Intercept->LogSent(IdDecodeServerText(bytes));
}

bool TIdIOHandlerSocket::readRawLine(Deadline until, bool unbounded, std::string& line)
{
    using Clock = std::chrono::steady_clock;
    for (;;) {
        try {
            if (m_in.TakeLine(line))
                return true;
        } catch (const EIdReplyTooLarge&) {
            m_socket.Close();
            throw;
        }
        int left = -1;
        if (!unbounded) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            left = int(std::clamp<long long>(ms, 0, 1LL << 30));
        }
        if (!m_socket.WaitReadable(left))
            return false;
        char buf[16384];
        const size_t n = m_socket.Recv(buf, sizeof buf);
        if (n == 0)
            throw EIdConnClosedGracefully("Connection Closed Gracefully.");
        m_in.Append(buf, n);
    }
}

std::string TIdIOHandlerSocket::ReadLnWait(int timeoutMs, TIdTextEncoding, const Deadline* bound)
{
    using Clock = std::chrono::steady_clock;
    // The time-out runs to the next line with content: blank lines do not restart it.
    const bool unbounded = timeoutMs < 0 && !bound;
    Deadline until = timeoutMs < 0 ? Deadline::max() : Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (bound && *bound < until)
        until = *bound;
    for (;;) {
        std::string raw;
        if (!readRawLine(until, unbounded, raw))
            throw EIdReadTimeout("Read timed out.");
        std::string line = IdTrim(IdDecodeReply(raw, &m_names));
        if (line.empty())
            continue;
        if (Intercept)
            Intercept->LogReceived(line);
        return line;
    }
}

bool TIdIOHandlerSocket::Readable(int timeoutMs)
{
    if (!m_in.Empty())
        return true;
    if (!m_socket.IsOpen())
        return false;
    return m_socket.WaitReadable(timeoutMs);
}

void TIdIOHandlerSocket::CheckForDisconnect(bool raiseIfDisconnected, bool ignoreBuffer)
{
    if (m_socket.IsOpen() && !m_peerClosed && m_socket.PeerClosed(m_in.Raw()))
        m_peerClosed = true;
    const bool closed = !m_socket.IsOpen() || m_peerClosed;
    if (closed && raiseIfDisconnected && (ignoreBuffer || m_in.Empty()))
        throw EIdConnClosedGracefully("Connection Closed Gracefully.");
}

bool TIdIOHandlerSocket::Connected()
{
    if (!m_socket.IsOpen())
        return false;
    CheckForDisconnect(false, false);
    return !m_peerClosed || !m_in.Empty();
}

std::string TIdIOHandlerSocket::TakeInput() { return m_in.TakeAll(); }
