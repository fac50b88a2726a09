// The engine over TLS against real servers from Debian that require it for logins and
// data: vsftpd (require_ssl_reuse, TLS 1.2 only and TLS 1.3 only, and implicit TLS),
// pure-ftpd and pyftpdlib, passive and active.
#include "IdFTP.h"
#include "RealFtpServerGTest.h"
#include "RealFtpServerTls.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One row of the test matrix. An empty version leaves the protocol unpinned, and implicit stands
// last with a default so that most rows can omit it.
struct Param {
    RealFtpServer::Kind kind;
    bool passive;
    std::string version; // vsftpd: "TLSv1.2", "TLSv1.3"
    bool implicit = false;
};

// Found by gtest through argument-dependent lookup, so it has to stay in Param's namespace.
// Without it a failure would show the parameter as raw bytes.
void PrintTo(const Param& p, std::ostream* os)
{
    *os << RealFtpServer::KindName(p.kind) << (p.version.empty() ? "" : " " + p.version)
        << (p.implicit ? " implicit" : "") << (p.passive ? " passive" : " active");
}

// Test names may hold only letters, digits and underscores and must be unique within a suite.
// Other characters are dropped, so "TLSv1.2" becomes "TLSv12", and the suffixes keep apart rows
// that differ only in mode.
std::string paramName(const ::testing::TestParamInfo<Param>& info)
{
    std::string out;
    for (char c : std::string(RealFtpServer::KindName(info.param.kind)) + info.param.version)
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += c;
    return out + (info.param.implicit ? "Implicit" : "") + (info.param.passive ? "Passive" : "Active");
}

// Repeatable noise from a linear congruential generator whose unsigned arithmetic wraps by design.
// The top byte is used because the low bits of such a generator repeat after short periods. A
// lost, doubled or shifted block therefore shows up in a comparison, which constant filler would
// hide.
std::string pattern(size_t n, unsigned seed)
{
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = char(x >> 24);
    }
    return s;
}

// A file that cannot be opened reads as an empty string, so a missing download fails the
// comparison instead of throwing.
std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces what was there. The stream is closed on return, so the file can be handed to a transfer
// at once.
void writeFile(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// The server's own output goes into the report of a failed test.
struct ServerLogOnFailure {
    // Only a reference: declare this object after the server, so that its destructor still finds
    // the server alive.
    const RealFtpServer& server;
    ~ServerLogOnFailure()
    {
        // An exception that leaves the test body is not yet recorded as a failure while locals are
        // destroyed, hence the second condition.
        if (::testing::Test::HasFailure() || std::uncaught_exceptions() > 0)
            std::cerr << RealFtpServer::KindName(server.kind()) << " said:\n" << server.logTail(6000) << "\n";
    }
};

// Tests call options first, start the server with the result and then call connect. The scratch
// directory from SetUp holds downloads, upload sources and vsftpd's log, and status collects the
// client's messages for the whole test.
class TlsServerTest : public ::testing::Test {
protected:
    fs::path local;
    std::vector<std::string> status;
    std::string vsftpdLog;

    void SetUp() override
    {
        // Process id and fixture address together keep tests that run at the same time out of each
        // other's directory.
        local = fs::temp_directory_path() /
                ("qf-tls-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        fs::create_directories(local);
        vsftpdLog = (local / "vsftpd.log").string();
    }
    void TearDown() override { fs::remove_all(local); }

    // Fills options for a TLS server; false when the certificates cannot be made.
    void options(const Param& p, RealFtpServer::Options& o)
    {
        std::string why;
        const TlsTestCerts* certs = TlsTestCerts::Get(&why);
        // ASSERT macros only return from the function they stand in, which must be void. Callers
        // therefore wrap this method in ASSERT_NO_FATAL_FAILURE, or they would go on with
        // half-filled options.
        ASSERT_TRUE(certs) << why;
        TlsServerSetup setup;
        setup.onlyVersion = p.version;
        setup.implicit = p.implicit;
        setup.logFile = p.kind == RealFtpServer::Vsftpd ? vsftpdLog : "";
        ASSERT_TRUE(TlsServerOptions(p.kind, *certs, setup, o, &why)) << why;
    }

    std::unique_ptr<TIdFTP> connect(const RealFtpServer& s, const Param& p)
    {
        auto ftp = std::make_unique<TIdFTP>();
        ftp->Host = s.host();
        ftp->Port = s.port();
        ftp->Username = s.user();
        ftp->Password = s.password();
        ftp->ReadTimeout = 20000;
        ftp->TransferTimeout = 20000;
        ftp->SetPassive(p.passive);
        ftp->TlsMode = p.implicit ? TIdTlsMode::Implicit : TIdTlsMode::Required;
        // Dereferences Get without a check, relying on options having asserted it earlier in the
        // same test.
        ftp->TlsCAFile = TlsTestCerts::Get()->caFile();
        ftp->OnStatus = [this](TIdComponent*, TIdStatus, const std::string& text) { status.push_back(text); };
        // The test CA makes the certificate pass: no question may come.
        ftp->OnCertificate = [](TIdComponent*, const TIdCertificateInfo& c) -> bool {
            ADD_FAILURE() << "certificate questioned: " << c.Reason;
            return false;
        };
        ftp->Connect();
        // Binary type is a condition of the byte-for-byte comparisons: in ASCII type line ends may
        // be converted.
        ftp->SetTransferType(TIdFTPTransferType::ftBinary);
        return ftp;
    }

    // Counts whole messages that are equal to text; a fragment does not match.
    int countStatus(const std::string& text) const { return int(std::count(status.begin(), status.end(), text)); }
};

class TlsRealServer : public TlsServerTest, public ::testing::WithParamInterface<Param> {};

TEST_P(TlsRealServer, LoginListGetPutResumeAndAbortByteExact)
{
    const Param p = GetParam();
    RealFtpServer::Options o;
    ASSERT_NO_FATAL_FAILURE(options(p, o));
    QF_START_REAL_FTP_SERVER_WITH(server, p.kind, o);
    const ServerLogOnFailure showLog{*server};
    // 3145745 bytes: the odd 17 make sure that the last block is a short one.
    const std::string big = pattern(3 * 1024 * 1024 + 17, 1);
    ASSERT_TRUE(server->writeHomeFile("big.bin", big));
    ASSERT_TRUE(server->writeHomeFile("sub/small.txt", "small\n"));

    auto ftp = connect(*server, p);
    const TIdTlsInfo info = ftp->TlsInfo();
    EXPECT_TRUE(info.Active);
    EXPECT_TRUE(ftp->DataProtected());
    // A row without a pinned version has to negotiate TLS 1.3, the same result as the row pinned
    // to it.
    EXPECT_EQ(info.Protocol, p.version == "TLSv1.2" ? "TLS 1.2" : "TLS 1.3") << "TLS 1.3 unless pinned";
    EXPECT_FALSE(info.Cipher.empty());
    EXPECT_EQ(countStatus(IdTlsDescription(info)), 1);

    std::vector<std::string> lines;
    ftp->List(&lines);
    bool sawBig = false;
    for (int i = 0; i < ftp->DirectoryListing().Count(); ++i)
        sawBig = sawBig || ftp->DirectoryListing()[i].FileName() == "big.bin";
    EXPECT_TRUE(sawBig);

    ftp->Get("big.bin", (local / "big.bin").string(), true, false);
    // A plain comparison inside EXPECT_TRUE, so that a failure does not print megabytes of noise.
    EXPECT_TRUE(readFile(local / "big.bin") == big);

    const std::string up = pattern(2 * 1024 * 1024 + 5, 2);
    writeFile(local / "up.bin", up);
    ftp->Put((local / "up.bin").string(), "up.bin");
    EXPECT_TRUE(readFile(fs::path(server->homeDir()) / "up.bin") == up);

    // Resume both ways: half of it is there already.
    writeFile(local / "part.bin", big.substr(0, big.size() / 2));
    // The local part holds 1572872 of 3145745 bytes. Comparing the whole file afterwards shows a
    // gap or an overlap at the joint.
    ftp->Get("big.bin", (local / "part.bin").string(), false, true);
    EXPECT_TRUE(readFile(local / "part.bin") == big);
    ASSERT_TRUE(server->writeHomeFile("uppart.bin", up.substr(0, 1000000)));
    // The offset has to equal the size of the part just placed on the server; the remaining
    // 1097157 of 2097157 bytes are then appended to it.
    ftp->Put((local / "up.bin").string(), "uppart.bin", false, 1000000);
    EXPECT_TRUE(readFile(fs::path(server->homeDir()) / "uppart.bin") == up);

    // An abort during a download leaves the session working.
    bool aborted = false;
    // Runs inside Get while data is still flowing. The flag makes sure Abort is called once,
    // although the handler may be called again before the transfer ends.
    ftp->OnWork = [&](TIdComponent*, TWorkMode, int64_t count) {
        if (count >= 65536 && !aborted) {
            aborted = true;
            ftp->Abort();
        }
    };
    try {
        ftp->Get("big.bin", (local / "aborted.bin").string(), true, false);
    } catch (const EIdException&) {
        // Some servers report the broken-off transfer as an error, others do not.
    }
    ftp->OnWork = nullptr;
    EXPECT_TRUE(aborted);
    // file_size throws when the file does not exist, so this also requires the partial file to be
    // left in place.
    EXPECT_LT(fs::file_size(local / "aborted.bin"), big.size());
    // A reply left over from the aborted transfer would be taken for the answer to this command,
    // so a working ChangeDir and download prove that commands and replies are still in step.
    ftp->ChangeDir("sub");
    ftp->Get("small.txt", (local / "small.txt").string(), true, false);
    EXPECT_EQ(readFile(local / "small.txt"), "small\n");

    const TIdTlsInfo after = ftp->TlsInfo();
    // One listing, downloads of big.bin, part.bin, aborted.bin and small.txt, and two uploads make
    // seven.
    EXPECT_GE(after.DataConnections, 7);
    if (p.kind == RealFtpServer::Vsftpd) {
        EXPECT_EQ(after.DataResumed, after.DataConnections) << "vsftpd refuses data connections without reuse";
    }
    ftp->Quit();
}

INSTANTIATE_TEST_SUITE_P(
    Servers, TlsRealServer,
    ::testing::Values(Param{RealFtpServer::Vsftpd, true, "TLSv1.2"}, Param{RealFtpServer::Vsftpd, false, "TLSv1.2"},
                      Param{RealFtpServer::Vsftpd, true, "TLSv1.3"}, Param{RealFtpServer::Vsftpd, false, "TLSv1.3"},
                      Param{RealFtpServer::Vsftpd, true, "", true}, Param{RealFtpServer::Vsftpd, false, "", true},
                      Param{RealFtpServer::PureFtpd, true, ""}, Param{RealFtpServer::PureFtpd, false, ""},
                      Param{RealFtpServer::PyFtpdLib, true, ""}, Param{RealFtpServer::PyFtpdLib, false, ""}),
    paramName);

class TlsReuse : public TlsServerTest, public ::testing::WithParamInterface<Param> {};

// Twenty data connections in one session, each resuming the control connection's session:
// vsftpd with require_ssl_reuse refuses any that does not.
TEST_P(TlsReuse, TwentyDataConnectionsAllResumed)
{
    const Param p = GetParam();
    RealFtpServer::Options o;
    ASSERT_NO_FATAL_FAILURE(options(p, o));
    QF_START_REAL_FTP_SERVER_WITH(server, p.kind, o);
    const ServerLogOnFailure showLog{*server};
    std::vector<std::string> files;
    for (int i = 0; i < 5; ++i) {
        // Sizes run from 1000 to 161000 bytes in steps of 40000, each with its own seed, so
        // mixed-up files cannot compare equal.
        files.push_back(pattern(size_t(1000 + i * 40000), unsigned(10 + i)));
        ASSERT_TRUE(server->writeHomeFile("f" + std::to_string(i) + ".bin", files.back()));
    }
    auto ftp = connect(*server, p);
    // Counts finished transfers and also numbers the files, so no download or upload reuses a
    // name: the first download is g5.bin, the first upload p10.bin.
    int done = 0;
    const auto list = [&] {
        std::vector<std::string> lines;
        ftp->List(&lines);
        // At least five, because later listings also contain the uploads.
        EXPECT_GE(ftp->DirectoryListing().Count(), 5);
        ++done;
    };
    const auto get = [&](int i) {
        const fs::path dest = local / ("g" + std::to_string(done) + ".bin");
        ftp->Get("f" + std::to_string(i) + ".bin", dest.string(), true, false);
        EXPECT_TRUE(readFile(dest) == files[size_t(i)]) << "download " << i;
        ++done;
    };
    const auto put = [&](int i) {
        const std::string name = "p" + std::to_string(done) + ".bin";
        writeFile(local / name, files[size_t(i)]);
        ftp->Put((local / name).string(), name);
        EXPECT_TRUE(readFile(fs::path(server->homeDir()) / name) == files[size_t(i)]) << "upload " << name;
        ++done;
    };
    // Three runs of five of the same kind, then five mixed ones, so resumption is also tried when
    // the direction changes from one connection to the next.
    for (int i = 0; i < 5; ++i)
        list();
    for (int i = 0; i < 5; ++i)
        get(i);
    for (int i = 0; i < 5; ++i)
        put(i);
    list();
    get(4);
    put(0);
    get(0);
    put(3);
    // The expected counts below rest on this number.
    ASSERT_EQ(done, 20);
    const TIdTlsInfo info = ftp->TlsInfo();
    EXPECT_EQ(info.Protocol, p.version == "TLSv1.2" ? "TLS 1.2" : "TLS 1.3");
    EXPECT_EQ(info.DataConnections, 20);
    EXPECT_EQ(info.DataResumed, 20);
    EXPECT_EQ(countStatus("Datenverbindung: Sitzung wiederverwendet"), 20);
    EXPECT_EQ(countStatus("Datenverbindung: Sitzung nicht wiederverwendet"), 0);
    ftp->Quit();
    // vsftpd's own account (debug_ssl): the control connection's session was new, every
    // data connection's a reused one, in the pinned version.
    const std::string log = readFile(vsftpdLog);
    const auto count = [&](const std::string& what) {
        int n = 0;
        for (size_t pos = log.find(what); pos != std::string::npos; pos = log.find(what, pos + 1))
            ++n;
        return n;
    };
    // The leading comma and space keep ", not reused, " out of this count. The 20 data connections
    // and the one new control session add up to the 21 version lines.
    EXPECT_EQ(count(", reused, "), 20) << log.substr(0, 3000);
    EXPECT_EQ(count(", not reused, "), 1);
    EXPECT_EQ(count("SSL version: " + p.version + ","), 21);
}

// The version must be pinned in these rows, because the test builds the log text it searches for
// from it.
INSTANTIATE_TEST_SUITE_P(Vsftpd, TlsReuse,
                         ::testing::Values(Param{RealFtpServer::Vsftpd, true, "TLSv1.2"},
                                           Param{RealFtpServer::Vsftpd, false, "TLSv1.2"},
                                           Param{RealFtpServer::Vsftpd, true, "TLSv1.3"},
                                           Param{RealFtpServer::Vsftpd, false, "TLSv1.3"}),
                         paramName);

} // namespace
