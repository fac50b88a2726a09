// Runs quenfall-ftp (or any command line) from a test and collects what it printed.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qf_test {

struct ToolRunResult {
    int exitCode = -1;  // -1 unless the command exited by itself
    std::string output; // what the command line sends to standard output
};

// Runs cmd through the shell and reads its standard output to the end.
ToolRunResult RunCommandLine(const std::string& cmd);
// Runs tool with the password in QF_TEST_PW, never on its command line; standard input is
// empty, standard output and error come together.
ToolRunResult RunToolWithPassword(const std::string& tool, const std::string& args, const std::string& password);

// Starts "tool --password-env QF_TEST_PW args..." in a process of its own, the password in
// QF_TEST_PW, standard input empty, standard output and error appended to logPath; returns
// its process id (for tests that stop or kill it halfway).
pid_t StartToolProcess(const std::string& tool, const std::vector<std::string>& args, const std::string& password,
                       const std::string& logPath);
// Its exit code (128 + the signal when a signal ended it), or -1 when it ran past limit
// (it is killed then).
int WaitToolProcess(pid_t pid, std::chrono::seconds limit);

} // namespace qf_test
