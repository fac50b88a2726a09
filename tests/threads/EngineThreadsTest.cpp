// Engines on threads of their own share nothing: four of them against one real server,
// each uploading, downloading and listing at the same time. The binary is built with
// ThreadSanitizer, so a race between them fails the run even when every byte arrived.
#include "IdAntiFreeze.h"
#include "IdFTP.h"
#include "IdFTPListRegistry.h"
#include "RealFtpServerGTest.h"
#include "RealFtpServerTls.h"
#include "TestBytes.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <latch>
#include <map>
#include <thread>

// Races are reported at the end of the run; its exit code then fails the test.
extern "C" const char* __tsan_default_options() { return "second_deadlock_stack=1"; }

namespace fs = std::filesystem;

namespace {

constexpr int kEngines = 4;
constexpr int kRounds = 3;

// Bytes no other engine or round sends, so a file that went to the wrong place shows.
std::string payload(int engine, int round)
{
    return qf_test::PatternBytes(size_t(engine * kRounds + round), size_t(600000 + 1000 * engine + round));
}

using qf_test::ReadWholeFile;

struct Worker {
    int index = 0;
    std::thread::id thread;
    int turns = 0;                    // calls of this engine's anti-freeze
    int foreignTurns = 0;             // ... made on another engine's thread
    std::vector<std::string> lookups; // host names this engine's lookup hook was asked for
    std::string error;
};

std::string folderOf(int engine) { return "engine" + std::to_string(engine); }

// tlsFingerprint: FTP over TLS, trusting the server's certificate by its fingerprint (the
// engines connect under names the certificate does not carry).
void runEngine(const RealFtpServer& server, Worker& w, std::latch& ready, const std::string& tlsFingerprint = "")
{
    w.thread = std::this_thread::get_id();
    try {
        TIdFTP ftp;
        TIdAntiFreeze antiFreeze;
        antiFreeze.OnlyWhenIdle = false;
        antiFreeze.OnProcess = [&w] {
            ++w.turns;
            if (std::this_thread::get_id() != w.thread)
                ++w.foreignTurns;
        };
        ftp.AntiFreeze = &antiFreeze;
        ftp.LookupHook = [&w](const std::string& host) {
            w.lookups.push_back(host);
            return std::string("127.0.0.1");
        };
        ftp.Host = "engine" + std::to_string(w.index) + ".quenfall.test";
        ftp.Port = server.port();
        ftp.Username = server.user();
        ftp.Password = server.password();
        ftp.ReadTimeout = 60000;
        ftp.TransferTimeout = 60000;
        ftp.SetPassive(w.index % 2 == 0); // two passive, two active
        if (!tlsFingerprint.empty()) {
            ftp.TlsMode = TIdTlsMode::Required;
            ftp.TlsTrustedFingerprints = {tlsFingerprint};
        }
        ready.arrive_and_wait();
        ftp.Connect();
        ftp.SetTransferType(TIdFTPTransferType::ftBinary);
        ftp.ChangeDir(folderOf(w.index));
        for (int round = 0; round < kRounds; ++round) {
            const std::string name = "round" + std::to_string(round) + ".bin";
            const std::string data = payload(w.index, round);
            TIdStringStream up(data);
            ftp.Put(up, name, false, -1);
            TIdStringStream down;
            ftp.Get(name, down, false);
            if (down.DataString() != data)
                throw std::runtime_error(name + " came back different");
            // MLSD and LIST in turn, so both parsers run beside the other engines.
            ftp.UseMLIS = round % 2 == 0;
            ftp.List(nullptr);
            std::map<std::string, int64_t> listed, expected;
            for (int i = 0; i < ftp.DirectoryListing().Count(); ++i) {
                const TIdFTPListItem& item = ftp.DirectoryListing()[i];
                if (item.FileName() != "." && item.FileName() != "..")
                    listed[item.FileName()] = item.Size;
            }
            for (int r = 0; r <= round; ++r)
                expected["round" + std::to_string(r) + ".bin"] = int64_t(payload(w.index, r).size());
            if (listed != expected)
                throw std::runtime_error("listing " + std::to_string(round) + " (" + ftp.DirectoryFormat() +
                                         ") does not match the folder");
        }
        if (!tlsFingerprint.empty() && ftp.TlsInfo().DataConnections != 3 * kRounds)
            throw std::runtime_error("not every data connection was TLS");
        ftp.Disconnect();
    } catch (const std::exception& e) {
        w.error = e.what();
    }
}

void runFourEngines(const RealFtpServer::Options& options, const std::string& tlsFingerprint)
{
    QF_START_REAL_FTP_SERVER_WITH(server, RealFtpServer::PureFtpd, options);
    std::vector<Worker> workers(kEngines);
    for (int i = 0; i < kEngines; ++i) {
        workers[size_t(i)].index = i;
        ASSERT_TRUE(server->makeHomeDir(folderOf(i)));
    }
    std::latch ready(kEngines);
    std::vector<std::thread> threads;
    for (auto& w : workers)
        threads.emplace_back([&] { runEngine(*server, w, ready, tlsFingerprint); });
    for (auto& t : threads)
        t.join();

    for (const auto& w : workers) {
        SCOPED_TRACE("engine " + std::to_string(w.index));
        EXPECT_EQ(w.error, "");
        for (int round = 0; round < kRounds; ++round)
            EXPECT_EQ(ReadWholeFile(fs::path(server->homeDir()) / folderOf(w.index) /
                                    ("round" + std::to_string(round) + ".bin")),
                      payload(w.index, round));
        // Each engine's wait hook ran, and only for that engine's own waits.
        EXPECT_GT(w.turns, 0);
        EXPECT_EQ(w.foreignTurns, 0);
        EXPECT_EQ(w.lookups, std::vector<std::string>{"engine" + std::to_string(w.index) + ".quenfall.test"});
    }
}

TEST(EngineThreads, FourEnginesTransferAndListAtOnce) { runFourEngines(RealFtpServer::Options(), ""); }

// The same over TLS: OpenSSL runs on four threads at once, one context per engine.
TEST(EngineThreads, FourTlsEnginesTransferAndListAtOnce)
{
    std::string why;
    const TlsTestCerts* certs = TlsTestCerts::Get(&why);
    ASSERT_TRUE(certs) << why;
    RealFtpServer::Options options;
    ASSERT_TRUE(TlsServerOptions(RealFtpServer::PureFtpd, *certs, TlsServerSetup(), options, &why)) << why;
    runFourEngines(options, certs->fingerprint(TlsTestCerts::Good));
}

// The program registers its parsers once at start-up; a change later (a test, a plug-in)
// must not pull the table away under a listing being detected on another thread.
// A parser that recognises nothing: adding and removing it changes no detection.
class NeverMineParser : public TIdFTPListBase {
public:
    static std::string GetIdent() { return "Never Mine"; }
};

TEST(EngineThreads, ParserRegistryChangesWhileListingsAreDetected)
{
    const TIdFTPListParserRef unix = FindFTPListParser("Unix");
    const TIdFTPListParserRef extra = QF_LIST_PARSER(NeverMineParser);
    ASSERT_NE(unix, nullptr);
    const TIdStrings lines = {"-rw-r--r--   1 owner    group        1234 Jan 01 2001 a.txt"};
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back([&] {
            while (!done) {
                const TIdFTPListParserRef chosen = IdChooseListParser(lines, "", true);
                if (!chosen || chosen->GetIdent() != "Unix")
                    ++wrong;
            }
        });
    for (int i = 0; i < 300; ++i) {
        RegisterFTPListParser(extra);
        UnregisterFTPListParser(extra);
    }
    done = true;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(FindFTPListParser("Never Mine"), nullptr);
}

} // namespace
