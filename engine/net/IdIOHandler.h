// The control connection's line handler: writes command lines and reads reply lines over
// a transport (plain TCP, or what the engine's transport factory makes).
#pragma once

#include "IdCommandCodec.h"
#include "IdComponent.h"
#include "IdLineBuffer.h"
#include "IdSocket.h"
#include "IdTls.h"
#include "IdTransport.h"

#include <chrono>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TIdLogEvent;

class TIdIOHandlerSocket : public TIdComponent {
public:
    static constexpr size_t MaxLineLength = TIdLineBuffer::MaxLineLength;
    using Deadline = std::chrono::steady_clock::time_point;

    TIdStatusEvent OnStatus;
    TIdLogEvent* Intercept = nullptr;
    TIdTextEncoding DefStringEncoding = TIdTextEncoding::Enc8Bit;
    int ConnectTimeout = 20000;
    // The stop signal and the anti-freeze of the resolve, connect and read waits.
    TIdWaits Waits;
    // The family a host name is looked up in; a numeric address keeps its own.
    TIdAddressFamily Family = TIdAddressFamily::IPv4;
    // Tests only: answers the host name lookups of this connection.
    TIdLookupHook LookupHook;
    // Makes the connection; null: plain TCP.
    std::shared_ptr<TIdTransportFactory> Transports;

    // Resolves, reports "Resolving hostname %s." and "Connecting to %s.", connects.
    void Open(const std::string& host, uint16_t port);
    void Close();
    // Turns the open connection into TLS (after "234", or at once for implicit TLS).
    // Refuses when the server sent anything beyond its last reply: that text would have
    // come in plain.
    void StartTls(TIdTlsContext& tls, int timeoutMs);
    bool Opened() const { return m_transport && m_transport->IsOpen(); }

    // Sends text (UTF-8 inside the program) and CR LF in the given encoding. Every command
    // passes here: one whose bytes would hold CR, LF or NUL is refused (EIdCommandInjection)
    // and nothing is sent. The log sees the bytes that went out.
    void WriteLn(const std::string& text, TIdTextEncoding enc);
    void WriteLn(const std::string& text) { WriteLn(text, DefStringEncoding); }
    // The bytes WriteLn would send for text (without CR LF); raises as WriteLn does.
    std::string EncodeLine(const std::string& text, TIdTextEncoding enc) const;
    // The next line with content, trimmed and decoded to UTF-8 by what its bytes are (UTF-8
    // as it is, anything else one byte per character). timeoutMs bounds the wait for it as
    // a whole (blank lines do not restart it); bound, when given, ends it earlier.
    std::string ReadLnWait(int timeoutMs, const Deadline* bound = nullptr);
    // Names the server sent in bytes that are not UTF-8.
    TIdServerNames& ServerNames() { return m_names; }

    // True when input is buffered (here or in the transport) or arrives within timeoutMs.
    bool Readable(int timeoutMs);
    void InputBufferClear() { m_in.Clear(); }
    // Looks, without blocking, whether the peer has closed (the socket stays ours to close).
    // Raises "Connection Closed Gracefully." when asked to and nothing (or, with
    // ignoreBuffer, regardless of what) is left to read.
    void CheckForDisconnect(bool raiseIfDisconnected, bool ignoreBuffer);
    // Open, and the peer has not closed or unread input is still buffered.
    bool Connected();

    // The ends of the connection; empty when there is none.
    std::string PeerAddress() const { return m_transport ? m_transport->PeerAddress() : std::string(); }
    std::string LocalAddress() const { return m_transport ? m_transport->LocalAddress() : std::string(); }

private:
    bool readRawLine(Deadline until, bool unbounded, std::string& line);
    // Shared so that a handler running inside a wait may close or replace the connection
    // while the outer call still uses the one it started with.
    std::shared_ptr<TIdTransport> m_transport;
    bool m_peerClosed = false; // the server hung up; what it sent before may still be buffered
    TIdLineBuffer m_in;
    TIdServerNames m_names;
};
