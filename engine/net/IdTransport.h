// The byte streams under the engine, behind interfaces so that a layer (TLS) can wrap
// them without the FTP code knowing: a transport is one connection, a listener waits for
// an incoming one, and a factory makes both. Plain TCP (TIdSocket) is the first kind.
// Addresses are numeric text of either family ("192.0.2.1", "2001:db8::1").
#pragma once

#include "IdWaits.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// One connected byte stream. Its waits consult the TIdWaits it was made with.
class TIdTransport {
public:
    virtual ~TIdTransport() = default;

    // Connects within timeoutMs (0: the system's own limit). A layer above TCP may do its
    // own handshake here or on the first read or write.
    virtual void Connect(const std::string& ip, uint16_t port, int timeoutMs) = 0;
    virtual bool IsOpen() const = 0;

    // Bytes this layer already holds (decrypted, read ahead): a read takes them without
    // touching the socket, and every wait for input must count them as input.
    virtual size_t Buffered() const = 0;
    // Waits until a read would not block: buffered bytes, bytes on the socket or the
    // peer's close. timeoutMs < 0 waits without end. False when the time ran out.
    virtual bool WaitReadable(int timeoutMs) = 0;
    // Reads what is there, at most len bytes, waiting at most timeoutMs (< 0: no bound)
    // when nothing is. Returns 0 when the peer closed; sets timedOut when the wait ran out.
    virtual size_t Read(char* buf, size_t len, int timeoutMs, bool& timedOut) = 0;
    // Without blocking: appends what has arrived to pending; true when the peer has
    // closed and nothing more will come.
    virtual bool PeerClosed(std::string& pending) = 0;
    // Writes everything; each wait for room is bounded by timeoutMs (<= 0: no bound).
    virtual void Write(const char* data, size_t len, int timeoutMs) = 0;
    // Of the bytes written, those the peer has not taken yet (still queued to be sent or
    // not acknowledged); 0 where the layer cannot tell.
    virtual size_t Unsent() const { return 0; }

    // Ends our direction cleanly (TCP: FIN); reading still works. Errors are ignored:
    // the connection is ending anyway.
    virtual void Shutdown() = 0;
    // Drops the connection at once; a wait running in an outer call ends with
    // "Connection Closed Gracefully.".
    virtual void Close() = 0;

    virtual std::string LocalAddress() const = 0;
    virtual uint16_t LocalPort() const = 0;
    virtual std::string PeerAddress() const = 0;
    virtual uint16_t PeerPort() const = 0;
};

// Waits for one incoming connection (an active-mode data connection).
class TIdListener {
public:
    virtual ~TIdListener() = default;
    // One connection from allowedPeer (any when empty); others are refused and the wait
    // goes on. Raises "Accept timed out." after timeoutMs. The connection inherits the
    // listener's waits.
    virtual std::unique_ptr<TIdTransport> Accept(int timeoutMs, const std::string& allowedPeer) = 0;
    virtual std::string LocalAddress() const = 0;
    virtual uint16_t LocalPort() const = 0;
    virtual void Close() = 0;
};

// What a connection is for; a layer may treat them differently (a TLS data connection
// resumes the control connection's session).
enum class TIdConnectionRole { Control, Data };

class TIdTransportFactory {
public:
    virtual ~TIdTransportFactory() = default;
    // A new, unconnected transport.
    virtual std::unique_ptr<TIdTransport> NewTransport(TIdConnectionRole role, const TIdWaits& waits) = 0;
    // A listener on ip: port 0 picks a free port, else the first free one of [portMin, portMax].
    virtual std::unique_ptr<TIdListener> Listen(const std::string& ip, uint16_t portMin, uint16_t portMax,
                                                const TIdWaits& waits) = 0;
};
