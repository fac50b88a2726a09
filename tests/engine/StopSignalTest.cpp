// The stop signal: every wait of the TCP layer (host name, connect, accept, reply) ends
// with EIdStopped when the signal is raised from an event served during the wait.
#include "EngineTestUtil.h"

#include "IdAntiFreeze.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Raises stop() from the anti-freeze's event processing once the wait has run a while,
// as a click on the window does.
struct StopFromEvent {
    TIdAntiFreeze af;
    Clock::time_point start = Clock::now();
    Clock::time_point stoppedAt{};
    explicit StopFromEvent(std::function<void()> stop)
    {
        af.OnlyWhenIdle = false;
        af.OnProcess = [this, stop] {
            if (stoppedAt == Clock::time_point() && Clock::now() - start > std::chrono::milliseconds(150)) {
                stoppedAt = Clock::now();
                stop();
            }
        };
    }
    // Time from raising the signal to the end of the wait.
    long long msSinceStop() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stoppedAt).count();
    }
};

// A lookup that answers only when released: the wait must not depend on it.
struct HeldLookup {
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    std::atomic<bool> asked{false};
    explicit HeldLookup(TIdFTP& ftp)
    {
        ftp.LookupHook = [this](const std::string&) {
            asked = true;
            std::unique_lock<std::mutex> lock(m);
            cv.wait_for(lock, std::chrono::seconds(30), [this] { return released; });
            return std::string("127.0.0.1");
        };
    }
    ~HeldLookup()
    {
        {
            std::lock_guard<std::mutex> lock(m);
            released = true;
        }
        cv.notify_all();
        // The resolver thread holds a pointer to this object until it has answered.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
};

// A loopback listener whose accept queue is full: a connect to it never completes.
struct FullQueue {
    int lfd = -1;
    uint16_t port = 0;
    std::vector<int> fillers;
    FullQueue()
    {
        lfd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(lfd, 0);
        socklen_t len = sizeof a;
        getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        for (int i = 0; i < 4; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            fillers.push_back(fd);
        }
    }
    ~FullQueue()
    {
        for (int fd : fillers)
            ::close(fd);
        ::close(lfd);
    }
};

TEST(StopSignal, EndsAResolveThatHasNoAnswer)
{
    TIdFTP ftp;
    HeldLookup lookup(ftp);
    ftp.Host = "files.quenfall.test";
    ftp.Port = 21;
    StopFromEvent stopper([&] { ftp.Stop(); });
    ftp.AntiFreeze = &stopper.af;
    EXPECT_THROW(ftp.Connect(), EIdStopped);
    EXPECT_TRUE(lookup.asked);
    EXPECT_LT(stopper.msSinceStop(), 5000) << "the wait ran on after the stop";
    EXPECT_FALSE(ftp.Connected());
}

TEST(StopSignal, EndsAConnectTheServerNeverAnswers)
{
    FullQueue q;
    TIdFTP ftp;
    ftp.Host = "127.0.0.1";
    ftp.Port = q.port;
    ftp.ConnectTimeout = 0; // the system's own limit: minutes
    StopFromEvent stopper([&] { ftp.Stop(); });
    ftp.AntiFreeze = &stopper.af;
    EXPECT_THROW(ftp.Connect(), EIdStopped);
    EXPECT_LT(stopper.msSinceStop(), 5000);
    EXPECT_FALSE(ftp.Connected());

    // Cleared, the same component connects again (here: waits on its own bound).
    ftp.ClearStop();
    ftp.ConnectTimeout = 300;
    try {
        ftp.Connect();
        ADD_FAILURE() << "connected to a full queue";
    } catch (const EIdSocketError& e) {
        EXPECT_EQ(e.LastError, ETIMEDOUT);
    }
}

TEST(StopSignal, EndsAWaitForTheGreeting)
{
    ScriptedFtpServer srv;
    srv.pause(1500).send("220 late");
    srv.start();
    auto ftp = makeFtp(srv.port());
    ftp->ReadTimeout = 20000;
    StopFromEvent stopper([&] { ftp->Stop(); });
    ftp->AntiFreeze = &stopper.af;
    EXPECT_THROW(ftp->Connect(), EIdStopped);
    EXPECT_LT(stopper.msSinceStop(), 2000);
    ftp->Disconnect();
    expectDialogue(srv); // stopped before the greeting: not a line, not even QUIT
}

TEST(StopSignal, EndsAnAcceptAndIsInheritedByTheAcceptedSocket)
{
    TIdSocket listener;
    listener.Listen("127.0.0.1", 0, 0);
    std::atomic<bool> stop{false};
    listener.Waits.ShouldStop = [&] { return stop.load(); };
    {
        StopFromEvent stopper([&] { stop = true; });
        listener.Waits.AntiFreeze = [&] { return &stopper.af; };
        EXPECT_THROW(listener.Accept(60000, ""), EIdStopped);
        EXPECT_LT(stopper.msSinceStop(), 2000);
    }
    listener.Waits.AntiFreeze = nullptr;

    // Without an anti-freeze a stop from another thread ends the wait too.
    stop = false;
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(listener.LocalPort());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    std::unique_ptr<TIdSocket> data = listener.Accept(5000, "127.0.0.1");
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->IsOpen());
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        stop = true;
    });
    char buf[16];
    bool timedOut = false;
    EXPECT_THROW(data->Read(buf, sizeof buf, 60000, timedOut), EIdStopped);
    stopper.join();
    ::close(client);
}

} // namespace
