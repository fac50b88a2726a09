// The engine over transports other than plain IPv4 TCP: a layer between the FTP code and
// the socket that holds bytes back (as TLS does), and IPv6 on ::1.
#include "EngineTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Reads ahead everything the socket has and hands it out one byte at a time, so after a
// reply line the next one sits in this layer while the socket has nothing.
class HoardingTransport : public TIdTransport {
public:
    explicit HoardingTransport(std::unique_ptr<TIdTransport> inner) : m_inner(std::move(inner)) {}
    void Connect(const std::string& ip, uint16_t port, int timeoutMs) override
    {
        m_inner->Connect(ip, port, timeoutMs);
    }
    bool IsOpen() const override { return m_inner->IsOpen(); }
    size_t Buffered() const override { return m_held.size(); }
    bool WaitReadable(int timeoutMs) override { return !m_held.empty() || m_inner->WaitReadable(timeoutMs); }
    size_t Read(char* buf, size_t len, int timeoutMs, bool& timedOut) override
    {
        timedOut = false;
        if (m_held.empty()) {
            char chunk[65536];
            const size_t n = m_inner->Read(chunk, sizeof chunk, timeoutMs, timedOut);
            if (n == 0)
                return 0;
            m_held.append(chunk, n);
        }
        if (len == 0)
            return 0;
        buf[0] = m_held[0];
        m_held.erase(0, 1);
        return 1;
    }
    bool PeerClosed(std::string& pending) override
    {
        pending += m_held;
        m_held.clear();
        return m_inner->PeerClosed(pending);
    }
    void Write(const char* data, size_t len, int timeoutMs) override { m_inner->Write(data, len, timeoutMs); }
    void Shutdown() override { m_inner->Shutdown(); }
    void Close() override
    {
        m_held.clear();
        m_inner->Close();
    }
    std::string LocalAddress() const override { return m_inner->LocalAddress(); }
    uint16_t LocalPort() const override { return m_inner->LocalPort(); }
    std::string PeerAddress() const override { return m_inner->PeerAddress(); }
    uint16_t PeerPort() const override { return m_inner->PeerPort(); }

private:
    std::unique_ptr<TIdTransport> m_inner;
    std::string m_held;
};

struct HoardingFactory : TIdTransportFactory {
    Lines made; // the role of each connection made
    std::unique_ptr<TIdTransport> NewTransport(TIdConnectionRole role, const TIdWaits& waits) override
    {
        made.push_back(role == TIdConnectionRole::Control ? "control" : "data");
        return std::make_unique<HoardingTransport>(TIdTcpTransportFactory::Instance().NewTransport(role, waits));
    }
    std::unique_ptr<TIdListener> Listen(const std::string& ip, uint16_t portMin, uint16_t portMax,
                                        const TIdWaits& waits) override
    {
        return TIdTcpTransportFactory::Instance().Listen(ip, portMin, portMax, waits);
    }
};

TEST(Transports, RepliesALayerHoldsAreSeenByEveryWait)
{
    // After ABOR both replies arrive together: the second one is read only when the wait
    // for it sees what the layer holds; left unread, it would answer the NOOP.
    ScriptedFtpServer srv;
    plainLogin(srv)
        .pasv()
        .expect("RETR long")
        .send("150 ok")
        .dataAccept()
        .dataSend(std::string(100000, 'd'))
        .expect("ABOR")
        .dataClose()
        .send("226 Transfer complete\n226 ABOR command successful")
        .on("NOOP", "200 in step")
        .on("QUIT", "221 Goodbye");
    srv.start();
    auto ftp = makeFtp(srv.port());
    auto factory = std::make_shared<HoardingFactory>();
    ftp->Transports = factory;
    ftp->SetPassive(true);
    ftp->Connect();
    ftp->OnWork = [&, aborted = false](TIdComponent*, TWorkMode, int64_t) mutable {
        if (!std::exchange(aborted, true))
            ftp->Abort();
    };
    TIdStringStream out;
    ftp->Get("long", out, false);
    EXPECT_EQ(out.DataString(), std::string(32768, 'd'));
    ftp->Noop();
    EXPECT_EQ(ftp->LastCmdResult().Text, Lines{"in step"});
    ftp->Disconnect();
    expectDialogue(srv);
    EXPECT_EQ(factory->made, (Lines{"control", "data"}));
}

// A data layer whose peer has not yet taken the last bytes written: up to 200,000 of
// them wait in its queue, as a socket's send buffer holds them on a fast link.
class QueueingTransport : public HoardingTransport {
public:
    using HoardingTransport::HoardingTransport;
    void Write(const char* data, size_t len, int timeoutMs) override
    {
        HoardingTransport::Write(data, len, timeoutMs);
        written += int64_t(len);
    }
    size_t Unsent() const override { return size_t(std::min<int64_t>(written, kQueued)); }
    static constexpr int64_t kQueued = 200000;
    int64_t written = 0;
};

struct QueueingFactory : HoardingFactory {
    std::unique_ptr<TIdTransport> NewTransport(TIdConnectionRole role, const TIdWaits& waits) override
    {
        auto inner = TIdTcpTransportFactory::Instance().NewTransport(role, waits);
        if (role == TIdConnectionRole::Control)
            return inner;
        return std::make_unique<QueueingTransport>(std::move(inner));
    }
};

// During an upload the engine tells how much of its work count the peer has not taken
// yet: what the data layer still holds.
TEST(Transports, UploadTellsWhatThePeerHasNotTaken)
{
    const std::string data(1 << 20, 'u');
    ScriptedFtpServer srv;
    plainLogin(srv)
        .pasv()
        .expect("STOR big.bin")
        .dataAccept()
        .send("150 go ahead")
        .dataReceive()
        .dataClose()
        .send("226 stored")
        .on("QUIT", "221 Goodbye");
    srv.start();
    auto ftp = makeFtp(srv.port());
    ftp->Transports = std::make_shared<QueueingFactory>();
    ftp->SetPassive(true);
    ftp->Connect();
    std::vector<int64_t> counts, unsent;
    ftp->OnWork = [&](TIdComponent*, TWorkMode mode, int64_t count) {
        if (mode == TWorkMode::wmWrite) {
            counts.push_back(count);
            unsent.push_back(ftp->DataUnsent());
        }
    };
    TIdStringStream up(data);
    ftp->Put(up, "big.bin", false, -1);
    EXPECT_EQ(ftp->DataUnsent(), 0); // no data connection any more
    ftp->Disconnect();
    expectScriptOk(srv);
    EXPECT_EQ(srv.uploaded().size(), data.size());
    ASSERT_EQ(counts.size(), data.size() / 32768);
    for (size_t i = 0; i < counts.size(); ++i) {
        EXPECT_EQ(counts[i], int64_t(i + 1) * 32768) << i; // the work count itself is unchanged
        EXPECT_EQ(unsent[i], std::min<int64_t>(counts[i], QueueingTransport::kQueued)) << i;
    }
}

// A TCP socket tells how much of what was written its peer has not taken: while the
// peer reads nothing, some waits; once it has read everything, none.
TEST(Transports, SocketTellsWhatThePeerHasNotTaken)
{
    const int lfd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(lfd, 0);
    const int small = 4096; // a receive window that fills at once
    ::setsockopt(lfd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(lfd, 1), 0);
    socklen_t len = sizeof a;
    ASSERT_EQ(::getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &len), 0);
    TIdSocket client;
    client.Connect("127.0.0.1", ntohs(a.sin_port), 5000);
    const int peer = ::accept(lfd, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    const std::string data(1 << 20, 'q');
    std::thread writer([&] { client.Write(data.data(), data.size(), 10000); });
    bool waiting = false;
    for (int i = 0; i < 200 && !waiting; ++i) {
        waiting = client.Unsent() > 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(waiting);
    size_t got = 0;
    char buf[65536];
    while (got < data.size()) {
        const ssize_t n = ::read(peer, buf, sizeof buf);
        if (n <= 0)
            break;
        got += size_t(n);
    }
    writer.join();
    EXPECT_EQ(got, data.size());
    bool drained = false;
    for (int i = 0; i < 200 && !drained; ++i) {
        drained = client.Unsent() == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(drained);
    ::close(peer);
    ::close(lfd);
}

// ---- IPv6 ----

// Our login on ::1.
ScriptedFtpServer& v6Login(ScriptedFtpServer& srv)
{
    return srv.send("220 Scripted server ready")
        .dialogue({{"HOST [::1]", "220 Host accepted"},
                   {"USER bob", "331 Password required"},
                   {"PASS secret", "230 Logged in"},
                   {"FEAT", "211-Features:\n EPRT\n EPSV\n211 End"},
                   {"TYPE A", "200 Type set to A"},
                   {"SYST", "215 UNIX Type: L8"},
                   {"TYPE A", "200 Type set to A"}});
}

class Ipv6 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ScriptedFtpServer::HasIPv6Loopback())
            GTEST_SKIP() << "this machine has no ::1";
        srv = std::make_unique<ScriptedFtpServer>(ScriptedFtpServer::Family::IPv6);
        ftp = makeFtp(srv->port());
        ftp->Host = "::1";
    }
    std::unique_ptr<ScriptedFtpServer> srv;
    std::unique_ptr<TIdFTP> ftp;
};

TEST_F(Ipv6, PassiveTransfersOverEpsv)
{
    v6Login(*srv)
        .epsv()
        .expect("RETR a.bin")
        .send("150 ok")
        .dataAccept()
        .dataSend("six bytes")
        .dataClose()
        .send("226 done")
        .epsv()
        .expect("STOR b.bin")
        .dataAccept()
        .send("150 go ahead")
        .dataReceive()
        .dataClose()
        .send("226 stored")
        .on("QUIT", "221 Goodbye");
    srv->start();
    ftp->SetIPVersion(TIdIPVersion::Id_IPv6);
    ftp->SetPassive(true);
    ftp->Connect();
    TIdStringStream in;
    ftp->Get("a.bin", in, false);
    TIdStringStream up("uploaded over IPv6");
    ftp->Put(up, "b.bin", false, -1);
    ftp->Disconnect();
    expectDialogue(*srv);
    EXPECT_EQ(in.DataString(), "six bytes");
    EXPECT_EQ(srv->uploaded(), "uploaded over IPv6");
}

TEST_F(Ipv6, ActiveTransferAnnouncesItsListenerByEprt)
{
    // PORT cannot carry an IPv6 address: EPRT names the family and the address.
    v6Login(*srv)
        .expectEprt()
        .expect("RETR a.bin")
        .send("150 ok")
        .dataAccept()
        .dataSend("payload")
        .dataClose()
        .send("226 done")
        .on("QUIT", "221 Goodbye");
    srv->start();
    ftp->SetPassive(false);
    ftp->Connect();
    TIdStringStream in;
    ftp->Get("a.bin", in, false);
    ftp->Disconnect();
    expectDialogue(*srv);
    EXPECT_EQ(in.DataString(), "payload");
}

TEST_F(Ipv6, PasvRepliesStillLeadToTheControlHost)
{
    // With the extended commands off, PASV is sent; its IPv4 address is not followed
    // (the data listener is on ::1 only).
    v6Login(*srv)
        .pasv("10,0,0,1")
        .expect("LIST")
        .send("150 ok")
        .dataAccept()
        .dataSend("-rw-r--r-- 1 u g 5 Jan  1  2001 f.txt\r\n")
        .dataClose()
        .send("226 done")
        .on("QUIT", "221 Goodbye");
    srv->start();
    ftp->SetPassive(true);
    ftp->Connect();
    std::vector<std::string> lines;
    ftp->List(&lines);
    ftp->Disconnect();
    expectDialogue(*srv);
    EXPECT_EQ(lines, Lines{"-rw-r--r-- 1 u g 5 Jan  1  2001 f.txt"});
}

} // namespace
