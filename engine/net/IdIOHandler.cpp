/*
 * Runs the control connection as lines of text. A command is encoded, checked and written in one
 * piece with its CR LF; replies arrive in blocks, collect in m_in, are cut at LF, then decoded and
 * trimmed. Open comes first, and StartTls later swaps the transport beneath the same buffer.
 * Reading, writing and connecting hold their own shared pointer, since a handler run during a wait
 * may replace m_transport. A hang-up seen by CheckForDisconnect stays in m_peerClosed until the
 * next Open or Close.
 */
#include "IdIOHandler.h"

#include "IdException.h"
#include "IdLogEvent.h"
#include "IdText.h"

#include <algorithm>
#include <chrono>

void TIdIOHandlerSocket::Open(const std::string& host, uint16_t port)
{
    // Input left from an earlier connection would be read as the new server's replies.
    m_in.Clear();
    m_names.Clear();
    m_peerClosed = false;
    if (OnStatus)
        OnStatus(this, TIdStatus::hsResolving, "Resolving hostname " + host + ".");
    if (m_transport)
        m_transport->Close();
    const std::string ip = TIdSocket::Resolve(host, Family, Waits, LookupHook);
    if (OnStatus)
        OnStatus(this, TIdStatus::hsConnecting, "Connecting to " + ip + ".");
    TIdTransportFactory& factory = Transports ? *Transports : TIdTcpTransportFactory::Instance();
    // Ours before it connects, so a Close from a handler inside the wait ends the connect.
    m_transport = factory.NewTransport(TIdConnectionRole::Control, Waits);
    const std::shared_ptr<TIdTransport> t = m_transport;
    t->Connect(ip, port, ConnectTimeout);
}

void TIdIOHandlerSocket::Close()
{
    if (m_transport)
        m_transport->Close();
    // m_in is left alone, so complete lines that came in before the close can still be read.
    m_peerClosed = false;
}

void TIdIOHandlerSocket::StartTls(TIdTlsContext& tls, int timeoutMs)
{
    if (!m_transport || !m_transport->IsOpen() || m_peerClosed)
        throw EIdConnClosedGracefully("Connection Closed Gracefully.");
    if (!m_in.Empty()) {
        m_transport->Close();
        throw EIdTLSError("The server sent plain text where the TLS handshake should begin.");
    }
    const std::shared_ptr<TIdTransport> plain = m_transport;
    try {
        m_transport = tls.StartControl(plain, timeoutMs);
    } catch (...) {
        // After a failed handshake the stream is neither plain nor TLS. The assignment did not
        // happen, so m_transport is still plain, and closing it makes Opened() false.
        plain->Close();
        throw;
    }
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
    // Encoding first means a refused command raises before any byte is written.
    const std::string bytes = EncodeLine(text, enc);
    if (!Opened() || m_peerClosed)
        throw EIdConnClosedGracefully("Connection Closed Gracefully.");
    const std::string line = bytes + "\r\n";
    const std::shared_ptr<TIdTransport> t = m_transport;
    // TIdSocket::Write takes 0 as no time limit. If it raises, the line is not logged.
    t->Write(line.data(), line.size(), 0);
    if (Intercept)
        Intercept->LogSent(IdDecodeServerText(bytes));
}

// False means time-out only; a closed connection raises. A partly received line stays in m_in for
// the next call.
bool TIdIOHandlerSocket::readRawLine(Deadline until, bool unbounded, std::string& line)
{
    using Clock = std::chrono::steady_clock;
    const std::shared_ptr<TIdTransport> t = m_transport;
    if (!t)
        throw EIdConnClosedGracefully("Connection Closed Gracefully.");
    for (;;) {
        try {
            // Looked at before the deadline, so a line already buffered is returned even when the
            // time is up.
            if (m_in.TakeLine(line))
                return true;
        } catch (const EIdReplyTooLarge&) {
            t->Close();
            throw;
        }
        int left = -1;
        if (!unbounded) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            // An expired deadline gives 0, which still takes bytes that have arrived. The upper
            // limit keeps the value within an int.
            left = int(std::clamp<long long>(ms, 0, 1LL << 30));
        }
        char buf[16384];
        bool timedOut = false;
        const size_t n = t->Read(buf, sizeof buf, left, timedOut);
        if (timedOut)
            return false;
        if (n == 0)
            throw EIdConnClosedGracefully("Connection Closed Gracefully.");
        m_in.Append(buf, n);
    }
}

std::string TIdIOHandlerSocket::ReadLnWait(int timeoutMs, const Deadline* bound)
{
    using Clock = std::chrono::steady_clock;
    // The time-out runs to the next line with content: blank lines do not restart it.
    const bool unbounded = timeoutMs < 0 && !bound;
    Deadline until = timeoutMs < 0 ? Deadline::max() : Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The earlier end wins: with timeoutMs 5000 and a bound 2 seconds away, the wait ends after 2
    // seconds.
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
    // An unfinished line counts too, so true does not promise that ReadLnWait returns at once.
    if (!m_in.Empty())
        return true;
    const std::shared_ptr<TIdTransport> t = m_transport;
    if (!t || !t->IsOpen())
        return false;
    // A layer above the socket may hold a whole reply while the socket has nothing.
    if (t->Buffered() > 0)
        return true;
    return t->WaitReadable(timeoutMs);
}

void TIdIOHandlerSocket::CheckForDisconnect(bool raiseIfDisconnected, bool ignoreBuffer)
{
    // PeerClosed reads what is waiting into m_in, so replies sent just before the hang-up are
    // kept.
    if (Opened() && !m_peerClosed && m_transport->PeerClosed(m_in.Raw()))
        m_peerClosed = true;
    const bool closed = !Opened() || m_peerClosed;
    if (closed && raiseIfDisconnected && (ignoreBuffer || m_in.Empty()))
        throw EIdConnClosedGracefully("Connection Closed Gracefully.");
}

bool TIdIOHandlerSocket::Connected()
{
    if (!Opened())
        return false;
    CheckForDisconnect(false, false);
    return !m_peerClosed || !m_in.Empty();
}
