// quenfall-ftp on a terminal: the password is not echoed, and server text cannot steer the
// terminal (its control characters are shown escaped).
#include "EngineTestUtil.h"

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs the tool with a terminal as its standard input, output and error; types input once
// the tool has written prompt. Returns everything the terminal showed.
std::string runOnTerminal(const std::vector<std::string>& args, const std::string& prompt, const std::string& input)
{
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(QF_TOOL_PATH));
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(QF_TOOL_PATH, argv.data());
        ::_exit(127);
    }
    std::string shown;
    bool typed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0)
            break; // the tool has ended (EIO on Linux)
        shown.append(buf, size_t(n));
        if (!typed && shown.find(prompt) != std::string::npos) {
            typed = true;
            // Wait until the prompt's terminal settings are in place before typing.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            (void)!::write(master, input.data(), input.size());
        }
    }
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return shown;
}

TEST(ToolTerminal, PasswordIsNotEchoedAndServerControlsAreEscaped)
{
    ScriptedFtpServer srv;
    plainLogin(srv)
        .on("PWD", "257 \"/\x1B]0;pwned\x07\x1B[2J\xC2\x9B"
                   "31m\" is the current directory")
        .on("QUIT", "221 bye");
    srv.start();
    const std::string shown =
        runOnTerminal({"--transcript", "--port", std::to_string(srv.port()), "bob@127.0.0.1", "pwd"},
                      "Password for bob: ", "secret\n");
    expectDialogue(srv);
    EXPECT_EQ(shown.find("secret"), std::string::npos) << shown;
    EXPECT_NE(shown.find("PASS ****"), std::string::npos) << shown;
    EXPECT_EQ(shown.find('\x1B'), std::string::npos) << shown;
    EXPECT_EQ(shown.find('\x07'), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\xC2\x9B"), std::string::npos) << shown;
    EXPECT_NE(shown.find("/\\x1B]0;pwned\\x07\\x1B[2J\\xC2\\x9B31m"), std::string::npos) << shown;
}

} // namespace
