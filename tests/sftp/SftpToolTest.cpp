// quenfall-ftp with sftp:// targets against sshd: a whole session of commands, key login,
// resume, and the refusals (raw and site, an unknown host key without a terminal).
#include "SftpTestUtil.h"
#include "ToolRun.h"

using namespace sftp_test;

namespace {

using ToolRun = qf_test::ToolRunResult;

// Builds a shell line that sets QF_PW for this one command. Input comes from /dev/null, so the
// tool has no terminal to ask on, and error output is merged into the result. The password stands
// in single quotes and must not contain one itself.
ToolRun RunTool(const std::string& args, const std::string& password)
{
    return qf_test::RunCommandLine("QF_PW='" + password + "' " QF_TOOL_PATH " " + args + " </dev/null 2>&1");
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Keeps spaces and umlauts together as one shell argument. Nothing is escaped, so the text must
// not contain a single quote.
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

} // namespace

// Runs the tool twice: once with a password through a chain of commands, then with a key to
// complete two partial files.
TEST(SftpTool, RunsASessionOfCommandsOverSftp)
{
    QF_START_REAL_SSH_SERVER(server, RealSshServer::Options());
    ClientDir dir;
    WriteFile(dir / "known_hosts", server->knownHostsLine());
    const std::string target = "sftp://" + server->user() + "@127.0.0.1:" + std::to_string(server->port());
    const std::string base = "--known-hosts " + Quoted(dir / "known_hosts") + " ";
    const std::string bytes = RandomBytes(300000, 1);
    WriteFile(dir / "hoch ä.bin", bytes);

    // The commands run in order in one session. The upload has no remote name and lands under its
    // local one, which ls and rename then rely on. The file is removed and the folder left before
    // rmdir.
    ToolRun r = RunTool(base + "--password-env QF_PW " + target + " pwd -- mkdir 'neu Ü' -- cd 'neu Ü' -- put " +
                            Quoted(dir / "hoch ä.bin") + " -- ls -- rename 'hoch ä.bin' b.bin -- get b.bin " +
                            Quoted(dir / "runter.bin") + " -- size b.bin -- rm b.bin -- cd .. -- rmdir 'neu Ü'",
                        server->password());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(Contains(r.output, server->homeDir() + "\n")) << r.output;
    EXPECT_TRUE(Contains(r.output, "\nSFTP\n")) << r.output;
    EXPECT_TRUE(Contains(r.output, "hoch ä.bin")) << r.output;
    EXPECT_TRUE(Contains(r.output, "300000\n")) << r.output;
    // Comparing inside EXPECT_TRUE keeps a failure from printing 300000 random bytes.
    EXPECT_TRUE(ReadFile(dir / "runter.bin") == bytes);
    EXPECT_FALSE(std::filesystem::exists(server->homeDir() + "/neu Ü"));

    // A key instead of the password, and --resume both ways.
    ASSERT_TRUE(server->writeHomeFile("ganz.bin", bytes));
    WriteFile(dir / "teil.bin", bytes.substr(0, 1000));
    // The server already holds the first 77 bytes and the local file above the first 1000.
    // Resuming has to add the remaining 299923 and 299000 bytes.
    ASSERT_TRUE(server->writeHomeFile("hoch.bin", bytes.substr(0, 77)));
    // No password option is given and the password is empty, so the login depends on the key file.
    r = RunTool(base + "--identity " + Quoted(server->clientKey()) + " --resume " + target + " get ganz.bin " +
                    Quoted(dir / "teil.bin") + " -- put " + Quoted(dir / "hoch ä.bin") + " hoch.bin",
                "");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(ReadFile(dir / "teil.bin") == bytes);
    EXPECT_TRUE(ReadFile(server->homeDir() + "/hoch.bin") == bytes);
}

// Tells two exit codes apart: 64 when the command or the address itself is refused, 1 when the
// attempt fails on the connection or the file.
TEST(SftpTool, RefusesWhatSftpCannotDo)
{
    QF_START_REAL_SSH_SERVER(server, RealSshServer::Options());
    ClientDir dir;
    WriteFile(dir / "known_hosts", server->knownHostsLine());
    const std::string target = "sftp://" + server->user() + "@127.0.0.1:" + std::to_string(server->port());
    const std::string base = "--known-hosts " + Quoted(dir / "known_hosts") + " --password-env QF_PW ";

    for (const char* command : {"raw NOOP", "site CHMOD 600 x"}) {
        SCOPED_TRACE(command);
        const ToolRun r = RunTool(base + target + " " + command, server->password());
        EXPECT_EQ(r.exitCode, 64) << r.output;
        EXPECT_TRUE(Contains(r.output, "SFTP server has none")) << r.output;
    }
    {
        SCOPED_TRACE("unknown host key without a terminal");
        // The file "leer" does not exist, so the host key is unknown, and there is no terminal to
        // confirm it on. The output must still show the fingerprint, and the file must not be
        // created.
        const ToolRun r = RunTool("--known-hosts " + Quoted(dir / "leer") + " --password-env QF_PW " + target + " pwd",
                                  server->password());
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_TRUE(Contains(r.output, server->hostKeyFingerprint())) << r.output;
        EXPECT_TRUE(Contains(r.output, "EIdSSHHostKeyRefused")) << r.output;
        EXPECT_FALSE(std::filesystem::exists(dir / "leer"));
    }
    {
        SCOPED_TRACE("a missing file");
        const ToolRun r = RunTool(base + target + " get fehlt.txt " + Quoted(dir / "x"), server->password());
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_TRUE(Contains(r.output, "EIdSFTPError: Der Download von")) << r.output;
        EXPECT_TRUE(Contains(r.output, "nicht gefunden")) << r.output;
    }
    // No user name, port 0, and a path after the host. The address parser accepts the first form,
    // with an empty user, but the tool still refuses it.
    for (const char* bad : {"sftp://127.0.0.1", "sftp://u@host:0", "sftp://u@host/pfad"}) {
        SCOPED_TRACE(bad);
        const ToolRun r = RunTool(base + bad + " pwd", "x");
        EXPECT_EQ(r.exitCode, 64) << r.output;
    }
}
