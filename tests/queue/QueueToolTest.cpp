// quenfall-ftp get -r and put -r as a user runs them: a batch killed halfway finishes
// after a restart, and failures are listed with a non-zero exit.
#include "QueueTestUtil.h"
#include "RealFtpServerGTest.h"
#include "TestScopes.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace qf_queue_test;
using namespace std::chrono_literals;

namespace {

// Starts the tool against server with its output in logPath; returns its process id.
pid_t startTool(const RealFtpServer& server, const std::vector<std::string>& args, const std::string& logPath)
{
    std::vector<std::string> all = {"--port", std::to_string(server.port())};
    all.insert(all.end(), args.begin(), args.end());
    return qf_test::StartToolProcess(QF_TOOL_PATH, all, server.password(), logPath);
}

int waitTool(pid_t pid, std::chrono::seconds limit) { return qf_test::WaitToolProcess(pid, limit); }

// Killed with SIGKILL once the batch has been stored and is under way, started again:
// the batch finishes, every file whole, and no file that was complete is written again.
TEST(QueueTool, ABatchKilledHalfwayFinishesAfterARestart)
{
    // Each session at 1 MB/s, so the batch takes seconds and the kill lands inside it.
    RealFtpServer::Options serverOptions;
    serverOptions.extraConfig = {"local_max_rate=1000000"};
    QF_START_REAL_FTP_SERVER_WITH(server, RealFtpServer::Vsftpd, serverOptions);
    TreeShape shape;
    shape.files = 1000;
    shape.folders = 28;
    shape.bigBytes = 8u << 20;
    makeTree(fs::path(server->homeDir()) / "tree", shape);
    ASSERT_TRUE(server->adoptHomeFiles());
    const auto original = snapshot(fs::path(server->homeDir()) / "tree");

    qf_test::TempDir local;
    const std::string queueFile = local.path() + "/queue";
    const std::string target = local.path() + "/t";
    const std::string log = local.path() + "/log";
    const std::vector<std::string> args = {"--parallel", "3",  "--queue", queueFile, server->user() + "@127.0.0.1",
                                           "get",        "-r", "/tree",   target};
    const pid_t first = startTool(*server, args, log);
    // Killed once the stored queue holds some finished files.
    const auto until = std::chrono::steady_clock::now() + 60s;
    bool stored = false;
    while (!stored && std::chrono::steady_clock::now() < until) {
        const std::string text = readFile(queueFile);
        size_t done = 0;
        for (size_t at = 0; (at = text.find("\nGf\tD\t", at)) != std::string::npos; ++at)
            ++done;
        stored = done >= 20;
        if (!stored)
            std::this_thread::sleep_for(2ms);
    }
    ASSERT_TRUE(stored) << readFile(log);
    ::kill(first, SIGKILL);
    ASSERT_EQ(waitTool(first, 10s), 128 + SIGKILL) << readFile(log);

    struct stat st {};
    ASSERT_EQ(::stat(queueFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(readFile(queueFile).find(server->password()), std::string::npos) << "no password in the queue";

    // The files finished before the kill (whole and with the server's time) and when
    // they last changed.
    std::map<std::string, std::pair<int64_t, int64_t>> finished;
    size_t partial = 0;
    for (const auto& [rel, bytes] : original) {
        const std::string path = target + "/" + rel;
        if (bytes == "/" || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (size_t(st.st_size) == bytes.size() && st.st_mtim.tv_sec == kFileTime)
            finished[rel] = {st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
        else
            ++partial;
    }
    ASSERT_LT(finished.size(), 1000u) << "the batch was over before the kill";

    const int rc = waitTool(startTool(*server, args, log), 200s);
    ASSERT_EQ(rc, 0) << readFile(log);
    EXPECT_TRUE(snapshot(target) == original);
    for (const auto& [rel, ctime] : finished) {
        ASSERT_EQ(::stat((target + "/" + rel).c_str(), &st), 0);
        EXPECT_EQ(std::make_pair(int64_t(st.st_ctim.tv_sec), int64_t(st.st_ctim.tv_nsec)), ctime)
            << rel << " was written again";
    }
    EXPECT_FALSE(fs::exists(queueFile)) << "a finished batch leaves no queue behind";
    RecordProperty("finished_before_kill", int(finished.size()));
    RecordProperty("unfinished_before_kill", int(partial));
}

// put -r with two connections; a file that cannot be read is listed at the end and the
// exit code says so, while the others arrive.
TEST(QueueTool, FailuresAreListedAndTheExitCodeTellsThem)
{
    QF_START_REAL_FTP_SERVER(server, RealFtpServer::PyFtpdLib);
    qf_test::TempDir local;
    for (int i = 0; i < 10; ++i)
        writeFile(local.path() + "/src/f" + std::to_string(i), content(size_t(i), 1000));
    // A server folder of the name of a file to be uploaded: the server refuses it (5xx).
    ASSERT_TRUE(server->makeHomeDir("dst/f3"));
    ASSERT_TRUE(server->adoptHomeFiles());
    const std::string log = local.path() + "/log";
    const int rc = waitTool(
        startTool(*server,
                  {"--parallel", "2", server->user() + "@127.0.0.1", "put", "-r", local.path() + "/src", "/dst"}, log),
        60s);
    EXPECT_EQ(rc, 1) << readFile(log);
    const std::string out = readFile(log);
    EXPECT_NE(out.find("failed: " + local.path() + "/src/f3: "), std::string::npos) << out;
    EXPECT_NE(out.find("10 of 11 done, 1 failed"), std::string::npos) << out;
    for (int i = 0; i < 10; ++i) {
        if (i == 3)
            continue;
        EXPECT_EQ(readFile(server->homeDir() + "/dst/f" + std::to_string(i)), content(size_t(i), 1000));
    }
}

} // namespace

namespace {

// A stored batch of another server is not carried on here, and stays as it was.
TEST(QueueTool, AStoredBatchOfAnotherServerIsRefusedAndKept)
{
    QF_START_REAL_FTP_SERVER(server, RealFtpServer::PyFtpdLib);
    ASSERT_TRUE(server->writeHomeFile("tree/a", "a"));
    qf_test::TempDir local;
    const std::string queueFile = local.path() + "/queue";
    const std::string stored =
        "quenfall-queue 1\nsomeone@elsewhere:21\nGd\tW\t-1\t0\t0\t0\t/x\t" + local.path() + "/x\t\nend\n";
    std::ofstream(queueFile, std::ios::binary) << stored;
    const std::string log = local.path() + "/log";
    const int rc = waitTool(
        startTool(*server,
                  {"--queue", queueFile, server->user() + "@127.0.0.1", "get", "-r", "/tree", local.path() + "/t"},
                  log),
        60s);
    EXPECT_EQ(rc, 1) << readFile(log);
    EXPECT_NE(readFile(log).find("belongs to someone@elsewhere:21"), std::string::npos) << readFile(log);
    EXPECT_EQ(readFile(queueFile), stored);
    EXPECT_FALSE(fs::exists(local.path() + "/t"));
}

// Without a target, the folder's own name is the target; "/" or ".." has none.
TEST(QueueTool, AFolderWithoutAPlainNameNeedsATarget)
{
    QF_START_REAL_FTP_SERVER(server, RealFtpServer::PyFtpdLib);
    qf_test::TempDir local;
    const std::string log = local.path() + "/log";
    fs::create_directories(local.path() + "/src");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"get", "/"}, {"get", "/tree/.."}, {"put", local.path() + "/src/.."}, {"put", local.path() + "/src/."}};
    for (const auto& [command, folder] : cases) {
        SCOPED_TRACE(command + " " + folder);
        const int rc = waitTool(startTool(*server, {server->user() + "@127.0.0.1", command, "-r", folder}, log), 60s);
        EXPECT_EQ(rc, 64) << readFile(log);
    }
    EXPECT_NE(readFile(log).find("give the local folder too"), std::string::npos);
}

} // namespace
