// quenfall-ftp over TLS against vsftpd (TLS required, session reuse required): the --tls
// modes and schemes, an untrusted certificate that stops with its fingerprint and how to
// trust it, and the run again with --trust-fingerprint.
#include "RealFtpServerGTest.h"
#include "RealFtpServerTls.h"
#include "ToolRun.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using RunResult = qf_test::ToolRunResult;

RunResult runTool(const std::string& args, const std::string& password)
{
    return qf_test::RunToolWithPassword(QF_TOOL_PATH, args, password);
}

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Returns null with the reason in why. The prefix "skip: " tells QF_START_TLS_VSFTPD to skip the
// test instead of failing it; it is added only when Start set cannot and Required() is false. A
// failure to make the certificates or the options has no prefix and so fails the test.
std::unique_ptr<RealFtpServer> startVsftpd(bool implicit, std::string& why)
{
    const TlsTestCerts* certs = TlsTestCerts::Get(&why);
    if (!certs)
        return nullptr;
    RealFtpServer::Options o;
    TlsServerSetup setup;
    setup.implicit = implicit;
    if (!TlsServerOptions(RealFtpServer::Vsftpd, *certs, setup, o, &why))
        return nullptr;
    bool cannot = false;
    auto server = RealFtpServer::Start(RealFtpServer::Vsftpd, &why, o, &cannot);
    if (!server && cannot && !RealFtpServer::Required())
        why = "skip: " + why;
    return server;
}

// This has to be a macro: GTEST_SKIP and FAIL return from the function they stand in, which must
// be the test body itself. It declares two variables, var and varWhy, in the caller's scope. rfind
// with position 0 matches only at the start, so it is a prefix test.
#define QF_START_TLS_VSFTPD(var, implicit)                                                                             \
    std::string var##Why;                                                                                              \
    auto var = startVsftpd(implicit, var##Why);                                                                        \
    if (!var) {                                                                                                        \
        if (var##Why.rfind("skip: ", 0) == 0)                                                                          \
            GTEST_SKIP() << var##Why;                                                                                  \
        FAIL() << var##Why;                                                                                            \
    }

// Takes one server through four situations: trusted by CA, untrusted, trusted by fingerprint, and
// plain FTP. The order matters for the download: the untrusted runs check that the target file
// does not exist, and only the fingerprint run after them creates it.
TEST(TlsTool, ModesSchemesAndCertificateTrust)
{
    QF_START_TLS_VSFTPD(server, false);
    // Can be dereferenced without a check, because startVsftpd has already obtained the same set
    // or the test would have ended.
    const TlsTestCerts& certs = *TlsTestCerts::Get();
    ASSERT_TRUE(server->writeHomeFile("f.bin", std::string(300000, 'q')));
    const std::string port = std::to_string(server->port());
    // Lies beside the home directory, not in it, so the download cannot overwrite the served file.
    // The process id keeps parallel runs apart.
    const fs::path out = fs::path(server->homeDir()).parent_path() / ("got-" + std::to_string(getpid()));
    const std::string ca = " --ca-file " + certs.caFile();

    // --tls required with the test CA: the negotiated protocol is reported, the password masked.
    RunResult r =
        runTool("--transcript --tls required" + ca + " --port " + port + " " + server->user() + "@127.0.0.1 ls",
                server->password());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("> AUTH TLS"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("TLS 1.3, TLS_"), std::string::npos) << r.output;
    // The German line reports that the data connection reused the session, which this server setup
    // demands.
    EXPECT_NE(r.output.find("Datenverbindung: Sitzung wiederverwendet"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("f.bin"), std::string::npos);
    // The transcript is on, so a password printed in clear would show up here.
    EXPECT_EQ(r.output.find(server->password()), std::string::npos);

    // Without the CA the certificate is not trusted: no login, the fingerprint and the way to trust it.
    for (const std::string& target :
         {"ftpes://" + server->user() + "@127.0.0.1:" + port, server->user() + "@ftpes://127.0.0.1:" + port}) {
        // The same scheme is tried in both accepted places, before the user and before the host.
        SCOPED_TRACE(target);
        r = runTool("--transcript " + target + " get f.bin " + out.string(), server->password());
        EXPECT_EQ(r.exitCode, 1) << r.output;
        // The whole option with its value is searched for, so the output must hold something that
        // can be pasted into the next call.
        EXPECT_NE(r.output.find("--trust-fingerprint " + certs.fingerprint(TlsTestCerts::Good)), std::string::npos)
            << r.output;
        // --transcript makes this check meaningful: without it a missing "> USER" would prove
        // nothing about what was sent.
        EXPECT_EQ(r.output.find("> USER"), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(out));
    }
    // No --ca-file is passed, so the fingerprint alone has to carry the trust. It is the value the
    // refused runs had to print.
    r = runTool("--trust-fingerprint " + certs.fingerprint(TlsTestCerts::Good) + " ftpes://" + server->user() +
                    "@127.0.0.1:" + port + " get f.bin " + out.string(),
                server->password());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(readFile(out), std::string(300000, 'q'));
    fs::remove(out);

    // Plain where the server requires TLS: its refusal, and nothing was encrypted.
    r = runTool("--transcript ftp://" + server->user() + "@127.0.0.1:" + port + " ls", server->password());
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.output.find("AUTH TLS"), std::string::npos) << r.output;

    // Exit code 64 is the conventional code for wrong usage, distinct from the 1 of a refused
    // certificate. The cases are an unknown mode, a fingerprint of two bytes where SHA-256 has 32,
    // and a scheme that is not FTP.
    EXPECT_EQ(runTool("--tls sometimes x@127.0.0.1 ls", "").exitCode, 64);
    EXPECT_EQ(runTool("--trust-fingerprint SHA256:ABCD x@127.0.0.1 ls", "").exitCode, 64);
    EXPECT_EQ(runTool("x@sftp://127.0.0.1 ls", "").exitCode, 64);
}

TEST(TlsTool, ImplicitTls)
{
    QF_START_TLS_VSFTPD(server, true);
    const TlsTestCerts& certs = *TlsTestCerts::Get();
    ASSERT_TRUE(server->writeHomeFile("a.txt", "implicit\n"));
    // Implicit TLS is asked for once by scheme and once by option; both have to name the port,
    // since the test server does not listen on the standard one.
    for (const std::string& how :
         {std::string("ftps://") + server->user() + "@127.0.0.1:" + std::to_string(server->port()),
          "--tls implicit --port " + std::to_string(server->port()) + " " + server->user() + "@127.0.0.1"}) {
        SCOPED_TRACE(how);
        const RunResult r = runTool("--ca-file " + certs.caFile() + " " + how + " ls", server->password());
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("a.txt"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("TLS 1.3"), std::string::npos) << r.output;
    }
}

} // namespace

// get -r and put -r: every worker of the queue logs in as the tool's own connection did,
// over TLS and with the same trust (the server refuses a plain login).
TEST(TlsTool, FolderTransfersRunEveryConnectionOverTls)
{
    QF_START_TLS_VSFTPD(server, false);
    const TlsTestCerts& certs = *TlsTestCerts::Get();
    // The paths are relative to the server's home and all start with "tree"; the checks below rely
    // on that. The subfolder makes the transfer recurse, and 200000 bytes make one file larger
    // than the others.
    const std::map<std::string, std::string> tree = {
        {"tree/a.txt", "alpha"}, {"tree/sub/b.bin", std::string(200000, 'b')}, {"tree/sub/c.txt", "c"}};
    for (const auto& [name, bytes] : tree)
        ASSERT_TRUE(server->writeHomeFile(name, bytes));
    const std::string port = std::to_string(server->port());
    const fs::path base = fs::path(server->homeDir()).parent_path() / ("tree-" + std::to_string(getpid()));
    // Both target strings begin with a space because they are appended directly to "--parallel 3".
    const std::string trustCa =
        " --tls required --ca-file " + certs.caFile() + " --port " + port + " " + server->user() + "@127.0.0.1";
    const std::string trustFingerprint = " --trust-fingerprint " + certs.fingerprint(TlsTestCerts::Good) + " ftpes://" +
                                         server->user() + "@127.0.0.1:" + port;
    int round = 0;
    for (const std::string& target : {trustCa, trustFingerprint}) {
        SCOPED_TRACE(target);
        const fs::path out = base / std::to_string(++round);
        // Only the parent is created; the "tree" folder itself is left for the tool to make.
        fs::create_directories(out);
        RunResult r = runTool("--parallel 3" + target + " get -r tree " + (out / "tree").string(), server->password());
        ASSERT_EQ(r.exitCode, 0) << r.output;
        for (const auto& [name, bytes] : tree)
            EXPECT_EQ(readFile(out / name), bytes) << name;
        const std::string upName = "up" + std::to_string(round);
        // The upload gets a name the server does not have yet (up1, then up2), so the comparison
        // cannot succeed on files that were there before.
        fs::rename(out / "tree", out / upName);
        r = runTool("--parallel 3" + target + " put -r " + (out / upName).string() + " " + upName, server->password());
        ASSERT_EQ(r.exitCode, 0) << r.output;
        // substr(4) cuts off "tree": "tree/sub/b.bin" is looked up as "up1/sub/b.bin" in the first
        // round.
        for (const auto& [name, bytes] : tree)
            EXPECT_EQ(readFile(fs::path(server->homeDir()) / (upName + name.substr(4))), bytes) << name;
    }
    fs::remove_all(base);
}
