// The ten proxy login kinds, one-time passwords and the WS_FTP challenge, on the wire.
#include "EngineTestUtil.h"

#include <gtest/gtest.h>

namespace {

using K = TIdFtpProxyType;

// One row of the login table. playCase copies the settings into ProxySettings and plays login as
// the server's half of the talk. A null error means the login succeeds and the usual FEAT to QUIT
// exchange follows; otherwise Connect has to throw with exactly this message.
struct ProxyCase {
    const char* name;
    K kind;
    bool viaProxyHost; // proxy host set (the TCP connection goes to the proxy)
    // Read only together with viaProxyHost; rows without a proxy host put 0 here and the client
    // keeps the scripted server's port.
    uint16_t ftpPort;  // the real server's port as configured
    std::string puser, ppass;
    ScriptedDialogue login; // between the HOST line and FEAT
    const char* error;      // exception message when the kind fails, else null
};

void playCase(const ProxyCase& c)
{
    // All rows run through the same assertions, so the row's name has to be added to a failure
    // message to tell them apart.
    SCOPED_TRACE(c.name);
    ScriptedFtpServer srv;
    auto ftp = makeFtp(srv.port());
    ftp->ProxySettings.ProxyType = c.kind;
    ftp->ProxySettings.UserName = c.puser;
    ftp->ProxySettings.Password = c.ppass;
    // An address is expected in brackets in the HOST line, a host name without them.
    std::string hostLine = "HOST [127.0.0.1]";
    if (c.viaProxyHost) {
        ftp->ProxySettings.Host = "127.0.0.1";
        ftp->ProxySettings.Port = srv.port();
        ftp->Host = "ftp.example.org"; // never contacted: the proxy is
        ftp->Port = c.ftpPort;
        hostLine = "HOST ftp.example.org";
    }
    srv.send("220 proxy ready").on(hostLine, "220 ok").dialogue(c.login);
    // A failing kind still says goodbye. Both failing rows have an empty login, so QUIT comes
    // straight after the HOST reply and no user name or password is sent.
    if (c.error)
        srv.on("QUIT", "221 bye");
    else
        srv.dialogue({{"FEAT", "500 no"},
                      {"TYPE A", "200 ok"},
                      {"SYST", "215 UNIX"},
                      {"TYPE A", "200 ok"},
                      {"QUIT", "221 Goodbye"}});
    srv.start();
    if (c.error) {
        // EXPECT_THROW could not compare the message, which is what tells the two failing kinds
        // apart.
        try {
            ftp->Connect();
            ADD_FAILURE() << "no exception";
        } catch (const EIdException& e) {
            EXPECT_EQ(e.Message, c.error);
        }
        EXPECT_FALSE(ftp->Connected());
    } else {
        ftp->Connect();
        EXPECT_TRUE(ftp->Connected());
        // Settings are left as they were, also when the proxy was used.
        EXPECT_EQ(ftp->Port, c.viaProxyHost ? c.ftpPort : srv.port());
        ftp->Disconnect();
    }
    expectDialogue(srv);
}

// bob and secret are the login for the server, pu and pp the one for the proxy; the kinds differ
// in how they combine them. UserPass joins them with "@" and sends "secret@pp", but plain "secret"
// when the proxy password is empty. UserSite leaves out the proxy's own USER and PASS when no
// proxy user is set.
TEST(ProxyLogin, EveryKindSendsItsSequence)
{
    // clang-format off
    const std::vector<ProxyCase> cases = {
        {"UserSite with proxy user", K::fpcmUserSite, true, 21, "pu", "pp",
         {{"USER pu", "331 pw"}, {"PASS pp", "230 proxy ok"}, {"USER bob@ftp.example.org", "331 pw"},
          {"PASS secret", "230 in"}},
         nullptr},
        {"UserSite on port 2121", K::fpcmUserSite, true, 2121, "", "",
         {{"USER bob@ftp.example.org:2121", "331 pw"}, {"PASS secret", "230 in"}}, nullptr},
        {"Site", K::fpcmSite, true, 21, "pu", "pp",
         {{"USER pu", "331 pw"}, {"PASS pp", "230 ok"}, {"SITE ftp.example.org", "220 connected"},
          {"USER bob", "331 pw"}, {"PASS secret", "230 in"}},
         nullptr},
        {"Open uses the login password for the proxy", K::fpcmOpen, true, 21, "pu", "pp",
         {{"USER pu", "331 pw"}, {"PASS secret", "230 ok"}, {"OPEN ftp.example.org", "220 connected"},
          {"USER bob", "331 pw"}, {"PASS secret", "230 in"}},
         nullptr},
        {"UserPass", K::fpcmUserPass, true, 21, "pu", "pp",
         {{"USER bob@pu@ftp.example.org", "331 pw"}, {"PASS secret@pp", "230 in"}}, nullptr},
        {"UserPass without proxy password", K::fpcmUserPass, true, 21, "pu", "",
         {{"USER bob@pu@ftp.example.org", "331 pw"}, {"PASS secret", "230 in"}}, nullptr},
        {"Transparent", K::fpcmTransparent, false, 0, "pu", "pp",
         {{"USER pu", "331 pw"}, {"PASS pp", "230 ok"}, {"USER bob", "331 pw"}, {"PASS secret", "230 in"}},
         nullptr},
        {"UserHostFireWallID", K::fpcmUserHostFireWallID, true, 21, "pu", "pp",
         {{"USER bob@ftp.example.org pu", "331 pw"}, {"PASS secret", "332 account"}, {"ACCT pp", "230 in"}},
         nullptr},
        {"NovellBorder", K::fpcmNovellBorder, true, 21, "pu", "pp",
         {{"USER pu$bob$ftp.example.org", "331 pw"}, {"PASS pu$secret", "230 in"}}, nullptr},
        {"HttpProxyWithFtp", K::fpcmHttpProxyWithFtp, false, 0, "pu", "pp", {}, "Command not supported."},
        {"CustomProxy without handler", K::fpcmCustomProxy, true, 21, "pu", "pp", {},
         "OnCustomFTPProxy required but not assigned."},
    };
    // clang-format on
    for (const auto& c : cases)
        playCase(c);
}

// With no proxy host the connection goes to the server, yet SITE is still sent. The 500 it gets
// must not end the login: USER and PASS follow as usual.
TEST(ProxyLogin, SiteWithoutProxyHostGoesToTheServerItself)
{
    ScriptedFtpServer srv;
    auto ftp = makeFtp(srv.port());
    ftp->ProxySettings.ProxyType = K::fpcmSite;
    // The scripted server's port goes into the SITE argument, whereas the Site row of the table,
    // on port 21, expects the bare host name.
    const std::string ftpHost = "127.0.0.1:" + std::to_string(srv.port());
    srv.send("220 ready")
        .dialogue({{"HOST [127.0.0.1]", "220 ok"},
                   {"SITE " + ftpHost, "500 what"},
                   {"USER bob", "331 pw"},
                   {"PASS secret", "230 in"},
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

// The 331 text carries the hash name, the count 99 and the seed alpha1. The answer is computed
// from these and the password, so the same input gives the same six words and they can stand in
// the script.
TEST(OneTimePassword, ChallengeIsAnsweredWithSixWords)
{
    ScriptedFtpServer srv;
    auto ftp = makeFtp(srv.port());
    // The scripted words fit this password only. It must not appear on the wire itself.
    ftp->Password = "AbCdEfGhIjK";
    srv.send("220 ready")
        .dialogue({{"HOST [127.0.0.1]", "220 ok"},
                   {"USER bob", "331 Response to otp-md5 99 alpha1 required for bob."},
                   {"PASS BODE HOP JAKE STOW JUT RAP", "230 in"},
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

// The number in the greeting's brackets is the challenge. It has to be kept from the greeting
// until after the HOST exchange, where a single XAUT line replaces both USER and PASS.
TEST(WsFtpChallenge, LoginIsOneXautLine)
{
    ScriptedFtpServer srv;
    auto ftp = makeFtp(srv.port());
    // Built from the same number as in the greeting below, so the scripted line matches only if
    // the client read 2917462 out of it.
    const std::string xaut = TIdFTP::BuildXAutCommand("bob", "secret", 2917462u);
    srv.send("220 host WS_FTP Server 5.0.0 (2917462)")
        .dialogue({{"HOST [127.0.0.1]", "220 ok"},
                   {xaut, "230 in"},
                   {"FEAT", "500 no"},
                   {"TYPE A", "200 ok"},
                   {"SYST", "215 UNIX"},
                   {"TYPE A", "200 ok"},
                   {"QUIT", "221 Goodbye"}});
    srv.start();
    ftp->Connect();
    ftp->Disconnect();
    expectDialogue(srv);

    // Two characters per byte of "bob:secret", the secret never in clear, and the challenge matters.
    ASSERT_EQ(xaut.rfind("XAUT 2 ", 0), 0u);
    // "XAUT 2 " has 7 characters and "bob:secret" 10, which makes 7 + 2 * 10 = 27.
    EXPECT_EQ(xaut.size(), 7 + 2 * std::string("bob:secret").size());
    EXPECT_EQ(xaut.find("secret"), std::string::npos);
    EXPECT_NE(xaut, TIdFTP::BuildXAutCommand("bob", "secret", 2917463u));
}

// The brackets hold no number, there are no brackets, or the server's name is in lower case. The
// last greeting does have a number, so it shows that the name is matched with regard to case. Each
// one must fall back to USER and PASS.
TEST(WsFtpChallenge, NoNumberMeansAPlainLogin)
{
    for (const char* greeting : {"220 WS_FTP Server (abc)", "220 WS_FTP Server ready", "220 ws_ftp server (12)"}) {
        SCOPED_TRACE(greeting);
        // Every greeting needs its own server and client, because a script covers one session from
        // greeting to QUIT.
        ScriptedFtpServer srv;
        auto ftp = makeFtp(srv.port());
        srv.send(greeting).dialogue({{"HOST [127.0.0.1]", "220 ok"},
                                     {"USER bob", "331 pw"},
                                     {"PASS secret", "230 in"},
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
}

} // namespace
