#include "ToolRun.h"

#include <sys/wait.h>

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
    return RunCommandLine(tool + " --password-env QF_TEST_PW " + args + " 2>&1 </dev/null");
}

} // namespace qf_test
