/*
 * Carries text lines over a socket and converts between UTF-8 inside the program and the encoding
 * on the wire. Received bytes collect in m_in, from which readRawLine cuts one line at a time;
 * ReadLnWait then decodes, trims and logs it. Bytes after the line stay buffered for the next
 * call. A hang-up by the peer is remembered in m_peerClosed separately from the socket's own
 * state, so input that came before it can still be read. Open must come before writing and resets
 * what the previous connection left.
 */
#include "IdIOHandler.h"

#include "IdException.h"
#include "IdLogEvent.h"
#include "IdText.h"

#include <chrono>

std::string IdDecode(const std::string& bytes, TIdTextEncoding enc)
{
    return enc == TIdTextEncoding::EncUTF8 ? bytes : IdLatin1ToUtf8(bytes);
}

std::string IdEncode(const std::string& text, TIdTextEncoding enc)
{
    return enc == TIdTextEncoding::EncUTF8 ? text : IdUtf8ToLatin1(text);
}

void TIdIOHandlerSocket::Open(const std::string& host, uint16_t port)
{
    m_in.clear();
    m_scanFrom = 0;
    m_peerClosed = false;
    if (OnStatus)
        OnStatus(this, TIdStatus::hsResolving, "Resolving hostname " + host + ".");
    const std::string ip = TIdSocket::Resolve(host);
    if (OnStatus)
        OnStatus(this, TIdStatus::hsConnecting, "Connecting to " + ip + ".");
    m_socket.Connect(ip, port, ConnectTimeout);
}

// Leaves m_in alone, so lines received before closing can still be read; Open is what discards
// them.
void TIdIOHandlerSocket::Close()
{
    m_socket.Close();
    m_peerClosed = false;
}

void TIdIOHandlerSocket::WriteLn(const std::string& text, TIdTextEncoding enc)
{
    if (!m_socket.IsOpen() || m_peerClosed)
        throw EIdConnClosedGracefully("Connection Closed Gracefully.");
    const std::string line = IdEncode(text, enc) + "\r\n";
    m_socket.SendAll(line.data(), line.size(), 0);
    // Logs the text as given, before encoding, and only once SendAll has returned without an
    // exception.
    if (Intercept)
        Intercept->LogSent(text);
}

// Returns false on time-out and keeps an unfinished line in m_in, so a later call can complete it.
// The time limit covers the whole call, not each wait.
bool TIdIOHandlerSocket::readRawLine(int timeoutMs, std::string& line)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (;;) {
        const size_t lf = m_in.find('\n', m_scanFrom);
        if (lf != std::string::npos) {
            // The CR is optional: "220 Hi" CR LF has its LF at index 7, end drops to 6, and 8
            // bytes leave the buffer.
            size_t end = lf;
            if (end > 0 && m_in[end - 1] == '\r')
                --end;
            line.assign(m_in, 0, end);
            m_in.erase(0, lf + 1);
            m_scanFrom = 0;
            return true;
        }
        // No LF exists up to here, so the next search looks only at newly received bytes.
        m_scanFrom = m_in.size();
        if (m_in.size() > MaxLineLength) {
            // A server that never ends its line is not speaking FTP; drop it.
            m_in.clear();
            m_scanFrom = 0;
            m_socket.Close();
            throw EIdReplyTooLarge("Reply line longer than 65536 bytes; connection closed.");
        }
        const int waited = int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
        // With a limit of 5000 and 1200 ms gone, 3800 remain. Overshooting gives 0, because a
        // negative value stands for no limit.
        const int left = timeoutMs < 0 ? -1 : std::max(0, timeoutMs - waited);
        if (!m_socket.WaitReadable(left))
            return false;
        char buf[16384];
        const size_t n = m_socket.Recv(buf, sizeof buf);
        if (n == 0)
            throw EIdConnClosedGracefully("Connection Closed Gracefully.");
        m_in.append(buf, n);
    }
}

std::string TIdIOHandlerSocket::ReadLnWait(int timeoutMs, TIdTextEncoding enc)
{
    for (;;) {
        std::string raw;
        if (!readRawLine(timeoutMs, raw))
            throw EIdReadTimeout("Read timed out.");
        std::string line = IdTrim(IdDecode(raw, enc));
        if (line.empty())
            continue;
        if (Intercept)
            Intercept->LogReceived(line);
        return line;
    }
}

// Buffered bytes count even when they do not yet form a whole line, and even after the socket is
// closed.
bool TIdIOHandlerSocket::Readable(int timeoutMs)
{
    if (!m_in.empty())
        return true;
    if (!m_socket.IsOpen())
        return false;
    return m_socket.WaitReadable(timeoutMs);
}

void TIdIOHandlerSocket::CheckForDisconnect(bool raiseIfDisconnected, bool ignoreBuffer)
{
    // Once set, m_peerClosed stays set until Open or Close, and the socket is not asked again.
    if (m_socket.IsOpen() && !m_peerClosed && m_socket.PeerClosed(m_in))
        m_peerClosed = true;
    const bool closed = !m_socket.IsOpen() || m_peerClosed;
    if (closed && raiseIfDisconnected && (ignoreBuffer || m_in.empty()))
        throw EIdConnClosedGracefully("Connection Closed Gracefully.");
}

bool TIdIOHandlerSocket::Connected()
{
    if (!m_socket.IsOpen())
        return false;
    CheckForDisconnect(false, false);
    return !m_peerClosed || !m_in.empty();
}

std::string TIdIOHandlerSocket::TakeInput()
{
    std::string s;
    s.swap(m_in);
    // The buffer is now empty, so the old search offset would point past its end.
    m_scanFrom = 0;
    return s;
}
