// quenfall-ftp get -r and put -r on sftp:// targets: whole trees both ways through the
// transfer queue with one and several SSH connections, failures listed, and a stored batch
// carried on over the protocol it was made with.
#include "SftpTestUtil.h"
#include "ToolRun.h"

#include <map>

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
