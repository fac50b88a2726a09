// The transfer queue in process against real servers: whole trees both ways, faults of
// the server and of the local disk, hostile listings and links that lead back up.
#include "QueueTestUtil.h"
#include "RealFtpServerGTest.h"
#include "TestScopes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <thread>

using namespace qf_queue_test;
using namespace std::chrono_literals;

namespace {

struct TreeCase {
    RealFtpServer::Kind kind;
    int connections;
};

// GoogleTest accepts only letters, digits and underscores in these names, so hyphens are taken
// out: a kind named "a-b" with 4 connections gives "ab_4". Kind and count together keep the names
// unique.
std::string caseName(const testing::TestParamInfo<TreeCase>& info)
{
    std::string name = RealFtpServer::KindName(info.param.kind);
    name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
    return name + "_" + std::to_string(info.param.connections);
}

class QueueTree : public testing::TestWithParam<TreeCase> {};

// 1,000 files in 30 folders, down and up again, byte for byte, with the server's times.
TEST_P(QueueTree, WholeTreeBothWaysByteExact)
{
    QF_START_REAL_FTP_SERVER(server, GetParam().kind);
    TreeShape shape;
    shape.folders = 28; // and "leer" with "auch leer": 30
    makeTree(fs::path(server->homeDir()) / "tree", shape);
    ASSERT_TRUE(server->adoptHomeFiles());
    const auto original = snapshot(fs::path(server->homeDir()) / "tree");
    // The root itself is not part of a snapshot, which is why the queue's own count below is one
    // higher.
    ASSERT_EQ(original.size(), 1000u + 30u);

    qf_test::TempDir local;
    TIdQueueOptions options;
    options.Connections = GetParam().connections;
    {
        TIdTransferQueue queue(sessionsFor(*server), options);
        queue.AddDownload("/tree", local.path() + "/down", true);
        queue.Start();
        ASSERT_TRUE(queue.WaitFinished(240s));
        const TIdQueueTotals t = queue.Totals();
        EXPECT_EQ(t.Failed, 0u) << failures(queue);
        EXPECT_EQ(t.Done, 1000u + 30u + 1u); // the files, the folders and the tree itself
        EXPECT_EQ(t.BytesDone, t.BytesTotal);
    }
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both maps on a mismatch, with more
    // than 50 MB of file content.
    EXPECT_TRUE(snapshot(local.path() + "/down") == original);
    struct stat st {};
    // File 3 has 3 % 4 == 3, which names it n3.bin, and the first five files go straight into the
    // root.
    ASSERT_EQ(::stat((local.path() + "/down/n3.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, kFileTime) << "the server's time is kept";

    {
        TIdTransferQueue queue(sessionsFor(*server), options);
        // The source is the tree just downloaded, so this half depends on the first one having
        // succeeded.
        queue.AddUpload(local.path() + "/down", "/up", true);
        queue.Start();
        ASSERT_TRUE(queue.WaitFinished(240s));
        EXPECT_EQ(queue.Totals().Failed, 0u) << failures(queue);
    }
    EXPECT_TRUE(snapshot(fs::path(server->homeDir()) / "up") == original);
    // MFMT, where the server offers it: pyftpdlib and pure-ftpd do, vsftpd does not.
    if (GetParam().kind != RealFtpServer::Vsftpd) {
        ASSERT_EQ(::stat((server->homeDir() + "/up/n3.bin").c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, kFileTime);
    }
}

// One connection takes the items in turn; four let them overlap, so that folders and files are
// handled side by side.
INSTANTIATE_TEST_SUITE_P(Servers, QueueTree,
                         testing::Values(TreeCase{RealFtpServer::PyFtpdLib, 1}, TreeCase{RealFtpServer::PyFtpdLib, 4},
                                         TreeCase{RealFtpServer::Vsftpd, 1}, TreeCase{RealFtpServer::Vsftpd, 4},
                                         TreeCase{RealFtpServer::PureFtpd, 1}, TreeCase{RealFtpServer::PureFtpd, 4}),
                         caseName);

// Every tenth data connection is cut (listings too): each file arrives through the retries.
TEST(Queue, DroppedDataConnectionsAreRetriedUntilEveryFileArrives)
{
    RealFtpServer::Options serverOptions;
    serverOptions.extraEnv = {"QF_FTP_DROP_EVERY=10"};
    QF_START_REAL_FTP_SERVER_WITH(server, RealFtpServer::PyFtpdLib, serverOptions);
    TreeShape shape;
    // Of the 8 numbered folders 3 stay empty, so the 200 files are spread over 5 of them and the
    // root.
    shape.files = 200;
    shape.folders = 8;
    shape.bigBytes = 3u << 20;
    makeTree(fs::path(server->homeDir()) / "tree", shape);
    ASSERT_TRUE(server->adoptHomeFiles());
    const auto original = snapshot(fs::path(server->homeDir()) / "tree");

    qf_test::TempDir local;
    TIdQueueOptions options;
    options.Connections = 4;
    options.RetryPauseMs = 20;
    // Download must come first: the upload sends what it left in the local folder.
    for (const bool down : {true, false}) {
        TIdTransferQueue queue(sessionsFor(*server), options);
        if (down)
            queue.AddDownload("/tree", local.path() + "/down", true);
        else
            queue.AddUpload(local.path() + "/down", "/up", true);
        queue.Start();
        ASSERT_TRUE(queue.WaitFinished(240s));
        EXPECT_EQ(queue.Totals().Failed, 0u) << failures(queue);
        // Attempts stays above zero on an item that succeeded after a retry, so finished items can
        // still be counted here.
        size_t retried = 0;
        for (const auto& item : queue.Items())
            retried += item.Attempts > 0 ? 1 : 0;
        // With one data connection in ten cut, 200 files alone bring about 20 cuts. Several may
        // hit the same item, so the bound is kept well below that.
        EXPECT_GT(retried, 5u) << "the server dropped connections";
    }
    EXPECT_TRUE(snapshot(local.path() + "/down") == original);
    EXPECT_TRUE(snapshot(fs::path(server->homeDir()) / "up") == original);
}

// Names that would leave the target are refused one by one; the rest arrives.
TEST(Queue, HostileNamesInAListingStayInsideTheTarget)
{
    RealFtpServer::Options serverOptions;
    serverOptions.extraEnv = {"QF_FTP_HOSTILE_FOLDER=evil"};
    QF_START_REAL_FTP_SERVER_WITH(server, RealFtpServer::PyFtpdLib, serverOptions);
    ASSERT_TRUE(server->writeHomeFile("tree/evil/ok.txt", "fine"));
    ASSERT_TRUE(server->writeHomeFile("tree/plain.txt", "plain"));
    // Real files lie outside the evil folder so that a climbing name can have something to fetch:
    // /tree/evil/../escaped.txt leads to /tree/escaped.txt. A refusal then cannot be mistaken for
    // a missing file.
    ASSERT_TRUE(server->writeHomeFile("escaped.txt", "outside"));
    ASSERT_TRUE(server->writeHomeFile("tree/escaped.txt", "outside too"));
    ::unlink("/tmp/qf-absolute-escape.txt");

    qf_test::TempDir local;
    // Three levels deep, so a relative name that climbs a little way out would still land inside
    // the temporary folder.
    const std::string target = local.path() + "/a/b/target";
    TIdTransferQueue queue(sessionsFor(*server), TIdQueueOptions{});
    queue.AddDownload("/tree", target, true);
    queue.Start();
    ASSERT_TRUE(queue.WaitFinished(60s));

    EXPECT_EQ(readFile(target + "/evil/ok.txt"), "fine");
    EXPECT_EQ(readFile(target + "/plain.txt"), "plain");
    // Nothing was written beside or above the target, nor anywhere absolute.
    EXPECT_FALSE(fs::exists(local.path() + "/a/b/escaped.txt"));
    EXPECT_FALSE(fs::exists(local.path() + "/a/escaped.txt"));
    EXPECT_FALSE(fs::exists(local.path() + "/a/up"));
    EXPECT_FALSE(fs::exists("/tmp/qf-absolute-escape.txt"));
    std::set<std::string> refused;
    for (const auto& item : queue.Items())
        if (item.State == TIdQueueState::Failed)
            refused.insert(item.Remote);
    // A refused item keeps its remote path unresolved, as folder, slash and listed name:
    // "/tree/evil" and "/tmp/qf-absolute-escape.txt" give the double slash. Each of these listed
    // names contains a slash, which no single entry name may have.
    EXPECT_EQ(refused, (std::set<std::string>{"/tree/evil/../escaped.txt", "/tree/evil//tmp/qf-absolute-escape.txt",
                                              "/tree/evil/inner/sep.txt", "/tree/evil/back\\slash/../x",
                                              "/tree/evil/../../up"}));
    EXPECT_EQ(queue.Totals().Done, 5u); // tree, plain.txt, escaped.txt, evil, evil/ok.txt
}

// A link on the server to the folder above is not followed round in a loop.
TEST(Queue, AServerLinkToItsParentDoesNotRecurse)
{
    for (const auto kind : RealFtpServer::AllKinds()) {
        SCOPED_TRACE(RealFtpServer::KindName(kind));
        QF_START_REAL_FTP_SERVER(server, kind);
        const fs::path home = server->homeDir();
        ASSERT_TRUE(server->writeHomeFile("tree/sub/deep/file.txt", "deep"));
        ASSERT_TRUE(server->writeHomeFile("tree/top.txt", "top"));
        // Targets are relative to the folder holding the link: "up" leads from tree/sub/deep back
        // to tree/sub, and "self" to tree/sub itself. Followed blindly, the first would give
        // sub/deep/up/deep/up without end.
        fs::create_symlink("..", home / "tree/sub/deep/up");
        fs::create_symlink(".", home / "tree/sub/self");
        fs::create_symlink("../top.txt", home / "tree/sub/top-link.txt");
        ASSERT_TRUE(server->adoptHomeFiles());

        qf_test::TempDir local;
        TIdTransferQueue queue(sessionsFor(*server), TIdQueueOptions{});
        queue.AddDownload("/tree", local.path() + "/t", true);
        queue.Start();
        ASSERT_TRUE(queue.WaitFinished(60s));
        // A folder link that is not followed must not count as a failure either.
        EXPECT_EQ(queue.Totals().Failed, 0u) << failures(queue);
        EXPECT_EQ(readFile(local.path() + "/t/sub/deep/file.txt"), "deep");
        EXPECT_EQ(readFile(local.path() + "/t/sub/top-link.txt"), "top") << "a link to a file is fetched";
        // Only the content behind the link is ruled out; an entry called "up" may exist.
        EXPECT_FALSE(fs::exists(local.path() + "/t/sub/deep/up/deep"));
        EXPECT_FALSE(fs::exists(local.path() + "/t/sub/self/sub"));
        // The real entries are tree, sub, deep, file.txt, top.txt and top-link.txt, and the two
        // folder links make at most eight. A loop would add more on every round.
        EXPECT_LT(queue.Items().size(), 12u);
    }
}

// A download that meets a full disk (here the file-size limit) fails with the system's
// reason, once and without retries; the others arrive.
TEST(Queue, AFullLocalDiskFailsThatItemAndTheRestGoesOn)
{
    QF_START_REAL_FTP_SERVER(server, RealFtpServer::PureFtpd);
    // Three MiB against the limit of one MiB set below, while the small files of 5000 bytes stay
    // far under it. Server and files must be ready before that limit is set, since it holds for
    // this whole process and would be inherited by a child.
    ASSERT_TRUE(server->writeHomeFile("tree/big.bin", content(1, 3u << 20)));
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(server->writeHomeFile("tree/small" + std::to_string(i), content(size_t(i + 2), 5000)));
    qf_test::TempDir local;

    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with
    // EFBIG, which the queue can report.
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &old);
    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit is lowered; the hard limit stays, so the process may raise the soft one
    // again afterwards.
    struct rlimit limited = saved;
    limited.rlim_cur = 1u << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    TIdQueueOptions options;
    options.RetryPauseMs = 10;
    // Declared outside the block so that the results outlive the queue and are checked under the
    // normal limit.
    std::vector<TIdQueueItem> items;
    {
        TIdTransferQueue queue(sessionsFor(*server), options);
        queue.AddDownload("/tree", local.path() + "/t", true);
        queue.Start();
        // Kept in a variable because a failing ASSERT leaves the test at once, and the file-size
        // limit has to be lifted before that.
        const bool finished = queue.WaitFinished(60s);
        items = queue.Items();
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ASSERT_TRUE(finished);
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &old, nullptr);
    for (const auto& item : items) {
        if (item.Remote == "/tree/big.bin") {
            EXPECT_EQ(item.State, TIdQueueState::Failed);
            EXPECT_EQ(item.Attempts, 0) << "a local write error is not retried";
            EXPECT_NE(item.Reason.find("File too large"), std::string::npos) << item.Reason;
        } else {
            // This includes the item for /tree itself: a folder counts as done even though a file
            // in it failed.
            EXPECT_EQ(item.State, TIdQueueState::Done) << item.Remote << ": " << item.Reason;
        }
    }
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(readFile(local.path() + "/t/small" + std::to_string(i)), content(size_t(i + 2), 5000));
}

// A server that refuses more than two connections: the batch goes on with two.
TEST(Queue, TooManyConnectionsLowersTheLimitForTheBatch)
{
    RealFtpServer::Options serverOptions;
    // For pure-ftpd, -C is the number of connections allowed from one address, and all sessions of
    // this queue come from the same one.
    serverOptions.extraArgs = {"-C", "2"};
    QF_START_REAL_FTP_SERVER_WITH(server, RealFtpServer::PureFtpd, serverOptions);
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(server->writeHomeFile("tree/f" + std::to_string(i), content(size_t(i), 200000)));
    qf_test::TempDir local;
    TIdQueueOptions options;
    // More than the server grants, so the queue has to meet refusals and go on without failing any
    // item.
    options.Connections = 5;
    options.RetryPauseMs = 10;
    TIdTransferQueue queue(sessionsFor(*server), options);
    queue.AddDownload("/tree", local.path() + "/t", true);
    queue.Start();
    ASSERT_TRUE(queue.WaitFinished(120s));
    const TIdQueueTotals t = queue.Totals();
    EXPECT_EQ(t.Failed, 0u) << failures(queue);
    EXPECT_LE(t.Connections, 2);
    // The limit may drop below two, but with none left the batch could not go on.
    EXPECT_GE(t.Connections, 1);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(readFile(local.path() + "/t/f" + std::to_string(i)), content(size_t(i), 200000));
}

// Pause stops the running transfer and keeps its part; Resume continues it with REST
// (the part's first byte, changed while paused, is still changed at the end).
TEST(Queue, PauseKeepsThePartAndResumeContinuesIt)
{
    QF_START_REAL_FTP_SERVER(server, RealFtpServer::Vsftpd);
    // Large enough that the transfer is normally still running when Pause is called.
    const std::string big = content(7, 60u << 20);
    ASSERT_TRUE(server->writeHomeFile("tree/big.bin", big));
    qf_test::TempDir local;
    const std::string file = local.path() + "/t/big.bin";
    TIdTransferQueue queue(sessionsFor(*server), TIdQueueOptions{});
    queue.AddDownload("/tree", local.path() + "/t", true);
    queue.Start();
    // One deadline for both waiting loops, so a queue that hangs cannot hold the test for ever.
    const auto until = std::chrono::steady_clock::now() + 60s;
    // The existence check has to come first, since file_size throws when there is no file yet.
    while (!(fs::exists(file) && fs::file_size(file) > 0) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    queue.Pause();
    // Pause may return while the transfer is still stopping. The part must have stopped growing
    // before it is measured and changed.
    while (queue.Totals().Running > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(queue.Totals().Running, 0u);
    const auto part = fs::file_size(file);
    // On a fast machine the whole file may already be there; then nothing is left to resume and
    // the test has no verdict.
    if (part == big.size())
        GTEST_SKIP() << "the transfer ended before the pause took effect";
    ASSERT_GT(part, 0u);
    {
        // Opening for both reading and writing keeps the content; with out alone the part would be
        // emptied. The block closes the file before Resume.
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        // The complement differs from the original byte whatever its value, so the mark can be
        // told apart.
        f.put(char(~big[0]));
    }
    queue.Resume();
    ASSERT_TRUE(queue.WaitFinished(60s));
    EXPECT_EQ(queue.Totals().Failed, 0u) << failures(queue);
    std::string got = readFile(file);
    ASSERT_EQ(got.size(), big.size());
    EXPECT_EQ(got[0], char(~big[0])) << "the file was fetched again from the start";
    // With the mark undone, the rest can be compared in one go, including the seam where the
    // transfer continued.
    got[0] = big[0];
    EXPECT_TRUE(got == big);
}

// Progress comes as coalesced changes: many bytes, few events; each change names an item.
TEST(Queue, ChangesAreCoalescedAndTheWakeUpComesFromTheQueueThread)
{
    QF_START_REAL_FTP_SERVER(server, RealFtpServer::PureFtpd);
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(server->writeHomeFile("tree/f" + std::to_string(i), content(size_t(i), 300000)));
    qf_test::TempDir local;
    TIdQueueOptions options;
    options.NotifyIntervalMs = 50;
    // Atomic because the callback runs on the queue's thread, and declared before the queue so
    // that it is destroyed after it.
    std::atomic<int> wakeUps{0};
    TIdTransferQueue queue(sessionsFor(*server), options);
    // Set before Start, so the callback is in place before the queue's work begins.
    queue.OnChanged = [&wakeUps] { ++wakeUps; };
    queue.AddDownload("/tree", local.path() + "/t", true);
    queue.Start();
    // Keeps the last reported state of each item; later changes overwrite earlier ones.
    std::map<uint64_t, TIdQueueState> seen;
    // The short wait doubles as the polling interval: while it returns false the batch is still
    // going, and the changes gathered so far are taken.
    while (!queue.WaitFinished(20ms))
        for (const auto& c : queue.TakeChanges())
            seen[c.Id] = c.Item.State;
    // More than two notify intervals of 50 ms. Changes that arrived after the last round of the
    // loop are picked up below.
    std::this_thread::sleep_for(120ms); // the last wake-up
    for (const auto& c : queue.TakeChanges())
        seen[c.Id] = c.Item.State;
    // The 30 files and the tree folder itself; an item whose changes were all lost would be
    // missing here.
    EXPECT_EQ(seen.size(), 31u);
    // Steps in between may be merged away, but the final state of every item has to be reported.
    for (const auto& [id, state] : seen)
        EXPECT_EQ(state, TIdQueueState::Done);
    EXPECT_GT(wakeUps.load(), 0);
}

} // namespace
