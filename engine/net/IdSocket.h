// A non-blocking IPv4 TCP socket whose waits run in slices with the anti-freeze between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TIdSocket {
public:
    TIdSocket() = default;
    ~TIdSocket();
    TIdSocket(const TIdSocket&) = delete;
    TIdSocket& operator=(const TIdSocket&) = delete;

    // Host name to dotted IPv4 address; the resolver runs beside the waiting thread.
    // shouldStop, asked between wait slices, ends the wait with EIdStopped.
    static std::string Resolve(const std::string& host, const std::function<bool()>& shouldStop = {});
    // Tests only: answers lookups instead of the system resolver (an empty result fails).
    // Runs on the resolver thread.
    static std::function<std::string(const std::string& host)> LookupHook;

    // Connects within timeoutMs (0: the system's own limit). noDelay sends every write at
    // once. Data connections want it too: on loopback a 32 KiB block is less than one
    // segment, and waiting to fill segments halved uploads to pure-ftpd.
    void Connect(const std::string& ip, uint16_t port, int timeoutMs, bool noDelay = true);
    // Listens on ip; port 0 picks a free port, else the first free one of [portMin, portMax].
    void Listen(const std::string& ip, uint16_t portMin, uint16_t portMax);
    // Waits for one connection from allowedPeer (any when empty); others are refused
    // and the wait goes on. Raises "Accept timed out." after timeoutMs.
    // The accepted connection inherits ShouldStop.
    std::unique_ptr<TIdSocket> Accept(int timeoutMs, const std::string& allowedPeer);

    bool IsOpen() const { return m_fd >= 0; }
    void Close();

    // Waits until data (or the peer's close) can be read. timeoutMs < 0 waits without end.
    bool WaitReadable(int timeoutMs);
    // Reads what is there, at most len bytes: 0 means the peer closed the connection.
    size_t Recv(char* buf, size_t len);
    // Reads what is there, waiting at most timeoutMs (< 0: no bound) when nothing is.
    // Returns 0 when the peer closed; sets timedOut when the wait ran out.
    size_t RecvWait(char* buf, size_t len, int timeoutMs, bool& timedOut);
    // Non-blocking look: true when the peer has closed and nothing is left to read.
    // Data that arrived is appended to pending.
    bool PeerClosed(std::string& pending);
    // Writes everything; each wait for room is bounded by timeoutMs (<= 0: no bound).
    void SendAll(const char* data, size_t len, int timeoutMs);

    std::string LocalAddress() const;
    uint16_t LocalPort() const;
    std::string PeerAddress() const;
    uint16_t PeerPort() const;

    // Asked before and between wait slices; returning true ends the wait with EIdStopped.
    std::function<bool()> ShouldStop;

private:
    explicit TIdSocket(int fd) : m_fd(fd) {}
    bool waitFor(short events, int timeoutMs);
    int m_fd = -1;
};
