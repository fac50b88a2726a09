// Replies, codes and the command channel's failure modes, checked against a scripted server.
#include "EngineTestUtil.h"
#include "IdAntiFreeze.h"

#include <gtest/gtest.h>

namespace {

// One row of the parser table: the raw lines handed to SetReply, the code expected from them, and
// the text lines left once code and separator are cut off.
struct ReplyCase {
    std::vector<std::string> lines;
    std::string code;
    std::vector<std::string> text;
};

// In the Features row, "211-Features:" and "211 End" each lose their first four characters, while
// "MDTM" carries no code and stays whole. A bare "250" still yields one text line, an empty one,
// so code that reads the first text line finds an entry.
TEST(ReplyParser, SplitsCodeAndText)
{
    const std::vector<ReplyCase> cases = {
        {{"220 Service ready"}, "220", {"Service ready"}},
        {{"211-Features:", "MDTM", "SIZE", "211 End"}, "211", {"Features:", "MDTM", "SIZE", "End"}},
        {{"250"}, "250", {""}},
        {{"230-Welcome", "230-second", "other text", "230 done"}, "230", {"Welcome", "second", "other text", "done"}},
        {{"550 No such file"}, "550", {"No such file"}},
    };
    for (const auto& c : cases) {
        TIdReplyFTP r;
        r.SetReply(c.lines);
        EXPECT_EQ(r.Code, c.code) << c.lines.front();
        EXPECT_EQ(r.Text, c.text) << c.lines.front();
    }
}

TEST(ReplyParser, RejectsInvalidCodes)
{
    // "099 too small" starts with three digits and is still refused, so being numeric is not
    // enough for a code.
    for (const char* bad : {"hello", "099 too small", "abc def"}) {
        TIdReplyFTP r;
        try {
            r.SetReply({bad});
            ADD_FAILURE() << bad << " was accepted";
        } catch (const EIdException& e) {
            EXPECT_EQ(std::string(e.ClassName()), "EIdException");
            // A prefix comparison, because the end of the message depends on the rejected input.
            EXPECT_EQ(e.Message.rfind("Reply Code is not valid: ", 0), 0u) << e.Message;
        }
    }
    // A reply that was never filled reads as code 0 instead of raising.
    EXPECT_EQ(TIdReplyFTP().NumericCode(), 0);
}

// The server is declared before the client because makeFtp needs its port. A test first queues the
// whole script, then starts the server, then connects, and checks the dialogue last.
class CommandChannel : public ::testing::Test {
protected:
    ScriptedFtpServer srv;
    std::unique_ptr<TIdFTP> ftp = makeFtp(srv.port());

    // Opens no connection: it queues the login exchange in the script, and ftp->Connect() plays it
    // later.
    void connect(const std::string& feat = "211 no features") { plainLogin(srv, feat); }
};

TEST_F(CommandChannel, MultiLineReplyEndsOnlyAtItsOwnEndLine)
{
    connect();
    // Leading blank lines, a middle line with the same code and "-", and one with another code.
    srv.expect("STAT")
        .send("\n   \n211-Status of server\n211-still going\n212 not the end\n  indented\n211 End")
        .on("NOOP", "200 ok")
        .on("QUIT", "221 Goodbye");
    srv.start();
    ftp->Connect();
    EXPECT_EQ(ftp->SendCmd("STAT", 211), 211);
    // The blank lines leave no entry and the indented line is trimmed. "212 not the end" keeps its
    // number, because 212 is not the code this reply opened with.
    EXPECT_EQ(ftp->LastCmdResult().Text,
              (std::vector<std::string>{"Status of server", "still going", "212 not the end", "indented", "End"}));
    // Had the STAT reply been cut short at an earlier line, its remainder would be read here
    // instead of "200 ok".
    EXPECT_EQ(ftp->SendCmd("NOOP", 200), 200);
    ftp->Disconnect();
    expectDialogue(srv);
}

TEST_F(CommandChannel, RefusalRaisesServerTextAndKeepsConnection)
{
    connect();
    srv.dialogue(
        {{"DELE x", "550 Permission denied"}, {"NOOP", "200 ok"}, {"DELE y", "550 nope"}, {"QUIT", "221 Goodbye"}});
    srv.start();
    ftp->Connect();
    try {
        ftp->SendCmd("DELE x", 250);
        FAIL() << "no exception";
    } catch (const EIdReplyRFCError& e) {
        EXPECT_EQ(e.ErrorCode, 550);
        // The message is the server's text without the code, closed by a newline.
        EXPECT_EQ(e.Message, "Permission denied\n");
        EXPECT_STREQ(e.ClassName(), "EIdReplyRFCError");
    }
    EXPECT_TRUE(ftp->Connected());
    EXPECT_EQ(ftp->SendCmd("NOOP", 200), 200);
    // Accepting every code never raises for a refusal.
    EXPECT_EQ(ftp->SendCmd("DELE y", -1), 550);
    ftp->Disconnect();
    expectDialogue(srv);
}

TEST_F(CommandChannel, Reply421ClosesEvenWhenEveryCodeIsAccepted)
{
    connect();
    srv.on("NOOP", "421 Service closing");
    srv.start();
    ftp->Connect();
    // -1 accepts every code, yet 421 still raises, since the server has ended the session.
    EXPECT_THROW(ftp->SendCmd("NOOP", -1), EIdFTPServiceNotAvailable);
    EXPECT_FALSE(ftp->Connected());
    // A client that was connected once reports a closed connection here, unlike one that was never
    // connected, which raises EIdNotConnected.
    try {
        ftp->SendCmd("NOOP", -1);
        FAIL() << "no exception";
    } catch (const EIdConnClosedGracefully& e) {
        EXPECT_EQ(e.Message, "Connection Closed Gracefully.");
    }
    expectDialogue(srv); // no QUIT after a 421
}

TEST_F(CommandChannel, GarbageReplyKeepsConnectionWithoutResync)
{
    connect();
    srv.dialogue({{"NOOP", "hello"}, {"NOOP", "200 ok"}, {"QUIT", "221 Goodbye"}});
    srv.start();
    ftp->Connect();
    try {
        ftp->SendCmd("NOOP", 200);
        FAIL() << "no exception";
    } catch (const EIdException& e) {
        // The message quotes just the first four characters, so "hello" appears as "hell".
        EXPECT_EQ(e.Message, "Reply Code is not valid: hell");
    }
    EXPECT_EQ(ftp->SendCmd("NOOP", 200), 200);
    ftp->Disconnect();
    expectDialogue(srv);
}

TEST_F(CommandChannel, ReadTimeoutThenLateReplyAnswersNextCommand)
{
    connect();
    // The reply comes after 600 ms, against a read time-out of 200 ms, so it is still on its way
    // when the exception is raised.
    srv.expect("NOOP").pause(600).send("200 late").on("PWD", "257 \"/\"").on("QUIT", "221 Goodbye");
    srv.start();
    ftp->Connect();
    ftp->ReadTimeout = 200;
    try {
        ftp->SendCmd("NOOP", 200);
        FAIL() << "no exception";
    } catch (const EIdReadTimeout& e) {
        EXPECT_EQ(e.Message, "Read timed out.");
    }
    // Long enough to cover the rest of the pause; with 200 ms the next command could time out as
    // well.
    ftp->ReadTimeout = 5000;
    EXPECT_TRUE(ftp->Connected());
    // The late reply is taken as the reply to the next command.
    EXPECT_EQ(ftp->SendCmd("PWD", -1), 200);
    ftp->Disconnect();
    expectDialogue(srv);
}

TEST_F(CommandChannel, RefusesLineBreaksAndNulWithoutWriting)
{
    connect();
    srv.on("NOOP", "200 ok").on("QUIT", "221 Goodbye");
    srv.start();
    ftp->Connect();
    // The explicit length 8 keeps the NUL and the "b" behind it. Built from the plain literal, the
    // string would stop at "DELE a" and be a valid command.
    for (const std::string& bad :
         {std::string("DELE a\r\nRMD /"), std::string("DELE a\nRMD /"), std::string("DELE a\0b", 8)}) {
        try {
            ftp->SendCmd(bad, -1);
            FAIL() << "sent a command with a line break";
        } catch (const EIdCommandInjection& e) {
            EXPECT_FALSE(e.Message.empty());
        }
    }
    EXPECT_EQ(ftp->SendCmd("NOOP", 200), 200);
    ftp->Disconnect();
    expectDialogue(srv); // no DELE reached the wire
}

TEST_F(CommandChannel, HostileRepliesRaiseInsteadOfGrowing)
{
    connect();
    // 70000 bytes without a line end: waiting for the end of the line would mean buffering without
    // limit.
    srv.expect("NOOP").sendRaw(std::string(70000, 'x'));
    srv.start();
    ftp->Connect();
    EXPECT_THROW(ftp->SendCmd("NOOP", -1), EIdReplyTooLarge);
    EXPECT_FALSE(ftp->Connected());
    ftp->Disconnect(); // already closed: no QUIT
    expectDialogue(srv);
}

TEST_F(CommandChannel, EndlessMultiLineReplyIsCut)
{
    connect();
    // Each line is short and well formed, so a limit on line length would not catch this. About 1
    // MB arrives in 100006 lines, none of which has the "211 " that ends the reply.
    std::string many = "211-start\r\n";
    for (int i = 0; i < 100005; ++i)
        many += "211-more\r\n";
    srv.expect("STAT").sendRaw(many);
    srv.start();
    ftp->Connect();
    EXPECT_THROW(ftp->SendCmd("STAT", -1), EIdReplyTooLarge);
    EXPECT_FALSE(ftp->Connected());
    ftp->Disconnect(); // already closed: no QUIT
    expectDialogue(srv);
}

TEST(CommandChannelNoConnection, NeverConnectedRaisesNotConnected)
{
    TIdFTP ftp;
    try {
        ftp.SendCmd("NOOP", -1);
        FAIL() << "no exception";
    } catch (const EIdNotConnected& e) {
        EXPECT_EQ(e.Message, "Not Connected");
    }
    EXPECT_FALSE(ftp.Connected());
    ftp.Disconnect(); // nothing to do, and no exception
}

TEST_F(CommandChannel, AntiFreezeRunsDuringWaitsAndNestedDisconnectEndsThem)
{
    connect();
    srv.expect("NOOP").pause(3000).send("200 too late");
    srv.start();
    ftp->Connect();
    TIdAntiFreeze af;
    ftp->AntiFreeze = &af;
    af.OnlyWhenIdle = false;
    int calls = 0;
    af.OnProcess = [&] {
        // A GUI handler running inside the wait: the user pressed "Trennen".
        if (++calls == 3)
            ftp->Disconnect(false);
    };
    EXPECT_THROW(ftp->SendCmd("NOOP", -1), EIdConnClosedGracefully);
    EXPECT_GE(calls, 3);
    EXPECT_FALSE(ftp->Connected());
    expectDialogue(srv); // the user's disconnect sends no QUIT
}

} // namespace
