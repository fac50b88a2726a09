// quenfall-ftp against real servers: login, a transfer session and the transcript.
#include "RealFtpServerGTest.h"
#include "ToolRun.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using RunResult = qf_test::ToolRunResult;

// Runs the tool with the password in QF_TEST_PW; never through the command line.
RunResult runTool(const std::string& args, const std::string& password)
{
    return qf_test::RunToolWithPassword(QF_TOOL_PATH, args, password);
}

// The parameter pairs the kind of server with a flag, true for passive and false for active data
// connections.
class Tool : public ::testing::TestWithParam<std::tuple<RealFtpServer::Kind, bool>> {};

// Logs in twice against the same server. The first run uses the right password with the transcript
// on, and the second uses a wrong password without it.
TEST_P(Tool, LoginShowsStatusesAndMasksThePassword)
{
    const auto [kind, passive] = GetParam();
    QF_START_REAL_FTP_SERVER(server, kind);
    const std::string target = server->user() + "@127.0.0.1";
    const std::string mode = passive ? "--passive" : "--active";
    const RunResult r = runTool(
        mode + " --transcript --port " + std::to_string(server->port()) + " " + target + " login", server->password());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Connecting to 127.0.0.1."), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Connection established"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("> PASS ****"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("> QUIT"), std::string::npos) << r.output;
    // Searches the whole output, status lines and transcript alike, so the password may not turn
    // up outside the PASS line either.
    EXPECT_EQ(r.output.find(server->password()), std::string::npos) << "password shown in clear";

    // The prefix makes this password differ from the real one whatever the server fixture chose.
    const RunResult bad = runTool(mode + " --port " + std::to_string(server->port()) + " " + target + " login",
                                  "not-" + server->password());
    EXPECT_EQ(bad.exitCode, 1) << bad.output;
    EXPECT_NE(bad.output.find("EIdReplyRFCError: "), std::string::npos) << bad.output;
}

TEST_P(Tool, OneSessionRunsSeveralCommands)
{
    const auto [kind, passive] = GetParam();
    QF_START_REAL_FTP_SERVER(server, kind);
    // The process id keeps test processes that run at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("qf-tool-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The pattern repeats after 251 bytes, which does not divide block sizes such as 4096 (4096 %
    // 251 is 80). A block that is lost, doubled or swapped therefore shifts the pattern and shows
    // in the comparison.
    std::string data(100000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = char(i % 251);
    // The unnamed stream is closed at the end of this statement, so the file is complete on disk
    // before the tool opens it.
    std::ofstream(dir / "up.bin", std::ios::binary) << data;
    const std::string up = (dir / "up.bin").string();
    const std::string down = (dir / "down.bin").string();
    // A "--" separates the commands, which share one login and build on each other. The file is
    // renamed to g.bin and removed under that name, and "cd .." leaves d, so that rmdir finds an
    // empty folder that is not the current one.
    const RunResult r = runTool(std::string(passive ? "--passive" : "--active") + " --port " +
                                    std::to_string(server->port()) + " " + server->user() + "@127.0.0.1 " +
                                    "mkdir d -- cd d -- put " + up + " f.bin -- size f.bin -- get f.bin " + down +
                                    " -- rename f.bin g.bin -- rm g.bin -- cd .. -- rmdir d -- pwd",
                                server->password());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The answer to size: the byte count at the end of a line.
    EXPECT_NE(r.output.find("100000\n"), std::string::npos) << r.output;
    std::ifstream in(down, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), data);
    EXPECT_FALSE(fs::exists(fs::path(server->homeDir()) / "d"));
    fs::remove_all(dir);
}

TEST_P(Tool, NonAsciiNameTypedOnTheCommandLine)
{
    const auto [kind, passive] = GetParam();
    RealFtpServer::Options options;
    options.utf8Names = false; // vsftpd's default: UTF8 not announced
    QF_START_REAL_FTP_SERVER_WITH(server, kind, options);
    // 10240 bytes hold each byte value 40 times, CR, LF, 0 and 255 among them, so a line end or
    // character conversion on the way would change the content.
    std::string data(256 * 40, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = char(i % 256);
    // The two escapes are the UTF-8 bytes of "ä". The dot after them is no hex digit and so ends
    // the second escape.
    ASSERT_TRUE(server->writeHomeFile("data/all-bytes name \xC3\xA4.bin", data));
    const fs::path dir = fs::temp_directory_path() / ("qf-tool-name-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string down = (dir / "down.bin").string();
    // The remote name contains spaces and is quoted to stay one argument of get.
    const RunResult r =
        runTool(std::string(passive ? "--passive" : "--active") + " --port " + std::to_string(server->port()) + " " +
                    server->user() + "@127.0.0.1 " + "get 'data/all-bytes name \xC3\xA4.bin' " + down,
                server->password());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::ifstream in(down, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), data);
    fs::remove_all(dir);
}

// Two servers times two modes give four instances of each test above.
INSTANTIATE_TEST_SUITE_P(Servers, Tool,
                         ::testing::Combine(::testing::Values(RealFtpServer::PyFtpdLib, RealFtpServer::Vsftpd),
                                            ::testing::Bool()));

} // namespace
