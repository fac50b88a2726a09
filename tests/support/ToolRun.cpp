/*
 * Runs command lines and tools as child processes in two ways. One goes through popen and blocks
 * until the output ends; the password variant only sets QF_TEST_PW and appends redirections before
 * using it. The other forks and execs directly and returns a process id at once, which the caller
 * hands to WaitToolProcess so that the child is reaped.
 */
#include "ToolRun.h"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace qf_test {

ToolRunResult RunCommandLine(const std::string& cmd)
{
    ToolRunResult r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return r;
    std::array<char, 4096> buf{};
    size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        r.output.append(buf.data(), n);
    const int status = ::pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

ToolRunResult RunToolWithPassword(const std::string& tool, const std::string& args, const std::string& password)
{
    ::setenv("QF_TEST_PW", password.c_str(), 1);
    // The shell splits args, so an argument with spaces must arrive already quoted.
    return RunCommandLine(tool + " --password-env QF_TEST_PW " + args + " 2>&1 </dev/null");
}

pid_t StartToolProcess(const std::string& tool, const std::vector<std::string>& args, const std::string& password,
                       const std::string& logPath)
{
    std::vector<std::string> argv = {tool, "--password-env", "QF_TEST_PW"};
    argv.insert(argv.end(), args.begin(), args.end());
    ::setenv("QF_TEST_PW", password.c_str(), 1);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        const int none = ::open("/dev/null", O_RDONLY);
        ::dup2(none, 0);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        std::vector<char*> cargv;
        for (auto& a : argv)
            cargv.push_back(a.data());
        // execv finds the end of the arguments by this null; the pointers before it lead into
        // argv's strings.
        cargv.push_back(nullptr);
        ::execv(cargv[0], cargv.data());
        ::_exit(127);
    }
    return pid;
}

int WaitToolProcess(pid_t pid, std::chrono::seconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        // The second waitpid blocks until the killed child is reaped, so no zombie stays behind.
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child ended by SIGTERM (15) gives 143; 127 can also mean that execv failed.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace qf_test
