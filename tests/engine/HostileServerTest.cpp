// Misbehaving servers and bad input: no command smuggled in, nothing on disk destroyed,
// every wait bounded, the first cause reported, names sent back in the server's own bytes.
#include "EngineTestUtil.h"
#include "TestScopes.h"

#include "IdLogEvent.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a comparison with real content also
// fails when the file is missing.
std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Declaration order matters: the client takes its port from srv, and dir takes its path from tmp.
// Passive mode is set for each test because the transfer scripts here answer PASV.
class Hostile : public ::testing::Test {
protected:
    ScriptedFtpServer srv;
    std::unique_ptr<TIdFTP> ftp = makeFtp(srv.port());
    qf_test::TempDir tmp{"qf-hostile"};
    fs::path dir = tmp.path();

    void SetUp() override
    {
        ASSERT_TRUE(tmp.valid());
        ftp->SetPassive(true);
    }
};

// ---- 1. No second command gets onto the wire ----

TEST_F(Hostile, LineBreaksAndNulNeverReachTheWireOnAnyCommandPath)
{
    // The source must exist, or the Put calls could fail over the missing file before the remote
    // name is looked at.
    std::ofstream(dir / "up.txt") << "data";
    const std::string bad = "r\r\nDELE victim";
    plainLogin(srv).on("NOOP", "200 still in step").on("QUIT", "221 Goodbye");
    srv.start();
    ftp->Connect();
    // One entry for each way a name can become part of a command. The label goes into the trace,
    // so a failure says which path let the name through.
    const std::vector<std::pair<std::string, std::function<void()>>> calls = {
        {"Put file", [&] { ftp->Put((dir / "up.txt").string(), bad); }},
        {"Put append", [&] { ftp->Put((dir / "up.txt").string(), bad, true); }},
        {"Get file", [&] { ftp->Get(bad, (dir / "got").string(), true, false); }},
        {"Get stream",
         [&] {
             TIdStringStream s;
             ftp->Get(bad, s, false);
         }},
        {"List", [&] { ftp->List(nullptr, bad); }},
        {"Delete NUL", [&] { ftp->Delete(std::string("a\0DELE b", 8)); }},
    };
    // The script has nothing between the login and NOOP. The name must therefore be refused before
    // any preparation for the transfer, such as PASV, is sent.
    for (const auto& [what, call] : calls) {
        SCOPED_TRACE(what);
        EXPECT_THROW(call(), EIdCommandInjection);
    }
    // The refusal also comes before the local file is created.
    EXPECT_FALSE(fs::exists(dir / "got"));
    ftp->Noop();
    ftp->Disconnect();
    expectDialogue(srv);
}

TEST_F(Hostile, InvalidUtf8IsReplacedAndTheLogShowsTheBytesSent)
{
    TIdLogEvent log;
    Lines sent;
    log.OnSent = [&](const std::string& l) { sent.push_back(l); };
    ftp->Intercept = &log;
    plainLogin(srv).dialogue(
        {{"CWD a??DELE b", "550 no"}, {"MKD x??y???z??", "550 no"}, {"RMD caf?", "550 no"}, {"QUIT", "221 Goodbye"}});
    srv.start();
    ftp->Connect();
    // The first pass sends CWD and MKD in the 8-bit encoding, the second sends RMD in UTF-8, so
    // the replacement is checked in both.
    for (const bool utf8 : {false, true}) {
        // Overlong LF, overlong CR, overlong NUL, a lone continuation byte.
        const TIdTextEncoding enc = utf8 ? TIdTextEncoding::EncUTF8 : TIdTextEncoding::Enc8Bit;
        if (!utf8) {
            EXPECT_EQ(ftp->SendCmd("CWD a\xC0\x8A"
                                   "DELE b",
                                   -1, enc),
                      550);
            EXPECT_EQ(ftp->SendCmd("MKD x\xC0\x8Dy\xE0\x80\x8Az\xC0\x80", -1, enc), 550);
        } else {
            EXPECT_EQ(ftp->SendCmd("RMD caf\xE9", -1, enc), 550);
        }
    }
    ftp->Disconnect();
    expectDialogue(srv);
    // The last four lines are compared so that the login does not matter. The log has to show the
    // question marks that went out, not the bytes passed in.
    EXPECT_EQ(Lines(sent.end() - 4, sent.end()), (Lines{"CWD a??DELE b", "MKD x??y???z??", "RMD caf?", "QUIT"}));
}

// The delimiter is whatever character the server uses, so "!" works like "|". The function is
// static and needs no connection. Zero, a negative number, text and a missing delimiter raise
// instead of yielding a port.
TEST(HostilePassiveReply, EpsvPortIsOneTheReplyNames)
{
    EXPECT_EQ(TIdFTP::ParseEpsvReply("Entering Extended Passive Mode (|||50001|)"), 50001);
    EXPECT_EQ(TIdFTP::ParseEpsvReply("ok (!!!21!)"), 21);
    // Out of range would once wrap round to another port (70000 to 4464).
    for (const char* bad : {"(|||70000|)", "(|||0|)", "(|||-1|)", "(|||x|)", "(||)", "no brackets"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(TIdFTP::ParseEpsvReply(bad), EConvertError);
    }
}

// ---- 2. A download never destroys what is on disk ----

TEST_F(Hostile, RefusedDownloadLeavesTheDiskAsItWas)
{
    // Comparing the old content later shows whether the file was emptied or replaced before the
    // server had agreed to send.
    const std::string old(800, 'o');
    std::ofstream(dir / "keep.bin", std::ios::binary) << old;
    fs::create_directories(dir / "folder");
    // Opening a FIFO for writing blocks until a reader appears, so the kind of file has to be
    // checked before it is opened, or the test would hang.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // Each refusal comes after PASV and before any data connection, the point at which a client
    // that opens its target early has already changed the disk.
    plainLogin(srv)
        .pasv()
        .expect("RETR keep.bin")
        .send("550 Permission denied")
        .pasv()
        .expect("RETR new.bin")
        .send("550 No such file")
        .pasv()
        .expect("RETR stall.bin")
        .send("425 Can't open data connection")
        .on("NOOP", "200 ok")
        .on("QUIT", "221 Goodbye");
    srv.start();
    ftp->Connect();
    EXPECT_THROW(ftp->Get("keep.bin", (dir / "keep.bin").string(), true, false), EIdReplyRFCError);
    EXPECT_THROW(ftp->Get("new.bin", (dir / "new.bin").string(), true, false), EIdReplyRFCError);
    EXPECT_THROW(ftp->Get("stall.bin", (dir / "stall.bin").string(), true, false), EIdReplyRFCError);
    // A folder or a device of that name is refused before anything is sent.
    for (const char* name : {"folder", "fifo"}) {
        SCOPED_TRACE(name);
        try {
            ftp->Get(name, (dir / name).string(), true, false);
            ADD_FAILURE() << "no exception";
        } catch (const EIdFTPBadDestination& e) {
            EXPECT_NE(e.Message.find((dir / name).string()), std::string::npos) << e.Message;
        }
    }
    ftp->Noop();
    ftp->Disconnect();
    expectDialogue(srv);
    EXPECT_EQ(readFile(dir / "keep.bin"), old);
    EXPECT_FALSE(fs::exists(dir / "new.bin"));
    EXPECT_FALSE(fs::exists(dir / "stall.bin"));
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
}

// ---- 3. Every wait ends ----

TEST_F(Hostile, BlankLinesAndATrickledReplyDoNotHoldTheClient)
{
    // The drips come every 100 ms, well within 400 ms. A time-out that restarts with each arriving
    // byte would not expire while they last, so the limit has to cover the reply as a whole.
    ftp->ReadTimeout = 400;
    // Builds a script step that sends the same piece 40 times. Both values are captured by copy,
    // because the step runs later, when the call to drip has long returned.
    const auto drip = [](std::string piece, int everyMs) {
        return [piece, everyMs](int fd) {
            for (int i = 0; i < 40; ++i) {
                // MSG_NOSIGNAL turns a send to a closed socket into an error return. Without it,
                // SIGPIPE would end the whole test program.
                if (::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) < 0)
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
            }
        };
    };
    // The QUIT arrives while the server still drips; it reads it afterwards.
    plainLogin(srv).expect("NOOP").run(drip("\r\n", 100)).expect("QUIT");
    srv.start();
    ftp->Connect();
    auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(ftp->Noop(), EIdReadTimeout);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, std::chrono::milliseconds(3000)); // 40 blank lines take 4 s
    ftp->Disconnect();
    expectDialogue(srv);

    // The same limit for a multi-line reply: "211-Status" opens it, and the lines that follow lack
    // the "211 " that would end it, so the client must stop although each line is acceptable.
    ScriptedFtpServer s2;
    auto f2 = makeFtp(s2.port());
    plainLogin(s2);
    f2->ReadTimeout = 400;
    s2.expect("NOOP").send("211-Status").run(drip(" more\r\n", 150)).expect("QUIT");
    s2.start();
    f2->Connect();
    start = std::chrono::steady_clock::now();
    EXPECT_THROW(f2->Noop(), EIdReadTimeout);
    waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, std::chrono::milliseconds(4000)); // 40 lines take 6 s
    f2->Disconnect();
    expectDialogue(s2);
}

TEST_F(Hostile, StalledDownloadKeepsTheBytesOfItsUnfinishedBlock)
{
    ftp->TransferTimeout = 300;
    // Too little to fill a block, so the bytes are still held in memory when the time-out strikes
    // and must be written out before the exception leaves Get.
    const std::string part(1000, 'p');
    plainLogin(srv)
        .pasv()
        .expect("RETR slow.bin")
        .send("150 ok")
        .dataAccept()
        .dataSend(part)
        .pause(1200)
        .send("426 Connection closed; transfer aborted.")
        .dataClose()
        .expect("QUIT");
    srv.start();
    ftp->Connect();
    EXPECT_THROW(ftp->Get("slow.bin", (dir / "slow.bin").string(), true, false), EIdReadTimeout);
    ftp->Disconnect();
    expectDialogue(srv);
    EXPECT_EQ(readFile(dir / "slow.bin"), part);
}

// ---- 5. The first cause is the error the user sees ----

TEST_F(Hostile, LocalWriteFailureIsTheErrorNotTheServersReply)
{
    // Stands in for a full disk: the first write raises, while the server still has data to send.
    struct FullDisk : TIdStringStream {
        void Write(const char*, size_t) override { throw EIdException("Cannot write file: No space left on device"); }
    } full;
    TIdLogEvent log;
    Lines received;
    log.OnReceived = [&](const std::string& l) { received.push_back(l); };
    ftp->Intercept = &log;
    plainLogin(srv)
        .pasv()
        .expect("RETR big")
        .send("150 ok")
        .dataAccept()
        .dataSend(std::string(40000, 'x'))
        .send("426 Failure writing network stream.")
        .dataClose()
        .on("NOOP", "200 ok")
        .on("QUIT", "221 Goodbye");
    srv.start();
    ftp->Connect();
    try {
        ftp->Get("big", full, false);
        FAIL() << "no exception";
    } catch (const EIdException& e) {
        // The server's 426 is a consequence of the client breaking off, so the local cause has to
        // win over it.
        EXPECT_EQ(e.Message, "Cannot write file: No space left on device");
    }
    ftp->Noop(); // the reply was read: still in step
    ftp->Disconnect();
    expectDialogue(srv);
    // The 426 shows up in the log though not in the exception, which proves that it was read and
    // not left for the next command.
    EXPECT_NE(std::find(received.begin(), received.end(), "426 Failure writing network stream."), received.end());
}

TEST_F(Hostile, AfterALocalFailureTheServersSilenceIsNotAwaitedAWholeReadTimeOut)
{
    // The read time-out is ten minutes and the server never answers the broken-off RETR:
    // the engine must give up on that answer within the seconds the script waits for the
    // next command, and stay in step for it.
    struct FullDisk : TIdStringStream {
        void Write(const char*, size_t) override { throw EIdException("Cannot write file: No space left on device"); }
    } full;
    ftp->ReadTimeout = 600000;
    plainLogin(srv)
        .pasv()
        .expect("RETR big")
        .send("150 ok")
        .dataAccept()
        .dataSend(std::string(40000, 'x'))
        .on("QUIT", "221 Goodbye")
        .close(); // a client still waiting then fails instead of hanging the test
    srv.start();
    ftp->Connect();
    try {
        ftp->Get("big", full, false);
        FAIL() << "no exception";
    } catch (const EIdException& e) {
        EXPECT_EQ(e.Message, "Cannot write file: No space left on device");
    }
    // Giving up on the missing answer must not cost the connection; the QUIT that follows still
    // has to reach the server.
    EXPECT_TRUE(ftp->Connected());
    ftp->Disconnect();
    expectDialogue(srv);
}

TEST_F(Hostile, UploadTheServerBreaksOffReportsTheServersReason)
{
    // The data connection dropped by the server is explained by its reply.
    plainLogin(srv)
        .pasv()
        .expect("STOR big")
        .send("150 ok")
        .dataAccept()
        .dataClose()
        .send("552 Quota exceeded")
        .on("NOOP", "200 ok")
        .on("QUIT", "221 Goodbye");
    srv.start();
    ftp->Connect();
    // 16 MiB is far more than socket buffers usually hold, so the client is still writing when the
    // server drops the connection and cannot finish unnoticed.
    TIdStringStream source(std::string(16 << 20, 'u'));
    try {
        ftp->Put(source, "big", false, -1);
        FAIL() << "no exception";
    } catch (const EIdReplyRFCError& e) {
        // The reverse of a local write failure: the client sees just a broken data connection, and
        // the 552 says why, so the reply is the error to report.
        EXPECT_EQ(e.ErrorCode, 552);
    }
    ftp->Noop();
    ftp->Disconnect();
    expectDialogue(srv);
}

TEST_F(Hostile, ShortBinaryDownloadIsIncompleteAndKeepsItsPart)
{
    // The script contains no SIZE, so the expected length can come from nowhere but the "(100000
    // bytes)" in the 150 line. The closing 226 claims success and must not hide the missing 40000
    // bytes.
    plainLogin(srv)
        .on("TYPE I", "200 ok")
        .pasv()
        .expect("RETR short.bin")
        .send("150 Opening BINARY mode data connection for short.bin (100000 bytes).")
        .dataAccept()
        .dataSend(std::string(60000, 's'))
        .dataClose()
        .send("226 Transfer complete.")
        .pasv()
        .expect("RETR whole.bin")
        .send("150 Opening BINARY mode data connection for whole.bin (5 bytes).")
        .dataAccept()
        .dataSend("whole")
        .dataClose()
        .send("226 Transfer complete.")
        .on("QUIT", "221 Goodbye");
    srv.start();
    ftp->Connect();
    // In binary mode the bytes that arrive can be compared with the announced size; text mode may
    // convert line ends and change the count.
    ftp->SetTransferType(TIdFTPTransferType::ftBinary);
    try {
        ftp->Get("short.bin", (dir / "short.bin").string(), true, false);
        FAIL() << "no exception";
    } catch (const EIdFTPIncompleteTransfer& e) {
        EXPECT_EQ(e.Message, "Incomplete transfer: 60000 of 100000 bytes arrived.");
    }
    // 5 of 5 bytes arrive, so the check lets a complete file pass, and the failure before it has
    // left the connection usable.
    ftp->Get("whole.bin", (dir / "whole.bin").string(), true, false);
    ftp->Disconnect();
    expectDialogue(srv);
    EXPECT_EQ(fs::file_size(dir / "short.bin"), 60000u);
    EXPECT_EQ(readFile(dir / "whole.bin"), "whole");
}

// ---- Names on a server that does not announce UTF8 ----

TEST_F(Hostile, ListedNamesGoBackInTheServersOwnBytes)
{
    // One name stored in UTF-8 (as vsftpd keeps them), one in Latin-1.
    const std::string utf8Name = "Bericht M\xC3\xA4rz.pdf";
    // The same letter as in the UTF-8 name, stored as the single byte E4 instead of C3 A4.
    const std::string latin1Bytes = "alt M\xE4rz.txt";
    // What callers get to see: the listing turns E4 into C3 A4, so both names reach the program as
    // UTF-8.
    const std::string latin1Text = "alt M\xC3\xA4rz.txt";
    plainLogin(srv, "211 no features")
        .pasv()
        .expect("LIST")
        .send("150 Here comes the listing")
        .dataAccept()
        .dataSend("-rw-r--r--    1 ftp      ftp             3 Mar 01  2024 " + utf8Name +
                  "\r\n"
                  "-rw-r--r--    1 ftp      ftp             3 Mar 01  2024 " +
                  latin1Bytes + "\r\n")
        .dataClose()
        .send("226 Directory send OK.")
        .dialogue({{"TYPE I", "200 ok"},
                   {"SIZE " + utf8Name, "213 3"},
                   {"TYPE A", "200 ok"},
                   {"TYPE I", "200 ok"},
                   {"SIZE " + latin1Bytes, "213 3"},
                   {"TYPE A", "200 ok"},
                   {"MKD neu M\xC3\xA4rz", "257 created"},
                   {"QUIT", "221 Goodbye"}});
    srv.start();
    ftp->Connect();
    // Without this precondition the test would prove nothing, since a UTF-8 session has no need to
    // choose between two byte forms.
    ASSERT_EQ(ftp->CurrentEncoding(), TIdTextEncoding::Enc8Bit);
    ftp->List(nullptr);
    TIdFTPListItems& items = ftp->DirectoryListing();
    ASSERT_EQ(items.Count(), 2);
    EXPECT_EQ(items[0].FileName(), utf8Name);
    EXPECT_EQ(items[1].FileName(), latin1Text);
    // Both names hold C3 A4 in memory, yet the first must go out unchanged and the second as E4.
    // The text alone does not tell which, so the client has to know how each name arrived in the
    // listing.
    EXPECT_EQ(ftp->Size(items[0].FileName()), 3);
    EXPECT_EQ(ftp->Size(items[1].FileName()), 3);
    // This name was not in the listing, so there is no original byte form to return to.
    ftp->MakeDir("neu M\xC3\xA4rz"); // typed: UTF-8
    ftp->Disconnect();
    expectDialogue(srv);
}

} // namespace
