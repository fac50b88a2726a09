// The transfer queue with four workers under ThreadSanitizer: a small batch down and up
// while another thread reads totals and changes, pauses, resumes and cancels. A race
// between the workers, the queue's own thread and the caller fails the run.
#include "IdFTPSession.h"
#include "IdTransferQueue.h"
#include "RealFtpServerGTest.h"
#include "TestBytes.h"
#include "TestScopes.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string bytes(int seed, size_t size) { return qf_test::PatternBytes(size_t(seed), size); }

using qf_test::ReadWholeFile;

TEST(QueueThreads, FourWorkersAndACallerShareNothingUnguarded)
{
    QF_START_REAL_FTP_SERVER(server, RealFtpServer::PureFtpd);
    // Folder and size both follow from i: file 7 is tree/d1/f7 with 20000 + 997 * 7 = 26979 bytes.
    // The checks at the end rebuild the same names and bytes from i.
    for (int i = 0; i < 48; ++i)
        ASSERT_TRUE(server->writeHomeFile("tree/d" + std::to_string(i % 3) + "/f" + std::to_string(i),
                                          bytes(i, size_t(20000 + 997 * i))));
    // No file lies in this folder, so it reaches the far side only if the queue carries folders
    // themselves; the check of /up/empty relies on it.
    ASSERT_TRUE(server->makeHomeDir("tree/empty"));
    ASSERT_TRUE(server->adoptHomeFiles());
    qf_test::TempDir local;
    // Each call hands out a new session that is already connected. The server is captured by
    // reference, so it has to outlive every queue made with this factory.
    TIdSessionFactory factory = [&server]() -> std::unique_ptr<TIdRemoteSession> {
        auto session = std::make_unique<TIdFTPSession>();
        TIdFTP& ftp = session->Ftp();
        ftp.Host = server->host();
        ftp.Port = server->port();
        ftp.Username = server->user();
        ftp.Password = server->password();
        ftp.ReadTimeout = 60000;
        ftp.SetPassive(true);
        ftp.Connect();
        return session;
    };
    TIdQueueOptions options;
    options.Connections = 4;
    options.NotifyIntervalMs = 10;
    options.SaveIntervalMs = 20;
    options.StateFile = local.path() + "/queue";
    // Atomic, so the count holds whichever thread calls OnChanged.
    std::atomic<int> wakeUps{0};
    // The download must come first: it fills the local folder that the second pass uploads. Each
    // pass has a queue of its own, gone before the next one starts.
    for (const bool down : {true, false}) {
        TIdTransferQueue queue(factory, options);
        queue.OnChanged = [&wakeUps] { ++wakeUps; };
        if (down)
            queue.AddDownload("/tree", local.path() + "/down", true);
        else
            queue.AddUpload(local.path() + "/down", "/up", true);
        queue.Start();
        bool paused = false;
        size_t changes = 0;
        // The short wait also paces the polling: until the batch ends, totals and changes are read
        // about every 2 ms while transfers run.
        while (!queue.WaitFinished(2ms)) {
            const TIdQueueTotals t = queue.Totals();
            changes += queue.TakeChanges().size();
            // Pausing waits until more than ten are done, so it falls in the middle of the batch,
            // and happens once per pass.
            if (!paused && t.Done > 10) {
                queue.Pause();
                queue.Resume();
                paused = true;
            }
        }
        EXPECT_EQ(queue.Totals().Failed, 0u);
        EXPECT_GT(changes, 0u);
    }
    EXPECT_GT(wakeUps.load(), 0);
    // Both copies are compared with freshly made bytes, not with each other. The one under /up
    // went through both passes, so damage in either direction shows there.
    for (int i = 0; i < 48; ++i) {
        const std::string rel = "d" + std::to_string(i % 3) + "/f" + std::to_string(i);
        EXPECT_EQ(ReadWholeFile(local.path() + "/down/" + rel), bytes(i, size_t(20000 + 997 * i))) << rel;
        EXPECT_EQ(ReadWholeFile(server->homeDir() + "/up/" + rel), bytes(i, size_t(20000 + 997 * i))) << rel;
    }
    EXPECT_TRUE(fs::is_directory(server->homeDir() + "/up/empty"));

    // Cancelled while it runs: the workers stop and the queue goes without a race.
    TIdTransferQueue queue(factory, options);
    queue.AddDownload("/tree", local.path() + "/again", true);
    queue.Start();
    // Cancelling waits for five finished transfers so that it hits a running batch; WaitFinished
    // ends the loop too, should the batch be over sooner.
    while (queue.Totals().Done < 5 && !queue.WaitFinished(1ms)) {}
    queue.CancelAll();
    EXPECT_TRUE(queue.WaitFinished(30s));
}

} // namespace
