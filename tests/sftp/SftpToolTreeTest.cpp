// quenfall-ftp get -r and put -r on sftp:// targets: whole trees both ways through the
// transfer queue with one and several SSH connections, failures listed, and a stored batch
// carried on over the protocol it was made with.
#include "SftpTestUtil.h"
#include "ToolRun.h"

#include <csignal>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace sftp_test;
namespace fs = std::filesystem;

namespace {

using ToolRun = qf_test::ToolRunResult;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// Every entry below root: folders end in "/", files map to their bytes.
std::map<std::string, std::string> Tree(const std::string& root)
{
    std::map<std::string, std::string> tree;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(e.path(), root).string();
        if (e.is_directory())
            tree[rel + "/"] = "";
        else
            tree[rel] = ReadFile(e.path().string());
    }
    return tree;
}

class SftpToolTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        QF_START_REAL_SSH_SERVER(started, RealSshServer::Options());
        server = std::move(started);
        WriteFile(dir / "known_hosts", server->knownHostsLine());
        target = "sftp://" + server->user() + "@127.0.0.1:" + std::to_string(server->port());
    }
    ToolRun Run(const std::string& args)
    {
        return qf_test::RunToolWithPassword(QF_TOOL_PATH, "--known-hosts " + Quoted(dir / "known_hosts") + " " + args,
                                            server->password());
    }
    std::string home(const std::string& name) const { return server->homeDir() + "/" + name; }

    std::unique_ptr<RealSshServer> server;
    ClientDir dir;
    std::string target;
};

// The tool in a process of its own, output to logPath, the password in QF_TEST_PW.
pid_t StartTool(const std::vector<std::string>& args, const std::string& password, const std::string& logPath)
{
    return qf_test::StartToolProcess(QF_TOOL_PATH, args, password, logPath);
}

int WaitTool(pid_t pid, std::chrono::seconds limit) { return qf_test::WaitToolProcess(pid, limit); }

} // namespace

TEST_F(SftpToolTree, ATreeGoesUpAndDownByteExactWithOneAndThreeConnections)
{
    const std::string source = dir / "quelle";
    fs::create_directories(source + "/leer");
    fs::create_directories(source + "/Größe mit Leerzeichen/tief/unten");
    WriteFile(source + "/null.bin", "");
    WriteFile(source + "/Größe mit Leerzeichen/ä ö ü.txt", "Umlaute\n");
    WriteFile(source + "/Größe mit Leerzeichen/tief/groß.bin", RandomBytes(3 * 1024 * 1024 + 17, 7));
    for (int i = 0; i < 12; ++i)
        WriteFile(source + "/Größe mit Leerzeichen/tief/unten/d " + std::to_string(i), RandomBytes(1000 * i, i));
    const auto expected = Tree(source);

    for (const int connections : {1, 3}) {
        SCOPED_TRACE(connections);
        const std::string n = std::to_string(connections);
        const std::string up = "hoch " + n;
        ToolRun r = Run("--parallel " + n + " " + target + " put -r " + Quoted(source) + " " + Quoted(up));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_TRUE(Contains(r.output, "20 of 20 done")) << r.output;
        EXPECT_TRUE(Tree(home(up)) == expected);

        // Relative to the folder the session is in, and the session goes on after the batch.
        const std::string down = dir / ("runter " + n);
        r = Run("--parallel " + n + " " + target + " cd " + Quoted(up) + " -- get -r 'Größe mit Leerzeichen' " +
                Quoted(down + "/Größe mit Leerzeichen") + " -- get -r ../" + Quoted(up) + "/leer " +
                Quoted(down + "/leer") + " -- get null.bin " + Quoted(down + "/null.bin") + " -- pwd");
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_TRUE(Contains(r.output, home(up) + "\n")) << r.output;
        EXPECT_TRUE(Tree(down) == expected);
    }
}

TEST_F(SftpToolTree, FailuresAreListedAndTheStoredBatchFinishesOnTheNextRun)
{
    ASSERT_TRUE(server->writeHomeFile("b/gut.txt", "gut"));
    ASSERT_TRUE(server->writeHomeFile("b/sub/zu.txt", "zu"));
    fs::permissions(home("b/sub/zu.txt"), fs::perms::none);
    const std::string queue = dir / "queue";
    const std::string get = "--parallel 2 --queue " + Quoted(queue) + " " + target + " get -r b " + Quoted(dir / "b");

    ToolRun r = Run(get);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(Contains(r.output, "3 of 4 done, 1 failed")) << r.output;
    EXPECT_TRUE(Contains(r.output, "failed: " + home("b/sub/zu.txt") + ": ")) << r.output;
    EXPECT_EQ(ReadFile(dir / "b/gut.txt"), "gut");
    // The stored batch names the protocol and holds no password.
    const std::string stored = ReadFile(queue);
    EXPECT_TRUE(Contains(stored, "\n" + target + "\n")) << stored;
    EXPECT_FALSE(Contains(stored, server->password()));

    // The same account over FTP is another server: its batch is refused and kept.
    const std::string ftpQueue = dir / "ftp-queue";
    const std::string ftpBatch = "quenfall-queue 1\n" + server->user() +
                                 "@127.0.0.1:" + std::to_string(server->port()) + "\nGd\tW\t-1\t0\t0\t0\t/x\t" +
                                 dir.path() + "/x\t\nend\n";
    WriteFile(ftpQueue, ftpBatch);
    r = Run("--queue " + Quoted(ftpQueue) + " " + target + " get -r b " + Quoted(dir / "c"));
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(Contains(r.output, "belongs to")) << r.output;
    EXPECT_EQ(ReadFile(ftpQueue), ftpBatch);
    EXPECT_FALSE(fs::exists(dir / "c"));

    // The next run tries the failed file again and ends the batch.
    fs::permissions(home("b/sub/zu.txt"), fs::perms::owner_read | fs::perms::owner_write);
    r = Run(get);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(ReadFile(dir / "b/sub/zu.txt"), "zu");
    EXPECT_EQ(ReadFile(dir / "b/gut.txt"), "gut");
    EXPECT_FALSE(fs::exists(queue)) << "a finished batch leaves no queue behind";
}

// The user accepts an unknown key once on a terminal: the workers take that key and no
// other, and nothing is written to known_hosts.
TEST_F(SftpToolTree, AKeyAcceptedOnceOnTheTerminalServesEveryWorker)
{
    ASSERT_TRUE(server->writeHomeFile("b/eins.txt", "1"));
    ASSERT_TRUE(server->writeHomeFile("b/zwei/drei.txt", "3"));
    const std::string knownHosts = dir / "leer";
    const std::string command = dir / "run.sh";
    WriteFile(command, std::string(QF_TOOL_PATH) + " --password-env QF_TEST_PW --known-hosts " + Quoted(knownHosts) +
                           " --parallel 3 " + target + " get -r b " + Quoted(dir / "b") + "\n");
    ::setenv("QF_TEST_PW", server->password().c_str(), 1);
    // script gives the tool a terminal to ask on; the answer is already waiting there.
    const ToolRun r =
        qf_test::RunCommandLine("printf 'o\\n' | script -qec \"sh " + Quoted(command) + "\" /dev/null 2>&1");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(Contains(r.output, server->hostKeyFingerprint())) << r.output;
    EXPECT_TRUE(Contains(r.output, "4 of 4 done")) << r.output;
    EXPECT_EQ(ReadFile(dir / "b/zwei/drei.txt"), "3");
    EXPECT_FALSE(fs::exists(knownHosts));
}

// Killed with SIGKILL in the middle of a batch (the server frozen first, so the batch is
// surely unfinished), started again: every file arrives whole and none finished before
// (whole and with the server's time) is touched again.
TEST_F(SftpToolTree, ABatchKilledHalfwayFinishesAfterARestart)
{
    for (int i = 0; i < 600; ++i)
        ASSERT_TRUE(server->writeHomeFile("baum/ordner " + std::to_string(i % 12) + "/d " + std::to_string(i) + ".bin",
                                          RandomBytes(4000 + i, unsigned(i))));
    ASSERT_TRUE(server->writeHomeFile("baum/groß.bin", RandomBytes(20u << 20, 9)));
    // An old time on every server file: a download is finished once it carries it.
    constexpr time_t kFileTime = 1000000000;
    for (const auto& e : fs::recursive_directory_iterator(home("baum"))) {
        const struct timespec times[2] = {{kFileTime, 0}, {kFileTime, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, e.path().c_str(), times, 0), 0);
    }
    const auto original = Tree(home("baum"));
    const std::string queue = dir / "queue", log = dir / "log", local = dir / "baum";
    const std::vector<std::string> args = {
        "--known-hosts", dir / "known_hosts", "--parallel", "3", "--queue", queue, target, "get", "-r", "baum", local};

    const pid_t first = StartTool(args, server->password(), log);
    // Frozen once some files are whole here, killed once the stored queue has them.
    auto wholeFiles = [&] {
        size_t n = 0;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(local, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            const auto found = original.find(fs::relative(it->path(), local).string());
            n += found != original.end() && it->is_regular_file(ec) && it->file_size(ec) == found->second.size();
        }
        return n;
    };
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (wholeFiles() < 20 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    server->signalConnections(SIGSTOP);
    size_t done = 0;
    until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (done < 20 && std::chrono::steady_clock::now() < until) {
        const std::string text = ReadFile(queue);
        done = 0;
        for (size_t at = 0; (at = text.find("\nGf\tD\t", at)) != std::string::npos; ++at)
            ++done;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(first, SIGKILL);
    ASSERT_EQ(WaitTool(first, std::chrono::seconds(10)), 128 + SIGKILL) << ReadFile(log);
    server->dropConnections();
    ASSERT_GE(done, 20u) << ReadFile(log);

    std::map<std::string, std::pair<int64_t, int64_t>> finished; // when each whole file last changed
    struct stat st {};
    for (const auto& [rel, bytes] : original) {
        const std::string path = local + "/" + rel;
        if (rel.back() != '/' && ::stat(path.c_str(), &st) == 0 && size_t(st.st_size) == bytes.size() &&
            st.st_mtim.tv_sec == kFileTime)
            finished[rel] = {st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
    }
    ASSERT_GE(finished.size(), 20u) << "what the stored queue calls done is here, whole";
    ASSERT_LT(finished.size(), 601u) << "the batch was over before the kill";

    ASSERT_EQ(WaitTool(StartTool(args, server->password(), log), std::chrono::seconds(200)), 0) << ReadFile(log);
    EXPECT_TRUE(Tree(local) == original);
    for (const auto& [rel, ctime] : finished) {
        ASSERT_EQ(::stat((local + "/" + rel).c_str(), &st), 0);
        EXPECT_EQ(std::make_pair(int64_t(st.st_ctim.tv_sec), int64_t(st.st_ctim.tv_nsec)), ctime)
            << rel << " was written again";
    }
    EXPECT_FALSE(fs::exists(queue)) << "a finished batch leaves no queue behind";
    RecordProperty("finished_before_kill", int(finished.size()));
}
