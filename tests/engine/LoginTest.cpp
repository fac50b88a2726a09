// Connecting and logging in: greeting, HOST, USER/PASS, features, SYST, SITE ZONE, QUIT.
#include "EngineTestUtil.h"

#include "IdAntiFreeze.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cmath>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Drives a real TIdFTP client against a scripted server on the local machine. A test first writes
// the whole conversation into srv, the commands it expects and the replies to give, then starts
// the server, connects, and at the end lets expectDialogue check that the exchange went as
// written. A command too many, one left out or one out of order therefore fails the test, even
// where no other check mentions it. Client settings that shape the login have to be made before
// Connect, because Connect runs the whole exchange from HOST to the last TYPE.
class Login : public ::testing::Test {
protected:
    ScriptedFtpServer srv;
    // Must stay declared after srv: members are initialised in declaration order, and makeFtp
    // needs the port of a server that already exists.
    std::unique_ptr<TIdFTP> ftp = makeFtp(srv.port());
    // Sender and text of each status event in order of arrival. The sender is kept only to compare
    // its address.
    std::vector<std::pair<TIdComponent*, std::string>> statuses;

    void SetUp() override
    {
        // Captures the fixture itself, so events raised during Connect and Disconnect land in the
        // same list.
        ftp->OnStatus = [this](TIdComponent* sender, TIdStatus, const std::string& text) {
            statuses.emplace_back(sender, text);
        };
    }
    // Drops the senders and keeps the order, so a test can compare the complete sequence in one
    // go.
    Lines statusTexts() const
    {
        Lines out;
        for (const auto& s : statuses)
            out.push_back(s.second);
        return out;
    }
};

// Covers the undisturbed session from end to end: replies stored by the login, status texts with
// their senders, and one connected and one disconnected event.
TEST_F(Login, PlainLoginTranscriptStatusesAndQuit)
{
    plainLogin(srv).on("QUIT", "221 Bye");
    srv.start();
    int connectedEvents = 0, disconnectedEvents = 0;
    ftp->OnConnected = [&](TIdComponent*) { ++connectedEvents; };
    ftp->OnDisconnected = [&](TIdComponent*) { ++disconnectedEvents; };
    ftp->Connect();
    EXPECT_TRUE(ftp->Connected());
    EXPECT_EQ(ftp->Greeting().Text, Lines{"Scripted server ready"});
    EXPECT_EQ(ftp->LoginMsg().Code, "230");
    EXPECT_EQ(ftp->SystemDesc(), "UNIX Type: L8");
    EXPECT_EQ(ftp->Capabilities(), Lines{"SIZE"});
    ftp->Disconnect();
    EXPECT_FALSE(ftp->Connected());
    expectDialogue(srv);
    // Comparing the whole list also catches a status that is repeated or reported in the wrong
    // order.
    EXPECT_EQ(statusTexts(), (Lines{"Resolving hostname 127.0.0.1.", "Connecting to 127.0.0.1.", "Connected.",
                                    "Connection established", "Disconnecting.", "Disconnected."}));
    // The first two come from the line handler, the rest from the engine.
    ASSERT_EQ(statuses.size(), 6u);
    // Read after Disconnect, so the line handler must still be the same object that reported the
    // first two statuses.
    EXPECT_EQ(statuses[0].first, ftp->IOHandler());
    EXPECT_EQ(statuses[1].first, ftp->IOHandler());
    EXPECT_EQ(statuses[2].first, ftp.get());
    EXPECT_EQ(connectedEvents, 1);
    EXPECT_EQ(disconnectedEvents, 1);
}

TEST_F(Login, HostNameIsSentWithoutBracketsAndBinaryTypeIsAnnounced)
{
    ftp->Host = "localhost";
    ftp->SetTransferType(TIdFTPTransferType::ftBinary); // not connected: nothing sent
    // The chosen type is sent twice, after FEAT and again after SYST. With ftBinary both are TYPE
    // I; the tests that leave the type alone expect TYPE A in both places.
    srv.send("220 ready")
        .dialogue({{"HOST localhost", "220 ok"},
                   {"USER bob", "331 pw"},
                   {"PASS secret", "230 in"},
                   {"FEAT", "500 unknown"},
                   {"TYPE I", "200 ok"},
                   {"SYST", "215 UNIX"},
                   {"TYPE I", "200 ok"},
                   {"QUIT", "221 Goodbye"}});
    srv.start();
    ftp->Connect();
    ftp->Disconnect();
    expectDialogue(srv);
}

// A 120 greeting is not the final one: Connect hands it to OnBannerWarning and reads on until the
// 220, and only then sends HOST.
TEST_F(Login, PreliminaryGreetingThenReady)
{
    Lines warning;
    ftp->OnBannerWarning = [&](TIdComponent*, const Lines& l) { warning = l; };
    srv.send("120 Wait a moment").send("220 Now ready");
    srv.dialogue({{"HOST [127.0.0.1]", "220 ok"},
                  {"USER bob", "230 in"},
                  {"FEAT", "500 no"},
                  {"TYPE A", "200 ok"},
                  {"SYST", "215 UNIX"},
                  {"TYPE A", "200 ok"},
                  {"QUIT", "221 Goodbye"}});
    srv.start();
    ftp->Connect();
    // The warning keeps the reply code in its text, unlike Greeting().Text, which holds the text
    // alone.
    EXPECT_EQ(warning, Lines{"120 Wait a moment"});
    EXPECT_EQ(ftp->Greeting().Code, "220");
    ftp->Disconnect();
    // "USER" answered 230: no PASS.
    expectDialogue(srv);
}

// A 530 in place of the greeting makes Connect throw and close by itself. The script holds no
// commands at all, so even a QUIT would be one too many.
TEST_F(Login, RefusedGreetingClosesWithoutQuit)
{
    srv.send("530 Not welcome here");
    srv.start();
    try {
        ftp->Connect();
        FAIL() << "no exception";
    } catch (const EIdReplyRFCError& e) {
        EXPECT_EQ(e.ErrorCode, 530);
        // The message is the reply text without its code, ended by a line feed.
        EXPECT_EQ(e.Message, "Not welcome here\n");
    }
    EXPECT_FALSE(ftp->Connected());
    expectDialogue(srv);
    // Commands on the closed connection fail as closed, not as never connected.
    EXPECT_THROW(ftp->SendCmd("NOOP"), EIdConnClosedGracefully);
}

// A 500 to HOST is not fatal as long as the connection stays up: the login goes on with USER on
// the same connection.
TEST_F(Login, HostRefusedButConnectedContinues)
{
    srv.send("220 ready")
        .dialogue({{"HOST [127.0.0.1]", "500 HOST not understood"},
                   {"USER bob", "331 pw"},
                   {"PASS secret", "230 in"},
                   {"FEAT", "500 no"},
                   {"TYPE A", "200 ok"},
                   {"SYST", "215 UNIX"},
                   {"TYPE A", "200 ok"},
                   {"QUIT", "221 Goodbye"}});
    srv.start();
    ftp->Connect();
    EXPECT_TRUE(ftp->Connected());
    ftp->Disconnect();
    expectDialogue(srv);
}

// Here the server hangs up on HOST instead of refusing it. Connect must open a second connection
// by itself and go straight to USER there.
TEST_F(Login, ServerDroppingOnHostGetsOneRetryWithoutHost)
{
    srv.send("220 ready")
        .expect("HOST [127.0.0.1]") // the first connection, dropped
        .close()
        .acceptAgain()
        .send("220 ready again")
        .dialogue({{"USER bob", "331 pw"},
                   {"PASS secret", "230 in"},
                   {"FEAT", "500 no"},
                   {"TYPE A", "200 ok"},
                   {"SYST", "215 UNIX"},
                   {"TYPE A", "200 ok"},
                   {"QUIT", "221 Goodbye"}});
    srv.start();
    ftp->Connect();
    EXPECT_TRUE(ftp->Connected());
    // Leaving out HOST applies to the retry alone; the caller's setting is not changed.
    EXPECT_TRUE(ftp->UseHOST);
    // The greeting of the dropped connection, "ready", has been replaced by that of the second
    // one.
    EXPECT_EQ(ftp->Greeting().Text, Lines{"ready again"});
    ftp->Disconnect();
    expectDialogue(srv);
    EXPECT_EQ(srv.connections(), 2);
}

// With no OnNeedAccount handler to supply an account, a 332 ends the login. Connect sends the QUIT
// itself before the exception reaches the caller; the test never calls Disconnect.
TEST_F(Login, AccountRequiredWithoutAccountFailsAndQuits)
{
    srv.send("220 ready")
        .dialogue({{"HOST [127.0.0.1]", "220 ok"},
                   {"USER bob", "331 pw"},
                   {"PASS secret", "332 Need account for login"},
                   {"QUIT", "221 bye"}});
    srv.start();
    try {
        ftp->Connect();
        FAIL() << "no exception";
    } catch (const EIdReplyRFCError& e) {
        EXPECT_EQ(e.ErrorCode, 332);
        EXPECT_EQ(e.Message, "Need account for login\n");
    }
    EXPECT_FALSE(ftp->Connected());
    expectDialogue(srv);
}

TEST_F(Login, AccountFromEventIsSent)
{
    // The handler fills in the string it is given by reference, and that value goes out as ACCT.
    // The 230 to ACCT then completes the login just as one to PASS would.
    ftp->OnNeedAccount = [](TIdComponent*, std::string& acct) { acct = "billing"; };
    srv.send("220 ready")
        .dialogue({{"HOST [127.0.0.1]", "220 ok"},
                   {"USER bob", "331 pw"},
                   {"PASS secret", "332 Need account"},
                   {"ACCT billing", "230 in"},
                   {"FEAT", "500 no"},
                   {"TYPE A", "200 ok"},
                   {"SYST", "215 UNIX"},
                   {"TYPE A", "200 ok"},
                   {"QUIT", "221 Goodbye"}});
    srv.start();
    ftp->Connect();
    ftp->Disconnect();
    expectDialogue(srv);
}

// Servers that know neither FEAT nor SYST can still be used: both 500 replies are passed over, and
// the properties fall back to "Unknown", no capabilities, no MLSD and the 8-bit encoding.
TEST_F(Login, Syst500AndFeat500)
{
    srv.send("220 ready")
        .dialogue({{"HOST [127.0.0.1]", "220 ok"},
                   {"USER bob", "331 pw"},
                   {"PASS secret", "230 in"},
                   {"FEAT", "500 FEAT not understood"},
                   {"TYPE A", "200 ok"},
                   {"SYST", "500 SYST not understood"},
                   {"TYPE A", "200 ok"},
                   {"QUIT", "221 Goodbye"}});
    srv.start();
    ftp->Connect();
    EXPECT_EQ(ftp->SystemDesc(), "Unknown");
    EXPECT_TRUE(ftp->Capabilities().empty());
    EXPECT_FALSE(ftp->CanUseMLS());
    EXPECT_EQ(ftp->CurrentEncoding(), TIdTextEncoding::Enc8Bit);
    ftp->Disconnect();
    expectDialogue(srv);
}

// Each line of the FEAT reply switches something on: CLNT makes the client introduce itself, MLST
// allows MLSD, MODE Z allows compression and UTF8 changes the encoding. The script has no further
// command for UTF8, so the FEAT line alone must do it.
TEST_F(Login, FeaturesSwitchOnClntMlsdAndUtf8)
{
    srv.send("220 ready")
        .dialogue(
            {{"HOST [127.0.0.1]", "220 ok"},
             {"USER bob", "331 pw"},
             {"PASS secret", "230 in"},
             {"FEAT", "211-Extensions supported:\n CLNT\n MLST type*;size*;modify*;\n LANG EN*;DE\n MODE Z\n UTF8\n "
                      "EPRT\n211 END"},
             {"CLNT Quenfall 5.1", "200 Noted"},
             {"TYPE A", "200 ok"},
             {"SYST", "215 UNIX"},
             {"TYPE A", "200 ok"},
             {"QUIT", "221 Goodbye"}});
    srv.start();
    ftp->Connect();
    EXPECT_TRUE(ftp->CanUseMLS());
    EXPECT_TRUE(ftp->IsCompressionSupported());
    EXPECT_EQ(ftp->LangSupport(), (Lines{"EN*", "DE"}));
    // The facts are split at the semicolons, and the one that ends "modify*;" must not add an
    // empty fourth entry.
    EXPECT_EQ(ftp->ExtFacts("MLST"), (Lines{"type*", "size*", "modify*"}));
    EXPECT_EQ(ftp->CurrentEncoding(), TIdTextEncoding::EncUTF8);
    ftp->Disconnect();
    expectDialogue(srv);
}

// A typed non-ASCII name goes out as UTF-8 in both modes and comes back unchanged; a name the
// server sent in one byte per character goes back in the very bytes it used.
TEST(LoginEncoding, NonAsciiNamesRoundTripInBothModes)
{
    // The literals are split before the "e" because a hex escape takes in every hex digit that
    // follows: "\x9Fe" would be read as a single, too large character.
    const std::string name = "Gr\xC3\xBC\xC3\x9F"
                             "e \xC3\xA9t\xC3\xA9"; // "Grüße été" in UTF-8
    const std::string latin1 = "Gr\xFC\xDF"
                               "e \xE9t\xE9";
    for (const bool utf8 : {false, true}) {
        SCOPED_TRACE(utf8 ? "UTF-8" : "8-bit");
        ScriptedFtpServer srv;
        auto ftp = makeFtp(srv.port());
        plainLogin(srv, utf8 ? "211-Features:\n UTF8\n211 End" : "211 none");
        srv.expect("MKD " + name).send("257 \"/" + name + "\" created");
        // The path arrives in one byte per character in both modes. RetrieveCurrentDir has to
        // return it as UTF-8, so the single byte FC becomes C3 BC.
        srv.on("PWD", "257 \"/" + latin1 + "\" is the current directory");
        // ChangeDir is given the UTF-8 path, yet these are the one-byte forms. The client must
        // recognise the part the server named earlier and send it back in the server's bytes, even
        // with "/sub" added to it.
        srv.expect("CWD /" + latin1 + "/sub").send("250 ok");
        srv.on("QUIT", "221 Goodbye");
        srv.start();
        ftp->Connect();
        ftp->SendCmd("MKD " + name, 257);
        EXPECT_EQ(ftp->LastCmdResult().Text.front(), "\"/" + name + "\" created");
        EXPECT_EQ(ftp->RetrieveCurrentDir(), "/" + name);
        ftp->ChangeDir("/" + name + "/sub");
        ftp->Disconnect();
        expectDialogue(srv);
    }
}

// SITE ZONE is sent between SYST and the second TYPE in two cases: when the greeting names Serv-U,
// even though FEAT is refused, and when FEAT lists ZONE under SITE.
TEST_F(Login, SiteZoneForServUAndForSiteFeature)
{
    srv.send("220 Serv-U FTP Server v6.4 ready")
        .dialogue({{"HOST [127.0.0.1]", "220 ok"},
                   {"USER bob", "331 pw"},
                   {"PASS secret", "230 in"},
                   {"FEAT", "500 no"},
                   {"TYPE A", "200 ok"},
                   {"SYST", "215 UNIX"},
                   {"SITE ZONE", "210 UTC-300"},
                   {"TYPE A", "200 ok"},
                   {"QUIT", "221 Goodbye"}});
    srv.start();
    ftp->Connect();
    EXPECT_TRUE(ftp->TZInfo().GMTOffsetAvailable);
    // Offsets are fractions of a day. UTC-300 counts minutes, so -300 / 1440 is about -0.208, five
    // hours behind.
    EXPECT_NEAR(ftp->TZInfo().GMTOffset, -300.0 / 1440.0, 1e-9);
    ftp->Disconnect();
    expectDialogue(srv);

    struct ZoneCase {
        std::string reply;
        bool available;
        double offset;
    };
    // The digits are not always minutes. 1500 is taken as minutes, 25 hours, and refused, but
    // +0200 must give two hours and not 200 minutes, and -05:30 gives five and a half hours.
    const std::vector<ZoneCase> zones = {
        {"210 UTC-1500", false, 0.0}, // a whole day or more is not a zone
        {"210 UTC-abc", false, 0.0},     {"210 UTC+0200", true, 2.0 / 24},
        {"210 -05:30", true, -5.5 / 24}, {"200 UTC-300", false, 0.0}, // only 210 carries a zone
    };
    for (const auto& z : zones) {
        SCOPED_TRACE(z.reply);
        // Each reply needs a login of its own, so every case gets a fresh server and client; those
        // of the fixture have already been used up above.
        ScriptedFtpServer s2;
        auto f2 = makeFtp(s2.port());
        s2.send("220 ready")
            .dialogue({{"HOST [127.0.0.1]", "220 ok"},
                       {"USER bob", "331 pw"},
                       {"PASS secret", "230 in"},
                       {"FEAT", "211-Features:\n SITE CHMOD;ZONE\n211 End"},
                       {"TYPE A", "200 ok"},
                       {"SYST", "215 UNIX"},
                       {"SITE ZONE", z.reply},
                       {"TYPE A", "200 ok"},
                       {"QUIT", "221 Goodbye"}});
        s2.start();
        f2->Connect();
        EXPECT_EQ(f2->TZInfo().GMTOffsetAvailable, z.available);
        // Checked for refused replies as well: the offset must then be 0, not a half-parsed value.
        EXPECT_NEAR(f2->TZInfo().GMTOffset, z.offset, 1e-9);
        f2->Disconnect();
        expectDialogue(s2);
    }
}

TEST_F(Login, DisconnectDoesNotWaitForASilentServer)
{
    plainLogin(srv).expect("QUIT").pause(2500).send("221 much too late");
    srv.start();
    // Set far beyond the server's pause, so that a Disconnect which did wait for the reply would
    // not be rescued by the read timeout.
    ftp->ReadTimeout = 600000;
    ftp->Connect();
    ftp->Disconnect();
    // Had it waited for the reply, the late 221 would be the last reply read.
    EXPECT_EQ(ftp->LastCmdResult().Code, "200");
    EXPECT_FALSE(ftp->Connected());
    expectDialogue(srv);
}

TEST_F(Login, IdleConnectionDroppedByTheServer)
{
    plainLogin(srv).close();
    srv.start();
    int disconnected = 0;
    ftp->OnDisconnected = [&](TIdComponent*) { ++disconnected; };
    ftp->Connect();
    // Waits until the script has run out and the connection is closed. Without it the next check
    // could run while the connection is still up.
    srv.finish(); // the server has hung up by now
    EXPECT_FALSE(ftp->Connected());
    EXPECT_THROW(ftp->SendCmd("NOOP"), EIdConnClosedGracefully);
    ftp->Disconnect();
    // The drop was noticed before Disconnect was called, yet the event must come exactly once and
    // the closing status must still be reported.
    EXPECT_EQ(disconnected, 1);
    const Lines texts = statusTexts();
    EXPECT_EQ(texts.back(), "Disconnected.");
    expectDialogue(srv); // no NOOP and no QUIT on the dropped connection
}

// A server whose accept queue is full drops our SYN: the connect must end on our own
// bound, with the GUI served meanwhile, not after the system's minutes.
TEST(LoginErrors, ConnectToAnUnansweringServerEndsOnItsBound)
{
    const int lfd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // With a backlog of 0 the queue holds hardly anything, so a few connections that nobody
    // accepts are enough to fill it.
    ASSERT_EQ(::listen(lfd, 0), 0);
    socklen_t len = sizeof a;
    // The address was bound with port 0, which lets the system choose a free port; this reads back
    // which one it took.
    getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &len);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) { // fill the queue; these never get accepted
        // Non-blocking, because a connect to the full queue would otherwise hang the test here,
        // before the client is even tried.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(fd);
    }
    TIdFTP ftp;
    ftp.Host = "127.0.0.1";
    ftp.Port = ntohs(a.sin_port);
    ftp.ConnectTimeout = 700;
    TIdAntiFreeze af;
    // The callback must also run while the client is busy waiting for the connection; the count
    // checked below proves that it did.
    af.OnlyWhenIdle = false;
    int processed = 0;
    af.OnProcess = [&] { ++processed; };
    ftp.AntiFreeze = &af;
    try {
        ftp.Connect();
        // Records the failure and goes on, where FAIL would return at once and leave the sockets
        // below unclosed.
        ADD_FAILURE() << "connected to a full queue";
    } catch (const EIdSocketError& e) {
        EXPECT_EQ(e.LastError, ETIMEDOUT);
        // 110 is the number of ETIMEDOUT on Linux.
        EXPECT_EQ(e.Message, "Socket Error # 110\r\nConnection timed out.");
    }
    EXPECT_GT(processed, 0);
    EXPECT_FALSE(ftp.Connected());
    for (int fd : fillers)
        ::close(fd);
    ::close(lfd);
}

// Settings that exclude each other are refused by the setters, with no connection needed. IPv6
// switches UseExtensionDataPort on by itself and holds it there; after the return to IPv4 it can
// be switched off again. NAT fast track in turn rules out active mode.
TEST(LoginProperties, RulesOfIpVersionPassiveAndNat)
{
    TIdFTP ftp;
    EXPECT_FALSE(ftp.UseExtensionDataPort());
    ftp.SetIPVersion(TIdIPVersion::Id_IPv6);
    EXPECT_EQ(ftp.IPVersion(), TIdIPVersion::Id_IPv6);
    EXPECT_TRUE(ftp.UseExtensionDataPort());
    try {
        ftp.SetUseExtensionDataPort(false);
        FAIL() << "no exception";
    } catch (const EIdFTPMustUseExtWithIPv6& e) {
        EXPECT_EQ(e.Message, "UseExtensionDataPort must be true for IPv6 connections.");
    }
    // The refused setter must leave the old value in place.
    EXPECT_TRUE(ftp.UseExtensionDataPort());
    ftp.SetIPVersion(TIdIPVersion::Id_IPv4);
    ftp.SetUseExtensionDataPort(false);
    EXPECT_FALSE(ftp.UseExtensionDataPort());
    ftp.SetTryNATFastTrack(true);
    try {
        ftp.SetPassive(false);
        FAIL() << "no exception";
    } catch (const EIdFTPPassiveMustBeTrueWithNATFT& e) {
        EXPECT_EQ(e.Message, "Can not use active transfers with NAT fastracking.");
    }
}

TEST(LoginErrors, HostRequiredRefusedAndAlreadyConnected)
{
    TIdFTP ftp;
    try {
        ftp.Connect();
        FAIL() << "no exception";
    } catch (const EIdException& e) {
        EXPECT_EQ(e.Message, "A Host is required");
    }

    // A port nobody listens on: take a free one from a server that is then gone.
    uint16_t deadPort = 0;
    {
        // The server lives only inside this block. Its port is free again once it is destroyed, so
        // the connect below is refused at once instead of timing out.
        ScriptedFtpServer probe;
        deadPort = probe.port();
    }
    ftp.Host = "127.0.0.1";
    ftp.Port = deadPort;
    try {
        ftp.Connect();
        FAIL() << "no exception";
    } catch (const EIdSocketError& e) {
        EXPECT_EQ(e.Message, "Socket Error # 111\r\nConnection refused.");
        EXPECT_STREQ(e.ClassName(), "EIdSocketError");
    }
    // A failed attempt must not alter the port the caller has set.
    EXPECT_EQ(ftp.Port, deadPort);

    ScriptedFtpServer srv;
    auto live = makeFtp(srv.port());
    plainLogin(srv).on("QUIT", "221 Goodbye");
    srv.start();
    live->Connect();
    try {
        // The second Connect must fail without disturbing the session: the QUIT below still goes
        // out on the first connection, and the script has no room for anything in between.
        live->Connect();
        FAIL() << "no exception";
    } catch (const EIdException& e) {
        EXPECT_EQ(e.Message, "Already connected.");
    }
    live->Disconnect();
    expectDialogue(srv);
}

} // namespace
