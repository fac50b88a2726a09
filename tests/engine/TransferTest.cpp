// Data connections on the wire: passive and active set-up, downloads, uploads, work events,
// resume, the finishing replies and ABOR.
#include "EngineTestUtil.h"
#include "TestScopes.h"

#include <algorithm>
#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Test data in which a lost or swapped block shows. i * 7 alone would repeat every 256 bytes; i /
// 251 shifts the values as the position grows. Byte 0 is 0, byte 256 is (1792 + 1) & 0xFF = 1, and
// byte 32768, the start of the second block, is 130.
std::string pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char((i * 7 + i / 251) & 0xFF);
    return s;
}

// Reads in binary mode so that no byte is converted. A missing file gives an empty string, just
// like an empty one, so a test that cares about the difference has to check for existence as well.
std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Records the work events of a transfer: begin and end as text, the running byte counts as
// numbers. The handlers hold a pointer to this object, so it must not move while the client can
// still call them.
struct WorkLog {
    std::vector<std::string> events;
    std::vector<int64_t> counts;
    void attach(TIdFTP& ftp)
    {
        // max is the total known beforehand. The tests expect 0 for a download and the source's
        // size for an upload, such as "write begin 100000".
        ftp.OnWorkBegin = [this](TIdComponent*, TWorkMode m, int64_t max) {
            events.push_back(std::string(m == TWorkMode::wmRead ? "read" : "write") + " begin " + std::to_string(max));
        };
        // count is the running total, not the size of the latest block.
        ftp.OnWork = [this](TIdComponent*, TWorkMode, int64_t count) { counts.push_back(count); };
        ftp.OnWorkEnd = [this](TIdComponent*, TWorkMode m) {
            events.push_back(std::string(m == TWorkMode::wmRead ? "read" : "write") + " end");
        };
    }
};

// Shared set-up for tests with a data connection. SetUp queues the login; a test then adds the
// rest of the script, starts the server and connects.
class Transfer : public ::testing::Test {
protected:
    ScriptedFtpServer srv;
    // Needs the server's port, so srv has to be declared before it: members are initialised in the
    // order of their declaration.
    std::unique_ptr<TIdFTP> ftp = makeFtp(srv.port());
    Lines statuses;
    WorkLog work;
    qf_test::TempDir tmp{"qf-transfer"};
    // Has to follow tmp for the same reason.
    fs::path dir = tmp.path();

    void SetUp() override
    {
        ASSERT_TRUE(tmp.valid());
        ftp->SetPassive(true);
        // Matches both "Starting FTP transfer" and "Transfer complete" whatever the case of the
        // first letter, and keeps other status texts out of the compared lists.
        ftp->OnStatus = [this](TIdComponent*, TIdStatus, const std::string& t) {
            if (t.find("ransfer") != std::string::npos)
                statuses.push_back(t);
        };
        work.attach(*ftp);
        plainLogin(srv);
    }

    // The user presses "Abbrechen" while the first block is reported.
    void abortOnFirstBlock()
    {
        // Replaces the handler set by WorkLog, so work.counts stays empty in tests that use this.
        // The flag lives inside the lambda and is set before Abort is called, so later blocks, or
        // a report during Abort itself, cannot send a second ABOR.
        ftp->OnWork = [this, aborted = false](TIdComponent*, TWorkMode, int64_t) mutable {
            if (!aborted) {
                aborted = true;
                ftp->Abort();
            }
        };
    }
};

// 70000 bytes are two blocks of 32768 and a rest of 4464, hence the counts 32768, 65536 and 70000.
TEST_F(Transfer, PassiveDownloadReportsBlocksAndTotals)
{
    const std::string data = pattern(70000);
    srv.pasv()
        .expect("RETR big.bin")
        .send("150 Opening")
        .dataAccept()
        .dataSend(data)
        .dataClose()
        .send("226 Transfer complete")
        .on("QUIT", "221 Goodbye");
    srv.start();
    ftp->Connect();
    ftp->Get("big.bin", (dir / "big.bin").string(), true, false);
    // The closing 226 has been read by the time Get returns, so the next command gets its own
    // reply.
    EXPECT_EQ(ftp->LastCmdResult().Code, "226");
    ftp->Disconnect();
    expectDialogue(srv);
    EXPECT_EQ(readFile(dir / "big.bin"), data);
    EXPECT_EQ(work.counts, (std::vector<int64_t>{32768, 65536, 70000}));
    EXPECT_EQ(work.events, (Lines{"read begin 0", "read end"}));
    EXPECT_EQ(statuses, (Lines{"Starting FTP transfer", "Transfer complete"}));
}

TEST_F(Transfer, PasvWithoutBracketsAndAnAnnouncedAddressThatIsIgnored)
{
    // The server names another host; the data connection still goes to the control peer.
    srv.pasv("10,9,9,9", "227 Entering Passive Mode %s")
        .expect("RETR a")
        .send("150 ok")
        .dataAccept()
        .dataSend("abc")
        .dataClose()
        .send("226 done")
        .on("QUIT", "221 Goodbye");
    srv.start();
    ftp->Connect();
    TIdStringStream out;
    ftp->Get("a", out, false);
    ftp->Disconnect();
    expectDialogue(srv);
    EXPECT_EQ(out.DataString(), "abc");
}

// Both functions are static and work on plain text, so no server or fixture is needed.
TEST(PassiveReply, ParsingAndAddressChoice)
{
    struct ParseCase {
        std::string text, ip;
        uint16_t port;
    };
    // The port is the fifth number times 256 plus the sixth: 19 * 256 + 137 = 5001. In the third
    // row 300 is cut to its low 8 bits, 300 - 256 = 44, giving 11266. The last row shows that
    // blanks around the port numbers are accepted, while the one before the address stays in the
    // result.
    const std::vector<ParseCase> parses = {
        {"Entering Passive Mode (192,168,0,5,19,137)", "192.168.0.5", 5001},
        {"Entering Passive Mode 10,1,2,3,4,1", "10.1.2.3", 1025},
        {"Entering Passive Mode (1,2,3,4,300,2", "1.2.3.4", 44 * 256 + 2}, // no ")", low 8 bits
        {"=( 8,8,4,4, 0 , 21 )", " 8.8.4.4", 21},
    };
    for (const auto& c : parses) {
        // Fresh variables for every row, so that a result left from the row before cannot pass for
        // this one.
        std::string ip;
        uint16_t port = 0;
        TIdFTP::ParsePasvReply(c.text, ip, port);
        EXPECT_EQ(ip, c.ip) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
    }
    std::string ip;
    uint16_t port = 0;
    // A field that is not a number, or too few fields, raises an error instead of yielding a port
    // of 0.
    EXPECT_THROW(TIdFTP::ParsePasvReply("Entering Passive Mode (1,2,3,4,x,1)", ip, port), EConvertError);
    EXPECT_THROW(TIdFTP::ParsePasvReply("Entering Passive Mode (1,2,3)", ip, port), EConvertError);

    // peer is the address of the control connection, which takes the place of an announced address
    // that is private while the peer is not.
    struct TargetCase {
        std::string announced, peer;
        bool useControlHost;
        std::string expected;
    };
    const std::vector<TargetCase> targets = {
        {"192.168.0.5", "203.0.113.7", false, "203.0.113.7"},
        {"10.0.0.9", "203.0.113.7", false, "203.0.113.7"},
        {"172.20.1.1", "203.0.113.7", false, "203.0.113.7"},
        {"172.32.1.1", "203.0.113.7", false, "172.32.1.1"},
        {"198.51.100.1", "203.0.113.7", false, "198.51.100.1"}, // routable: used as announced
        {"10.0.0.9", "10.0.0.1", false, "10.0.0.9"},            // peer private too: unchanged
        {"198.51.100.1", "203.0.113.7", true, "203.0.113.7"},
    };
    for (const auto& t : targets)
        EXPECT_EQ(TIdFTP::PassiveTarget(t.announced, t.peer, t.useControlHost), t.expected) << t.announced;
}

// Unlike the 550 in the next test, a 450 to RETR lets Get return normally with nothing written.
// The caller can tell from the "Transfer aborted" status.
TEST_F(Transfer, Passive450MeansNoDataAndNoException)
{
    srv.pasv().expect("RETR busy").send("450 File busy").on("QUIT", "221 Goodbye");
    srv.start();
    ftp->Connect();
    TIdStringStream out;
    ftp->Get("busy", out, false);
    ftp->Disconnect();
    expectDialogue(srv);
    EXPECT_TRUE(out.DataString().empty());
    EXPECT_EQ(statuses, (Lines{"Starting FTP transfer", "Transfer aborted"}));
}

TEST_F(Transfer, RefusedDownloadRaisesAfterReportingAbort)
{
    srv.pasv().expect("RETR missing").send("550 No such file").on("NOOP", "200 ok").on("QUIT", "221 Goodbye");
    srv.start();
    ftp->Connect();
    TIdStringStream out;
    try {
        ftp->Get("missing", out, false);
        FAIL() << "no exception";
    } catch (const EIdReplyRFCError& e) {
        // The message is the reply text without its code, and it ends with a line break.
        EXPECT_EQ(e.Message, "No such file\n");
    }
    EXPECT_EQ(statuses, (Lines{"Starting FTP transfer", "Transfer aborted"}));
    ftp->Noop(); // the connection is still in step
    ftp->Disconnect();
    expectDialogue(srv);
}

// With no bytes to report OnWork is not called, yet begin and end still come as a pair. The local
// file must be created all the same.
TEST_F(Transfer, EmptyFileMakesAnEmptyLocalFile)
{
    srv.pasv().expect("RETR empty").send("150 ok").dataAccept().dataClose().send("226 done").on("QUIT", "221 Goodbye");
    srv.start();
    ftp->Connect();
    ftp->Get("empty", (dir / "empty").string(), true, false);
    ftp->Disconnect();
    expectDialogue(srv);
    EXPECT_TRUE(fs::exists(dir / "empty"));
    EXPECT_EQ(fs::file_size(dir / "empty"), 0u);
    EXPECT_TRUE(work.counts.empty());
    EXPECT_EQ(work.events, (Lines{"read begin 0", "read end"}));
}

// The total is known before the first byte because the source is a file. 100000 bytes are three
// full blocks, 98304, and a rest of 1696.
TEST_F(Transfer, UploadFromBeginningReportsEveryBlock)
{
    const std::string data = pattern(100000);
    std::ofstream(dir / "up.bin", std::ios::binary) << data;
    // The command goes out before the data connection; its reply is read after connecting.
    srv.pasv()
        .expect("STOR up.bin")
        .dataAccept()
        .send("150 go ahead")
        .dataReceive()
        .dataClose()
        .send("226 stored")
        .on("QUIT", "221 Goodbye");
    srv.start();
    ftp->Connect();
    ftp->Put((dir / "up.bin").string()); // destination defaults to the file's name
    ftp->Disconnect();
    expectDialogue(srv);
    EXPECT_EQ(srv.uploaded(), data);
    EXPECT_EQ(work.events, (Lines{"write begin 100000", "write end"}));
    EXPECT_EQ(work.counts, (std::vector<int64_t>{32768, 65536, 98304, 100000}));

    TIdStringStream src("x");
    // A stream has no file name to fall back on. The check comes before anything is sent, as the
    // client is already disconnected here.
    EXPECT_THROW(ftp->Put(src, "", false, -1), EIdFTPUploadFileNameCanNotBeEmpty);
}

// A source that hands out a little at a time still arrives whole, over several send
// calls, and the work events still come per 32 KiB.
TEST_F(Transfer, UploadFromAStreamOfShortReadsKeepsBlockEvents)
{
    // Hands out at most 1000 bytes per call. 32768 is no multiple of 1000, so the client cannot
    // simply report after a read; it has to cut its reports at block boundaries.
    struct Trickle : TIdStringStream {
        using TIdStringStream::TIdStringStream;
        size_t Read(char* buf, size_t len) override { return TIdStringStream::Read(buf, std::min<size_t>(len, 1000)); }
    };
    // 600000 bytes are 18 full blocks, 589824, and a rest of 10176, so 19 reports are expected.
    const std::string data = pattern(600000);
    Trickle src(data);
    srv.pasv()
        .expect("STOR trickle")
        .dataAccept()
        .send("150 go ahead")
        .dataReceive()
        .dataClose()
        .send("226 stored")
        .on("QUIT", "221 Goodbye");
    srv.start();
    ftp->Connect();
    ftp->Put(src, "trickle", false, -1);
    ftp->Disconnect();
    expectDialogue(srv);
    EXPECT_EQ(srv.uploaded(), data);
    std::vector<int64_t> blocks;
    // Stops short of the full size, which is added once after the loop; with "<=" a size that is
    // an exact multiple of 32768 would be listed twice.
    for (int64_t at = 32768; at < int64_t(data.size()); at += 32768)
        blocks.push_back(at);
    blocks.push_back(int64_t(data.size()));
    EXPECT_EQ(work.counts, blocks);
}

// The server answers twice, 426 for the transfer and 226 for ABOR. Both have to be read, or QUIT
// would take the 226 as its own reply. An aborted download returns normally from Get, whereas an
// aborted upload raises.
TEST_F(Transfer, AbortFromOnWorkDuringDownload)
{
    srv.pasv()
        .expect("RETR long")
        .send("150 ok")
        .dataAccept()
        .dataSend(pattern(200000))
        .expect("ABOR")
        .dataClose()
        .send("426 Connection closed; transfer aborted\n226 ABOR command successful")
        .on("QUIT", "221 Goodbye");
    srv.start();
    ftp->Connect();
    abortOnFirstBlock();
    ftp->Get("long", (dir / "long").string(), true, false);
    EXPECT_EQ(fs::file_size(dir / "long"), 32768u); // the block received before the abort stays
    // "Transfer complete" is reported even here; the last entry tells the outcome.
    EXPECT_EQ(statuses, (Lines{"Starting FTP transfer", "Transfer complete", "Transfer aborted"}));
    EXPECT_TRUE(ftp->Connected());
    ftp->Disconnect();
    expectDialogue(srv);
}

// The 150 arrives where a final reply is due. Taking it as final would leave the 226 to be read as
// the answer to PWD; counting it as preliminary and then waiting for two more replies would stall,
// since just one follows.
TEST_F(Transfer, AbortAnsweredWithAStrayPreliminaryLine)
{
    // pure-ftpd's way: a 150 with its statistics, then the answer to ABOR; nothing more.
    srv.pasv()
        .expect("RETR long")
        .send("150 ok")
        .dataAccept()
        .dataSend(pattern(200000))
        .expect("ABOR")
        .dataClose()
        .send("150 0.003 seconds (measured here)\n226 Since you see this ABOR must've succeeded")
        .on("PWD", "257 \"/\"")
        .on("QUIT", "221 Goodbye");
    srv.start();
    ftp->Connect();
    abortOnFirstBlock();
    TIdStringStream out;
    ftp->Get("long", out, false);
    EXPECT_EQ(statuses, (Lines{"Starting FTP transfer", "Transfer complete", "Transfer aborted"}));
    EXPECT_EQ(ftp->RetrieveCurrentDir(), "/"); // still in step
    ftp->Disconnect();
    expectDialogue(srv);
}

// The client closes its data connection first, which ends the server's dataReceive, and sends ABOR
// after that. Put raises once both replies have been read, so the connection can still be used.
TEST_F(Transfer, AbortFromOnWorkDuringUploadRaisesAfterTheReplies)
{
    srv.pasv()
        .expect("STOR up")
        .dataAccept()
        .send("150 ok")
        .dataReceive()
        .dataClose()
        .expect("ABOR")
        .send("426 aborted\n226 ABOR ok")
        .on("QUIT", "221 Goodbye");
    srv.start();
    ftp->Connect();
    abortOnFirstBlock();
    TIdStringStream src(pattern(100000));
    try {
        ftp->Put(src, "up", false, -1);
        FAIL() << "no exception";
    } catch (const EIdConnClosedGracefully& e) {
        EXPECT_EQ(e.Message, "Connection Closed Gracefully.");
    }
    EXPECT_EQ(statuses, (Lines{"Starting FTP transfer", "Transfer complete", "Transfer aborted"}));
    // The code of the second reply shows that the 426 before it was consumed too.
    EXPECT_EQ(ftp->LastCmdResult().Code, "226");
    ftp->Disconnect();
    expectDialogue(srv);
}

// With no transfer running there is a single reply. Waiting for a second one, as after an aborted
// transfer, would block.
TEST_F(Transfer, AbortWithoutTransferSendsAborAndReadsItsReply)
{
    srv.on("ABOR", "225 No transfer to abort").on("QUIT", "221 Goodbye");
    srv.start();
    ftp->Connect();
    ftp->Abort();
    EXPECT_EQ(ftp->LastCmdResult().Code, "225");
    ftp->Disconnect();
    expectDialogue(srv);
}

// REST 1 finds out whether the server can resume, and REST 0 sets the position back. The 4 local
// bytes lead to REST 4, and "4567" makes the file 8 bytes long, so the second Get starts at REST 8
// and ends with 10 bytes.
TEST_F(Transfer, ResumeIsProbedOnceAndContinuesAtTheLocalSize)
{
    std::ofstream(dir / "part", std::ios::binary) << "0123";
    // The probe goes out before PASV, the real offset between PASV and RETR.
    srv.on("REST 1", "350 Restarting at 1")
        .on("REST 0", "350 Restarting at 0")
        .pasv()
        .on("REST 4", "350 Restarting at 4")
        .expect("RETR part")
        .send("150 ok")
        .dataAccept()
        .dataSend("4567")
        .dataClose()
        .send("226 done")
        .pasv()
        .on("REST 8", "350 Restarting at 8")
        .expect("RETR part")
        .send("150 ok")
        .dataAccept()
        .dataSend("89")
        .dataClose()
        .send("226 done")
        .on("QUIT", "221 Goodbye");
    srv.start();
    ftp->Connect();
    ftp->Get("part", (dir / "part").string(), false, true);
    ftp->Get("part", (dir / "part").string(), false, true); // no second probe
    ftp->Disconnect();
    expectDialogue(srv);
    EXPECT_EQ(readFile(dir / "part"), "0123456789");
}

// Both probes are refused, so the download would have to start from zero and overwrite the file.
// Get raises before sending PASV or RETR, and the local content stays as it was.
TEST_F(Transfer, NoResumeSupportAndAnExistingFileIsRefusedLocally)
{
    std::ofstream(dir / "keep", std::ios::binary) << "mine";
    srv.dialogue(
        {{"REST 1", "500 REST not understood"}, {"REST 0", "500 REST not understood"}, {"QUIT", "221 Goodbye"}});
    srv.start();
    ftp->Connect();
    try {
        ftp->Get("keep", (dir / "keep").string(), false, true);
        FAIL() << "no exception";
    } catch (const EIdFTPFileAlreadyExists& e) {
        EXPECT_EQ(e.Message, "Destination file already exists.");
    }
    EXPECT_EQ(readFile(dir / "keep"), "mine");
    ftp->Disconnect();
    expectDialogue(srv);
}

TEST_F(Transfer, PositionsBeyondFourGibibytes)
{
    // A sparse local file of 5 GiB: the resume offset must not wrap at 32 bits.
    const int64_t big = 5LL * 1024 * 1024 * 1024;
    {
        // The braces close the stream, so the byte is on file before resize_file extends it.
        std::ofstream(dir / "huge", std::ios::binary).put('x');
    }
    // 5 GiB is 5368709120; cut to 32 bits it would become 1073741824, and the REST line would not
    // match the script.
    fs::resize_file(dir / "huge", uint64_t(big));
    srv.on("REST 1", "350 ok")
        .on("REST 0", "350 ok")
        .pasv()
        .on("REST " + std::to_string(big), "350 ok")
        .expect("RETR huge")
        .send("150 ok")
        .dataAccept()
        .dataSend("tail")
        .dataClose()
        .send("226 done")
        .on("QUIT", "221 Goodbye");
    srv.start();
    ftp->Connect();
    ftp->Get("huge", (dir / "huge").string(), false, true);
    ftp->Disconnect();
    expectDialogue(srv);
    EXPECT_EQ(int64_t(fs::file_size(dir / "huge")), big + 4);
    // The count covers the bytes of this transfer, not the offset it started from.
    EXPECT_EQ(work.counts, (std::vector<int64_t>{4}));
}

// In active mode the client listens and the server connects. The stranger gets there before
// dataAccept, so the client has to drop it by its address and go on waiting for the server.
TEST_F(Transfer, ActiveDownloadAcceptsOnlyTheServer)
{
    // SetUp has switched passive mode on.
    ftp->SetPassive(false);
    const std::string data = pattern(5000);
    srv.expectPort()
        .expect("RETR a.bin")
        .send("150 ok")
        .run([this](int) {
            // A stranger (another loopback address) races the server to the listener.
            const std::string line = srv.lastPortLine();
            // The numbers begin after the 5 characters of "PORT "; the last two form the port,
            // high byte first.
            unsigned h[6] = {};
            std::sscanf(line.c_str() + 5, "%u,%u,%u,%u,%u,%u", &h[0], &h[1], &h[2], &h[3], &h[4], &h[5]);
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in from{};
            from.sin_family = AF_INET;
            inet_pton(AF_INET, "127.0.0.2", &from.sin_addr);
            ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(uint16_t(h[4] * 256 + h[5]));
            inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
            ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
            ::send(fd, "evil", 4, MSG_NOSIGNAL);
            ::close(fd);
        })
        .dataAccept()
        .dataSend(data)
        .dataClose()
        .send("226 done")
        .on("QUIT", "221 Goodbye");
    srv.start();
    ftp->Connect();
    TIdStringStream out;
    ftp->Get("a.bin", out, false);
    ftp->Disconnect();
    expectDialogue(srv);
    // Equality also proves that the stranger's "evil" did not get into the file.
    EXPECT_EQ(out.DataString(), data);
    EXPECT_EQ(srv.lastPortLine().rfind("PORT 127,0,0,1,", 0), 0u);
}

// The script has no RETR: a download opens its data connection first, so a refused connection
// means that the command is not sent. The error must come from the connect itself, without waiting
// for a reply that is not due.
TEST_F(Transfer, PassiveConnectFailureRaisesTheRealErrorAtOnce)
{
    // Port 1 on loopback: nothing listens there, so the data connection is refused.
    srv.pasv("127,0,0,1", "227 Entering Passive Mode (127,0,0,1,0,1)").on("NOOP", "200 ok").on("QUIT", "221 Goodbye");
    srv.start();
    ftp->Connect();
    ftp->ReadTimeout = 600000; // a wait for a reply that never comes would hang the test
    TIdStringStream out;
    EXPECT_THROW(ftp->Get("x", out, false), EIdSocketError);
    EXPECT_EQ(statuses, (Lines{"Starting FTP transfer", "Transfer aborted"}));
    // Gets its own 200, which shows that no reply was left unread or still awaited.
    ftp->Noop();
    ftp->Disconnect();
    expectDialogue(srv);
}

} // namespace
