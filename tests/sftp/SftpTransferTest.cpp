// Transfers over SFTP: byte-exact both ways, resume, abort, a connection that drops or a
// server that goes silent, the stop signal, events on the calling thread, sessions on
// several threads.
#include "SftpTestUtil.h"

#include "IdAntiFreeze.h"

#include <signal.h>

#include <atomic>
#include <thread>

using namespace sftp_test;

namespace {

// Gives the tests below a suite name of their own. The session, server, dir and home() they use
// come from LoggedInTest.
class SftpTransfer : public LoggedInTest {};

// Sizes around the write (64 KiB) and read (128 KiB) request sizes and one with many
// requests in flight.
const size_t kSizes[] = {0, 1, 65535, 65536, 65537, 131071, 131072, 131073, 5 * 1024 * 1024 + 17};

// A local file that fills up after limit bytes.
class FullStream : public TIdStringStream {
public:
    explicit FullStream(size_t limit) : limit_(limit) {}
    void Write(const char* data, size_t len) override
    {
        // Checked before anything is stored, so a piece that would cross the limit is refused
        // whole and the stream keeps what it had. With a limit of 3145733 and 3145728 bytes held,
        // 5 more bytes fit and 6 raise.
        if (Size() + int64_t(len) > int64_t(limit_))
            throw EIdException("Kein Platz mehr auf dem Gerät");
        TIdStringStream::Write(data, len);
    }

private:
    size_t limit_;
};

} // namespace

TEST_F(SftpTransfer, BothWaysByteExact)
{
    for (size_t size : kSizes) {
        SCOPED_TRACE(size);
        // The size is also the seed, and the upload further down uses the size plus one, so the
        // two directions of a round do not share their test data.
        const std::string bytes = RandomBytes(size, unsigned(size));
        ASSERT_TRUE(server->writeHomeFile("runter ä.bin", bytes));
        const std::string local = dir / "runter ä.bin";
        int64_t lastWork = -1;
        int begins = 0, ends = 0;
        session->OnWorkBegin = [&](TIdComponent*, TWorkMode mode, int64_t max) {
            ++begins;
            EXPECT_EQ(max, int64_t(size));
            EXPECT_EQ(mode, TWorkMode::wmRead);
        };
        session->OnWork = [&](TIdComponent*, TWorkMode, int64_t count) { lastWork = count; };
        session->OnWorkEnd = [&](TIdComponent*, TWorkMode) { ++ends; };
        session->Get("runter ä.bin", local, true, false);
        EXPECT_EQ(begins, 1);
        EXPECT_EQ(ends, 1);
        // An empty file need not report any progress, so the last count is only compared when
        // there are bytes to move.
        if (size > 0) {
            EXPECT_EQ(lastWork, int64_t(size));
        }
        EXPECT_TRUE(ReadFile(local) == bytes);

        // These handlers expect a read and hold references to this round's locals. They must be
        // gone before the upload, which works in the other direction, and before the next round.
        session->OnWorkBegin = nullptr;
        session->OnWork = nullptr;
        session->OnWorkEnd = nullptr;
        const std::string up = RandomBytes(size, unsigned(size) + 1);
        WriteFile(dir / "hoch.bin", up);
        // The last argument is the remote offset to carry on from; -1 asks for a plain upload from
        // the start.
        session->Put(dir / "hoch.bin", "hoch mit Leerzeichen.bin", false, -1);
        EXPECT_TRUE(ReadFile(home("hoch mit Leerzeichen.bin")) == up);
        EXPECT_EQ(session->Size("hoch mit Leerzeichen.bin"), int64_t(size));
    }
    // Overwrite rules of a download, as over FTP.
    EXPECT_THROW(session->Get("runter ä.bin", dir / "runter ä.bin", false, false), EIdFTPFileAlreadyExists);
    std::filesystem::create_directory(dir / "ordner");
    // Overwriting is allowed in this call, yet an existing folder is still refused as the target
    // of a file.
    EXPECT_THROW(session->Get("runter ä.bin", dir / "ordner", true, false), EIdFTPBadDestination);
}

TEST_F(SftpTransfer, ResumeAndAppendContinueWhereThePartEnds)
{
    const std::string bytes = RandomBytes(3 * 1024 * 1024 + 5, 7);
    ASSERT_TRUE(server->writeHomeFile("ganz.bin", bytes));
    const std::string local = dir / "ganz.bin";
    // From an empty part to one that is already complete and leaves nothing to fetch. 1000003 lies
    // off any block boundary: 15 blocks of 65536 are 983040, so that part ends 16963 bytes into
    // the sixteenth.
    for (size_t part : {size_t(0), size_t(1), size_t(65536), size_t(1000003), bytes.size()}) {
        SCOPED_TRACE(part);
        WriteFile(local, bytes.substr(0, part));
        session->Get("ganz.bin", local, false, true);
        EXPECT_TRUE(ReadFile(local) == bytes);

        WriteFile(dir / "hoch.bin", bytes);
        ASSERT_TRUE(server->writeHomeFile("hoch.bin", bytes.substr(0, part)));
        // The size the server reports for the part is the offset the upload goes on from, so only
        // the missing tail has to be sent.
        session->Put(dir / "hoch.bin", "hoch.bin", false, session->Size("hoch.bin"));
        EXPECT_TRUE(ReadFile(home("hoch.bin")) == bytes);
    }
    WriteFile(dir / "dazu.txt", " und mehr");
    ASSERT_TRUE(server->writeHomeFile("anfang.txt", "Anfang"));
    session->Put(dir / "dazu.txt", "anfang.txt", true, -1);
    EXPECT_EQ(ReadFile(home("anfang.txt")), "Anfang und mehr");
}

TEST_F(SftpTransfer, AbortKeepsThePartForAResume)
{
    const std::string bytes = RandomBytes(32 * 1024 * 1024, 3);
    ASSERT_TRUE(server->writeHomeFile("gross.bin", bytes));
    const std::string local = dir / "gross.bin";
    // Abort is called from inside the transfer, by its own progress event. The file is 32 times
    // the 1 MiB threshold, which leaves plenty unfinished when the abort takes effect.
    session->OnWork = [&](TIdComponent*, TWorkMode, int64_t count) {
        if (count >= 1024 * 1024)
            session->Abort();
    };
    EXPECT_THROW(session->Get("gross.bin", local, true, false), EIdSFTPAborted);
    EXPECT_FALSE(session->TransferRunning());
    const std::string part = ReadFile(local);
    EXPECT_GE(part.size(), 1024u * 1024u);
    EXPECT_LT(part.size(), bytes.size());
    // A resume trusts the length of the part alone, so the part must be an unbroken start of the
    // file. A gap left by an answer still outstanding would stay in the finished file.
    EXPECT_TRUE(bytes.compare(0, part.size(), part) == 0);
    ASSERT_TRUE(session->Connected());

    // The session goes on: the rest by resume, then the same for an upload.
    session->OnWork = nullptr;
    session->Get("gross.bin", local, false, true);
    EXPECT_TRUE(ReadFile(local) == bytes);

    session->OnWork = [&](TIdComponent*, TWorkMode, int64_t count) {
        if (count >= 1024 * 1024)
            session->Abort();
    };
    EXPECT_THROW(session->Put(local, "hoch.bin", false, -1), EIdSFTPAborted);
    // Asked over the session that was just aborted, so this also shows that it still answers. The
    // result is where the second upload starts.
    const int64_t remote = session->Size("hoch.bin");
    EXPECT_GE(remote, 1024 * 1024);
    EXPECT_LT(remote, int64_t(bytes.size()));
    session->OnWork = nullptr;
    session->Put(local, "hoch.bin", false, remote);
    EXPECT_TRUE(ReadFile(home("hoch.bin")) == bytes);

    // A handler that raises ends the transfer with its own exception.
    session->OnWork = [&](TIdComponent*, TWorkMode, int64_t) { throw std::runtime_error("vom Handler"); };
    EXPECT_THROW(session->Get("gross.bin", local, true, false), std::runtime_error);
    session->OnWork = nullptr;
    EXPECT_TRUE(session->Connected());

    // So does a local file that cannot take more; what it took is the file's start.
    FullStream full(3 * 1024 * 1024 + 5);
    try {
        session->Get("gross.bin", full, false);
        FAIL() << "a full local file took the whole download";
    } catch (const EIdException& e) {
        EXPECT_EQ(e.Message, "Kein Platz mehr auf dem Gerät");
    }
    // Compared over what the stream really holds, which may be less than its limit because it
    // refuses a piece that does not fit whole.
    EXPECT_TRUE(bytes.compare(0, full.DataString().size(), full.DataString()) == 0);
    EXPECT_TRUE(session->Connected());
    session->List();
    // The home folder holds just gross.bin and hoch.bin at this point.
    EXPECT_EQ(session->Listing().Count(), 2);
}

TEST_F(SftpTransfer, ADroppedConnectionKeepsThePartialFile)
{
    const std::string bytes = RandomBytes(64 * 1024 * 1024, 5);
    ASSERT_TRUE(server->writeHomeFile("gross.bin", bytes));
    const std::string local = dir / "gross.bin";
    bool dropped = false;
    int disconnects = 0;
    session->OnDisconnected = [&](TIdComponent*) { ++disconnects; };
    session->OnWork = [&](TIdComponent*, TWorkMode, int64_t count) {
        // The flag is set only when a connection was really cut. Until then each later report
        // tries again, and afterwards the handler leaves the server alone.
        if (!dropped && count >= 4 * 1024 * 1024)
            dropped = server->dropConnections() > 0;
    };
    try {
        session->Get("gross.bin", local, true, false);
        FAIL() << "the download went through a dropped connection";
    } catch (const EIdSSHError& e) {
        EXPECT_NE(e.Message.find("Verbindung"), std::string::npos) << e.Message;
    }
    ASSERT_TRUE(dropped);
    EXPECT_FALSE(session->Connected());
    // The loss must be announced exactly once, however many steps of the transfer run into it.
    EXPECT_EQ(disconnects, 1);
    const std::string part = ReadFile(local);
    EXPECT_GE(part.size(), 4u * 1024u * 1024u);
    EXPECT_LT(part.size(), bytes.size());
    EXPECT_TRUE(bytes.compare(0, part.size(), part) == 0);

    session->OnWork = nullptr;
    // The same session object connects again after the loss, and the download then goes on from
    // the part on disk.
    session->Connect();
    session->Get("gross.bin", local, false, true);
    EXPECT_TRUE(ReadFile(local) == bytes);
}

TEST_F(SftpTransfer, ASilentServerTimesOutAndStopEndsAWaitAtOnce)
{
    ASSERT_TRUE(server->writeHomeFile("a.txt", "a"));
    session->ReadTimeout = 1500;
    // A stopped process keeps its TCP connection open but answers nothing, so only the read
    // timeout can end the wait here. The 10 seconds allowed below leave a slow machine room over
    // the 1.5 second timeout.
    ASSERT_GT(server->signalConnections(SIGSTOP), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(session->List(), EIdReadTimeout);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_FALSE(session->Connected());
    server->signalConnections(SIGKILL);

    // Far longer than the 300 ms before Stop, so the exception expected below can only come from
    // the stop request and not from the timeout.
    session->ReadTimeout = 60000;
    session->Connect();
    ASSERT_GT(server->signalConnections(SIGSTOP), 0);
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        session->Stop();
    });
    EXPECT_THROW(session->Get("a.txt", dir / "a.txt", true, false), EIdStopped);
    stopper.join();
    EXPECT_TRUE(session->StopRequested());
    EXPECT_FALSE(session->Connected());
    server->signalConnections(SIGKILL);
    // The stop request outlives the call it ended, as StopRequested shows above. It is cleared
    // before the session is used again.
    session->ClearStop();
    session->Connect();
    session->Get("a.txt", dir / "a.txt", true, false);
    EXPECT_EQ(ReadFile(dir / "a.txt"), "a");
}

TEST_F(SftpTransfer, EventsAndTheAntiFreezeRunOnTheCallingThread)
{
    ASSERT_TRUE(server->writeHomeFile("mittel.bin", RandomBytes(8 * 1024 * 1024, 9)));
    const auto caller = std::this_thread::get_id();
    TIdAntiFreeze antiFreeze;
    antiFreeze.OnlyWhenIdle = false;
    int turns = 0;
    antiFreeze.OnProcess = [&] {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        ++turns;
    };
    session->AntiFreeze = &antiFreeze;
    int works = 0;
    session->OnWork = [&](TIdComponent* sender, TWorkMode, int64_t) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        EXPECT_EQ(sender, session.get());
        ++works;
    };
    // A silent server for a moment: the anti-freeze keeps getting its turn.
    ASSERT_GT(server->signalConnections(SIGSTOP), 0);
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        server->signalConnections(SIGCONT);
    });
    session->Get("mittel.bin", dir / "mittel.bin", true, false);
    waker.join();
    // Without this the thread checks inside the handler could pass simply because it never ran.
    EXPECT_GT(works, 0);
    EXPECT_GE(turns, 3);
}

TEST_F(SftpTransfer, SessionsOnSeveralThreadsShareNothing)
{
    constexpr int kThreads = 4;
    std::vector<std::string> files;
    for (int t = 0; t < kThreads; ++t) {
        // Length and seed both depend on the thread, so data that strayed from one session into
        // another would show. Thread 2, for example, gets 4194306 bytes from seed 102.
        files.push_back(RandomBytes(4 * 1024 * 1024 + size_t(t), unsigned(100 + t)));
        ASSERT_TRUE(server->writeHomeFile("t" + std::to_string(t) + ".bin", files.back()));
    }
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it. Everything else is shared
        // by reference and stays alive until the joins below.
        threads.emplace_back([&, t] {
            try {
                auto s = MakeSession(*server, dir, false);
                s->KnownHostsFile = dir / "known_hosts";
                const std::string name = "t" + std::to_string(t) + ".bin";
                const std::string local = dir / ("l" + std::to_string(t));
                for (int round = 0; round < 3; ++round) {
                    s->Connect();
                    s->List();
                    // At least, not exactly: the four source files exist before any thread starts,
                    // but uploads of the other threads may already be listed too.
                    const bool listed = s->Listing().Count() >= kThreads;
                    s->Get(name, local, true, false);
                    s->Put(local, "u" + name, false, -1);
                    s->Quit();
                    if (!listed || ReadFile(local) != files[size_t(t)] ||
                        ReadFile(home("u" + name)) != files[size_t(t)])
                        return;
                }
                ++good;
            } catch (const std::exception& e) {
                // An exception leaving a thread's function would end the whole test program, so it
                // is turned into a failure of this test here.
                ADD_FAILURE() << "thread " << t << ": " << e.what();
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(good.load(), kThreads);
}
