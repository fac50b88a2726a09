// A non-blocking TCP socket of either address family whose waits run in slices, with the
// stop signal and the anti-freeze between them. The plain kind of TIdTransport.
#pragma once

#include "IdTransport.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

enum class TIdAddressFamily { IPv4, IPv6 };

// Answers a host name lookup instead of the system resolver (tests); an empty answer
// fails the lookup. Runs on the resolver thread.
using TIdLookupHook = std::function<std::string(const std::string& host)>;

class TIdSocket : public TIdTransport {
public:
    TIdSocket() = default;
    explicit TIdSocket(TIdWaits waits) : Waits(std::move(waits)) {}
    ~TIdSocket() override;
    TIdSocket(const TIdSocket&) = delete;
    TIdSocket& operator=(const TIdSocket&) = delete;

    // A numeric address of either family is taken as it stands (brackets around an IPv6
    // address dropped); a name is looked up in the given family, on a thread beside the
    // waiting one. The stop signal ends the wait with EIdStopped.
    static std::string Resolve(const std::string& host, TIdAddressFamily family, const TIdWaits& waits,
                               const TIdLookupHook& lookup = {});
    // True for "::1", "2001:db8::1" (IPv6 text), false for IPv4 text and names.
    static bool IsIPv6Address(const std::string& ip);

    // Every write goes out at once (TCP_NODELAY). Data connections want it too: on
    // loopback a 32 KiB block is less than one segment, and waiting to fill segments
    // halved uploads to pure-ftpd.
    void Connect(const std::string& ip, uint16_t port, int timeoutMs) override;
    // Listens on ip; port 0 picks a free port, else the first free one of [portMin, portMax].
    void Listen(const std::string& ip, uint16_t portMin, uint16_t portMax);
    // Waits for one connection from allowedPeer (any when empty); others are refused
    // and the wait goes on. Raises "Accept timed out." after timeoutMs.
    // The accepted connection inherits Waits.
    std::unique_ptr<TIdSocket> Accept(int timeoutMs, const std::string& allowedPeer);

    bool IsOpen() const override { return m_fd >= 0; }
    size_t Buffered() const override { return 0; }
    bool WaitReadable(int timeoutMs) override;
    size_t Read(char* buf, size_t len, int timeoutMs, bool& timedOut) override;
    bool PeerClosed(std::string& pending) override;
    void Write(const char* data, size_t len, int timeoutMs) override;
    size_t Unsent() const override;
    void Shutdown() override;
    void Close() override;

    std::string LocalAddress() const override;
    uint16_t LocalPort() const override;
    std::string PeerAddress() const override;
    uint16_t PeerPort() const override;

    TIdWaits Waits;

private:
    TIdSocket(int fd, TIdWaits waits) : Waits(std::move(waits)), m_fd(fd) {}
    bool waitFor(short events, int timeoutMs);
    int m_fd = -1;
};

// A listening TIdSocket as a TIdListener.
class TIdTcpListener : public TIdListener {
public:
    TIdTcpListener(const std::string& ip, uint16_t portMin, uint16_t portMax, const TIdWaits& waits);
    std::unique_ptr<TIdTransport> Accept(int timeoutMs, const std::string& allowedPeer) override;
    std::string LocalAddress() const override { return m_socket.LocalAddress(); }
    uint16_t LocalPort() const override { return m_socket.LocalPort(); }
    void Close() override { m_socket.Close(); }

private:
    TIdSocket m_socket;
};

// Plain TCP. It keeps no state, so one instance serves every engine on every thread.
class TIdTcpTransportFactory : public TIdTransportFactory {
public:
    std::unique_ptr<TIdTransport> NewTransport(TIdConnectionRole role, const TIdWaits& waits) override;
    std::unique_ptr<TIdListener> Listen(const std::string& ip, uint16_t portMin, uint16_t portMax,
                                        const TIdWaits& waits) override;
    static TIdTcpTransportFactory& Instance();
};
