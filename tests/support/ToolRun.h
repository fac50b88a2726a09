// Runs quenfall-ftp (or any command line) from a test and collects what it printed.
#pragma once

#include <string>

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

} // namespace qf_test
