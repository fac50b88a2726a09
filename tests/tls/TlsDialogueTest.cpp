// FTP over TLS in scripted dialogues: the three modes against servers that refuse AUTH TLS
// or PROT P, certificates that fail their check, and hostile servers (plain text after
// 234, a man in the middle that strips AUTH TLS). What never reached the server is as
// much the point as what did.
#include "IdFTP.h"
#include "IdFTPSession.h"
#include "TlsScriptedServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {
using S = TlsScriptedServer;
using Steps = std::vector<S::Step>;

// Throws when Get yields null, with the cause it left in why, so a test that cannot have its
// certificates fails with a readable message instead of dereferencing null.
const TlsTestCerts& certs()
{
    std::string why;
    const TlsTestCerts* c = TlsTestCerts::Get(&why);
    if (!c)
        throw std::runtime_error(why);
    return *c;
}

// Joins script fragments in the order given. The parts are copied into the braces' list and the
// result is a new vector, so script = concat({script, ...}) may name its own target.
Steps concat(std::initializer_list<Steps> parts)
{
    Steps all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// StartTls follows the 234 directly because the server has to enter SSL_accept next; text sent
// between the two would land where the client expects the handshake. The cert argument picks the
// certificate the server shows.
Steps authTls(TlsTestCerts::Kind cert = TlsTestCerts::Good)
{
    return {S::Expect("AUTH TLS"), S::Send("234 Proceed with negotiation."), S::StartTls(cert)};
}

// Expect compares only the start of a line, so "PASS " accepts whatever password follows.
Steps userPass() { return {S::Expect("USER qf"), S::Send("331 Password?"), S::Expect("PASS "), S::Send("230 In.")}; }

// The order the client keeps after a login over TLS; PBSZ has to come before PROT. With a refusing
// protReply the later steps still stand, so that use fits only a client that goes on after the
// refusal.
Steps afterLogin(const std::string& protReply = "200 PROT now Private.")
{
    return {S::Expect("TYPE A"), S::Send("200 ok"),  S::Expect("PBSZ 0"), S::Send("200 PBSZ=0"),
            S::Expect("PROT P"), S::Send(protReply), S::Expect("SYST"),   S::Send("215 UNIX Type: L8"),
            S::Expect("TYPE A"), S::Send("200 ok")};
}

// The same sequence for an unencrypted session. A PBSZ or PROT sent here would meet the SYST step
// and fail the script.
Steps plainAfterLogin()
{
    return {S::Expect("TYPE A"),          S::Send("200 ok"),   S::Expect("SYST"),
            S::Send("215 UNIX Type: L8"), S::Expect("TYPE A"), S::Send("200 ok")};
}

// The handlers capture this, so a Client must not be copied or moved: they would go on filling the
// old object. Tests declare it after the server, which means it is destroyed before the server's
// destructor waits for its thread.
struct Client {
    TIdFTP ftp;
    std::vector<std::string> status;
    int certificateQuestions = 0;
    TIdCertificateInfo lastCert;

    Client(const TlsScriptedServer& server, TIdTlsMode mode)
    {
        ftp.Host = "127.0.0.1";
        ftp.Port = server.port();
        ftp.Username = "qf";
        ftp.Password = "secret";
        // Scripts are matched line by line in order, so optional commands such as HOST or FEAT
        // would break the next Expect step. Both are switched off to keep the dialogue fixed.
        ftp.UseHOST = false;
        ftp.AutoIssueFEAT = false;
        // Half of the server's own kWaitMs, so a client waiting for a reply gives up before the
        // server thread does.
        ftp.ReadTimeout = 5000;
        ftp.SetPassive(true);
        ftp.TlsMode = mode;
        // The test CA lets the Good certificate pass without a question; the other kinds then fail
        // for the one reason each is made for.
        ftp.TlsCAFile = certs().caFile();
        ftp.OnStatus = [this](TIdComponent*, TIdStatus, const std::string& text) { status.push_back(text); };
    }
    // Installs a handler that counts its calls, keeps a copy of the last certificate and gives the
    // same answer each time. A test that leaves this call out runs with no handler at all, which
    // is a case of its own in the certificate table.
    void answerCertificates(bool goOn)
    {
        ftp.OnCertificate = [this, goOn](TIdComponent*, const TIdCertificateInfo& c) {
            ++certificateQuestions;
            lastCert = c;
            return goOn;
        };
    }
    // Looks for a fragment anywhere in a status message, so tests need not repeat the whole
    // wording.
    bool saw(const std::string& part) const
    {
        return std::any_of(status.begin(), status.end(),
                           [&](const std::string& s) { return s.find(part) != std::string::npos; });
    }
};

// A prefix test: rfind with position 0 can match only at the start of a line. "USER" finds "USER
// qf" but not a line that has the word further on.
bool contains(const std::vector<std::string>& lines, const std::string& prefix)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// --- modes ---

TEST(TlsModes, PlainSendsNothingOfTls)
{
    TlsScriptedServer server(concat({{S::Send("220 hi")}, userPass(), plainAfterLogin()}));
    Client c(server, TIdTlsMode::Plain);
    c.ftp.Connect();
    EXPECT_FALSE(c.ftp.TlsInfo().Active);
    // Hanging up comes before the questions to the server. Failure and Received join the script
    // thread, which reads on until the connection ends, so asking first would block until its
    // ten-second receive timeout.
    c.ftp.Disconnect(false);
    EXPECT_EQ(server.Failure(), "");
    // USER as the very first line also proves that no AUTH TLS was tried before it.
    EXPECT_EQ(server.Received().front(), "USER qf");
}

// A refused AUTH TLS: "if available" goes on in plain and says so; "required" ends before
// USER, also when a man in the middle answers for a server that has TLS.
TEST(TlsModes, RefusedAuthTls)
{
    struct Case {
        TIdTlsMode mode;
        std::string reply;
    };
    // Three different reply codes have to count as a refusal when TLS is required: 500, 502 and
    // 534. One row is enough for Auto, where the dialogue simply goes on.
    for (const Case& k :
         {Case{TIdTlsMode::Auto, "500 AUTH not understood."}, Case{TIdTlsMode::Required, "500 AUTH not understood."},
          Case{TIdTlsMode::Required, "502 Command not implemented."},
          Case{TIdTlsMode::Required, "534 Request denied for policy reasons."}}) {
        SCOPED_TRACE(k.reply);
        const bool required = k.mode == TIdTlsMode::Required;
        Steps script = {S::Send("220 hi"), S::Expect("AUTH TLS"), S::Send(k.reply)};
        // Only Auto gets login steps. For Required the script ends at the refusal, but the server
        // keeps recording, so a USER sent by mistake would still show up in the exact comparison
        // below.
        if (!required)
            script = concat({script, userPass(), plainAfterLogin()});
        TlsScriptedServer server(script);
        Client c(server, k.mode);
        if (required) {
            EXPECT_THROW(c.ftp.Connect(), EIdTLSRequired);
        } else {
            c.ftp.Connect();
            EXPECT_FALSE(c.ftp.TlsInfo().Active);
            // The fragment is German for "going on without encryption".
            EXPECT_TRUE(c.saw("weiter ohne Verschlüsselung"));
        }
        c.ftp.Disconnect(false);
        EXPECT_EQ(server.Failure(), "");
        const auto received = server.Received();
        if (required)
            EXPECT_EQ(received, std::vector<std::string>{"AUTH TLS"}) << "nothing after the refusal, not even USER";
        else
            EXPECT_TRUE(contains(received, "USER qf"));
    }
}

// A refused PROT P: "if available" keeps the data in plain (and says so), "required" ends
// the connection before any data command.
TEST(TlsModes, RefusedProtP)
{
    for (TIdTlsMode mode : {TIdTlsMode::Auto, TIdTlsMode::Required}) {
        const bool required = mode == TIdTlsMode::Required;
        SCOPED_TRACE(required ? "required" : "auto");
        Steps script = concat({{S::Send("220 hi")}, authTls(), userPass()});
        if (required) {
            script = concat({script,
                             {S::Expect("TYPE A"), S::Send("200 ok"), S::Expect("PBSZ 0"), S::Send("200 ok"),
                              S::Expect("PROT P"), S::Send("536 Only clear data.")}});
        } else {
            // After the 536 the script still expects SYST and TYPE A, then serves one listing. The
            // false given to Data makes the server write it without a handshake, so the listing
            // arrives only if the client really uses a plain data connection.
            script = concat({script,
                             afterLogin("536 Only clear data."),
                             {S::Pasv(), S::Expect("LIST"), S::Send("150 Here."),
                              S::Data("-rw-r--r-- 1 u g 5 Jan 1 2026 a.txt\r\n", false), S::Send("226 Done.")}});
        }
        TlsScriptedServer server(script);
        Client c(server, mode);
        // Makes List use LIST, the command the script waits for, instead of the machine-readable
        // listing.
        c.ftp.UseMLIS = false;
        if (required) {
            EXPECT_THROW(c.ftp.Connect(), EIdTLSRequired);
        } else {
            c.ftp.Connect();
            // The two flags are independent: the control connection stays encrypted although the
            // data connections are not.
            EXPECT_TRUE(c.ftp.TlsInfo().Active);
            EXPECT_FALSE(c.ftp.DataProtected());
            EXPECT_TRUE(c.saw("Daten gehen unverschlüsselt"));
            std::vector<std::string> lines;
            c.ftp.List(&lines);
            EXPECT_EQ(lines.size(), 1u);
        }
        c.ftp.Disconnect(false);
        EXPECT_EQ(server.Failure(), "");
        const auto received = server.Received();
        EXPECT_EQ(contains(received, "PASV"), !required);
        EXPECT_FALSE(contains(received, "LIST") && required);
    }
}

// --- hostile servers ---

// Plain text where the handshake should begin, in the packet of the 234 or after it:
// the connection ends with an error and USER never goes out.
TEST(TlsHostile, PlainTextAfter234)
{
    // The first tail puts both replies into one write, so the surplus line can already be in the
    // client's buffer when it handles the 234. The second sends the surplus by itself, where the
    // handshake reads it. Raw adds no line end, so its text carries its own.
    for (const Steps& tail : {Steps{S::Raw("234 Go ahead.\r\n220 Welcome back, send USER\r\n")},
                              Steps{S::Send("234 Go ahead."), S::Send("331 Send PASS in plain")}}) {
        TlsScriptedServer server(concat({{S::Send("220 hi"), S::Expect("AUTH TLS")}, tail}));
        // Auto is the mode that may fall back to plain, which makes it the telling one here: once
        // the server has said 234, a broken handshake must not be taken for a refusal.
        Client c(server, TIdTlsMode::Auto);
        EXPECT_THROW(c.ftp.Connect(), EIdTLSError);
        c.ftp.Disconnect(false);
        EXPECT_EQ(server.Received(), std::vector<std::string>{"AUTH TLS"});
    }
}

// --- certificates ---

TEST(TlsCertificates, FailedChecksGoToTheHandlerTrustedOnesPass)
{
    struct Case {
        const char* name;
        TlsTestCerts::Kind cert;
        std::vector<std::string> trusted;
        bool handler;
        bool answer;
        // How often the handler must be called: 0 where the certificate passes or its fingerprint
        // is trusted, and 0 where no handler is set.
        int questions;
        const char* reason; // part of the reason shown
        // Expected TrustedFingerprintChanged: fingerprints are trusted for the host, but the
        // certificate shown is not among them.
        bool changed;
        bool loggedIn;
    };
    const auto& t = certs();
    // Cuts the seven characters "SHA256:", drops the colons and lowers the case, so "SHA256:AB:CD"
    // becomes "abcd". The row that uses it adds the prefix again, which shows that a trusted entry
    // matches whatever its colons and case.
    std::string selfHexLower;
    for (char ch : t.fingerprint(TlsTestCerts::SelfSigned).substr(7))
        if (ch != ':')
            selfHexLower += char(std::tolower(static_cast<unsigned char>(ch)));
    const Case cases[] = {
        {"signed by the CA", TlsTestCerts::Good, {}, true, false, 0, "", false, true},
        {"another name, refused", TlsTestCerts::OtherName, {}, true, false, 1, "address mismatch", false, false},
        {"another name, taken this once", TlsTestCerts::OtherName, {}, true, true, 1, "address mismatch", false, true},
        {"expired", TlsTestCerts::Expired, {}, true, false, 1, "expired", false, false},
        {"self-signed", TlsTestCerts::SelfSigned, {}, true, false, 1, "self-signed", false, false},
        {"self-signed, trusted (hex, no colons)",
         TlsTestCerts::SelfSigned,
         {"SHA256:" + selfHexLower},
         true,
         false,
         0,
         "",
         false,
         true},
        {"changed for a trusted host",
         TlsTestCerts::OtherName,
         {t.fingerprint(TlsTestCerts::SelfSigned)},
         true,
         false,
         1,
         "address mismatch",
         true,
         false},
        {"no handler", TlsTestCerts::SelfSigned, {}, false, false, 0, "", false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Steps script = concat({{S::Send("220 hi")}, authTls(k.cert)});
        if (k.loggedIn)
            script = concat({script, userPass(), afterLogin()});
        TlsScriptedServer server(script);
        Client c(server, TIdTlsMode::Required);
        c.ftp.TlsTrustedFingerprints = k.trusted;
        if (k.handler)
            c.answerCertificates(k.answer);
        if (k.loggedIn) {
            c.ftp.Connect();
            EXPECT_EQ(c.ftp.TlsInfo().Fingerprint, t.fingerprint(k.cert));
        } else {
            // Written as try and catch because the message has to be examined. An exception of
            // another type is not caught here and fails the test.
            try {
                c.ftp.Connect();
                ADD_FAILURE() << "connected";
            } catch (const EIdTLSCertificateRejected& e) {
                // The message names the fingerprint, so a user can decide to trust it.
                EXPECT_NE(std::string(e.what()).find(t.fingerprint(k.cert)), std::string::npos) << e.what();
            }
        }
        EXPECT_EQ(c.certificateQuestions, k.questions);
        if (k.questions > 0) {
            EXPECT_NE(c.lastCert.Reason.find(k.reason), std::string::npos) << c.lastCert.Reason;
            EXPECT_EQ(c.lastCert.Fingerprint, t.fingerprint(k.cert));
            EXPECT_EQ(c.lastCert.TrustedFingerprintChanged, k.changed);
            EXPECT_EQ(c.lastCert.Host, "127.0.0.1");
            EXPECT_NE(c.lastCert.Subject.find("CN="), std::string::npos);
            EXPECT_NE(c.lastCert.Issuer.find("CN="), std::string::npos);
            EXPECT_NE(c.lastCert.NotAfter.find(" UTC"), std::string::npos);
        }
        c.ftp.Disconnect(false);
        const auto received = server.Received();
        EXPECT_EQ(contains(received, "USER"), k.loggedIn);
        if (k.loggedIn) {
            EXPECT_EQ(server.Failure(), "");
            // The AUTH TLS line was recorded before the handshake and is missing from this list,
            // so its first entry has to be the login.
            EXPECT_EQ(server.ReceivedOverTls().front(), "USER qf") << "the login goes over TLS";
        }
    }
}

// A data connection that does not resume the control connection's session must at least
// show the control connection's certificate: another one is someone else on the port.
TEST(TlsHostile, DataConnectionFromAStranger)
{
    // The stranger's step builds an SSL_CTX of its own. The control connection's session is
    // unknown there, so a full handshake takes place and shows the self-signed certificate instead
    // of the Good one. The server does not count the broken connection as a script failure and
    // still sends its 226.
    TlsScriptedServer server(
        concat({{S::Send("220 hi")},
                authTls(),
                userPass(),
                afterLogin(),
                {S::Expect("TYPE I"), S::Send("200 ok"), S::Pasv(), S::Expect("RETR f"), S::Send("150 Here it comes."),
                 S::DataFromStranger("not yours", TlsTestCerts::SelfSigned), S::Send("226 Done.")}}));
    Client c(server, TIdTlsMode::Required);
    c.answerCertificates(true); // would take anything: the data connection must not ask
    c.ftp.Connect();
    c.ftp.SetTransferType(TIdFTPTransferType::ftBinary);
    TIdStringStream dest;
    EXPECT_THROW(c.ftp.Get("f", dest, false), EIdTLSCertificateRejected);
    // The certificate has to be compared before payload is handed on: not a byte of "not yours"
    // may reach the destination.
    EXPECT_EQ(dest.DataString(), "");
    EXPECT_EQ(c.certificateQuestions, 0);
    c.ftp.Disconnect(false);
}

// --- implicit TLS and the end of data connections ---

TEST(TlsImplicit, HandshakeBeforeTheGreeting)
{
    // The script starts with the handshake and has no AUTH TLS step. PBSZ and PROT P are still
    // expected after the login, because implicit TLS covers only the control connection until PROT
    // P is accepted.
    TlsScriptedServer server(concat({{S::StartTls(), S::Send("220 hi, over TLS")}, userPass(), afterLogin()}));
    Client c(server, TIdTlsMode::Implicit);
    c.ftp.Connect();
    EXPECT_TRUE(c.ftp.TlsInfo().Active);
    EXPECT_TRUE(c.ftp.DataProtected());
    EXPECT_TRUE(c.saw(IdTlsDescription(c.ftp.TlsInfo())));
    c.ftp.Disconnect(false);
    EXPECT_EQ(server.Failure(), "");
    // TLS lines are recorded in both lists, so equal sizes mean that nothing was sent in plain.
    EXPECT_EQ(server.ReceivedOverTls().size(), server.Received().size());
}

// A server that closes a TLS data connection without its TLS close: fine when every
// announced byte arrived (and counted), an incomplete transfer when bytes are missing.
TEST(TlsData, CloseWithoutNotify)
{
    struct Case {
        std::string sent;
        bool notify;
        bool complete;
    };
    // The length equals the "(10000 bytes)" in the 150 reply, which gives the client a size to
    // compare with. The third case sends 4000 of them, so 6000 are missing.
    const std::string body(10000, 'x');
    for (const Case& k : {Case{body, true, true}, Case{body, false, true}, Case{body.substr(0, 4000), false, false}}) {
        SCOPED_TRACE(std::to_string(k.sent.size()) + (k.notify ? " with close_notify" : " without"));
        TlsScriptedServer server(concat({{S::Send("220 hi")},
                                         authTls(),
                                         userPass(),
                                         afterLogin(),
                                         {S::Expect("TYPE I"), S::Send("200 ok"), S::Pasv(), S::Expect("RETR f"),
                                          S::Send("150 Opening BINARY mode data connection for f (10000 bytes)."),
                                          S::Data(k.sent, true, k.notify), S::Send("226 Done.")}}));
        Client c(server, TIdTlsMode::Required);
        c.ftp.Connect();
        c.ftp.SetTransferType(TIdFTPTransferType::ftBinary);
        TIdStringStream dest;
        if (k.complete) {
            c.ftp.Get("f", dest, false);
            EXPECT_EQ(dest.Size(), 10000);
        } else {
            // The server says 226 in this case too, so the final reply alone must not make a
            // transfer count as complete.
            EXPECT_THROW(c.ftp.Get("f", dest, false), EIdFTPIncompleteTransfer);
        }
        EXPECT_EQ(c.ftp.TlsInfo().DataConnections, 1);
        // The data connection can resume because the server accepts it with the same SSL_CTX as
        // the control connection.
        EXPECT_TRUE(c.ftp.TlsInfo().LastDataResumed);
        EXPECT_TRUE(c.saw("Datenverbindung: Sitzung wiederverwendet"));
        EXPECT_EQ(c.ftp.TlsInfo().DataClosedWithoutNotify, k.notify ? 0 : 1);
        EXPECT_EQ(c.saw("ohne TLS-Abschluss"), !k.notify);
        c.ftp.Disconnect(false);
        EXPECT_EQ(server.Failure(), "");
    }
}

// The session the window uses: its options carry the mode and the trusted set, its
// certificate question reaches the caller, and it reports what was negotiated.
TEST(TlsSession, OptionsQuestionAndSecurity)
{
    for (bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "taken this once" : "refused");
        Steps script = concat({{S::Send("220 hi")}, authTls(TlsTestCerts::SelfSigned)});
        if (answer)
            script = concat({script, userPass(), afterLogin()});
        TlsScriptedServer server(script);
        TIdFTPSession session;
        session.Ftp().UseHOST = false;
        session.Ftp().AutoIssueFEAT = false;
        session.Ftp().ReadTimeout = 5000;
        TIdSessionLogin login;
        login.Host = "127.0.0.1";
        login.Port = server.port();
        login.User = "qf";
        login.Password = "secret";
        TIdConnectionOptions options;
        options.Passive = true;
        options.Tls = TIdTlsMode::Required;
        options.TlsCAFile = certs().caFile();
        // Trusts a certificate other than the one the server shows. That is what makes the
        // question arrive with TrustedFingerprintChanged set.
        options.TrustedFingerprints = {certs().fingerprint(TlsTestCerts::OtherName)};
        session.Configure(login, options);
        std::vector<TIdCertificateInfo> asked;
        session.OnCertificate = [&](const TIdCertificateInfo& c) {
            asked.push_back(c);
            return answer;
        };
        if (answer) {
            session.Connect();
            EXPECT_TRUE(session.Security().Active);
            EXPECT_EQ(session.Security().Fingerprint, certs().fingerprint(TlsTestCerts::SelfSigned));
        } else {
            EXPECT_THROW(session.Connect(), EIdTLSCertificateRejected);
            EXPECT_FALSE(session.Connected());
        }
        // An ASSERT, because the next line would read past the end of an empty vector.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(asked[0].TrustedFingerprintChanged);
        session.Disconnect(false);
        EXPECT_EQ(contains(server.Received(), "USER"), answer);
    }
}

} // namespace
