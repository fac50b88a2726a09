// Logging in over SFTP against OpenSSH's sshd: the ways in, the order they are tried,
// the host key against known_hosts, and the refusals with their German reasons.
#include "SftpTestUtil.h"

#include "IdSFTPAddress.h"

#include <sys/wait.h>
#include <unistd.h>

using namespace sftp_test;

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ssh-agent for one test, with the server's client key added.
class Agent {
public:
    // Starts the agent as a child process, waits for its socket and adds the key. A failure on the
    // way does not throw but leaves added() false, so a test has to check that first.
    Agent(const std::string& socket, const std::string& key) : socket_(socket)
    {
        pid_ = fork();
        if (pid_ == 0) {
            freopen("/dev/null", "w", stdout);
            // With -D the agent stays in the foreground, so pid_ is the agent itself and the
            // destructor can end it. An agent that went into the background would have another
            // process id.
            execl("/usr/bin/ssh-agent", "ssh-agent", "-D", "-a", socket.c_str(), static_cast<char*>(nullptr));
            // Reached only when execl failed. _exit ends the child without running exit handlers
            // or flushing output buffers it inherited from the test process.
            _exit(127);
        }
        // Waits at most 200 times 10 ms, so two seconds, for the socket file. If it never appears,
        // the loop just ends and ssh-add below fails.
        for (int i = 0; i < 200 && access(socket.c_str(), F_OK) != 0; ++i)
            usleep(10000);
        // The variable is set for this one command, so the environment of the test process does
        // not change.
        const std::string add = "SSH_AUTH_SOCK=" + socket + " /usr/bin/ssh-add -q " + key + " 2>/dev/null";
        added_ = std::system(add.c_str()) == 0;
    }
    ~Agent()
    {
        // After a failed fork pid_ is -1, and kill with -1 would signal every process the user may
        // signal. waitpid collects the ended child so that no zombie stays behind.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool added() const { return added_; }

private:
    std::string socket_;
    pid_t pid_ = -1;
    bool added_ = false;
};

} // namespace

// Goes through a table of logins. Each case gives the session certain means of logging in, and the
// number of passphrase questions shows whether the encrypted key file had to be opened.
TEST(SftpLogin, EachWayInWorksAndTheFirstThatFitsIsTaken)
{
    RealSshServer::Options options;
    options.keyboardInteractive = true;
    QF_START_REAL_SSH_SERVER(server, options);
    // This server takes neither a plain password nor a key, so a login with the password can
    // succeed only through keyboard-interactive.
    RealSshServer::Options kbdOnly;
    kbdOnly.password = false;
    kbdOnly.publicKey = false;
    kbdOnly.keyboardInteractive = true;
    QF_START_REAL_SSH_SERVER(kbdServer, kbdOnly);
    ClientDir dir;
    // Declared after "dir" and therefore destroyed before it: the agent has ended by the time the
    // folder with its socket is removed.
    Agent agent(dir / "agent.sock", server->clientKey());
    ASSERT_TRUE(agent.added());

    struct Case {
        const char* name;
        RealSshServer* server;
        bool agent;
        std::vector<std::string> keys;
        bool password;
        int passphraseQuestions;
    };
    const std::vector<Case> cases = {
        {"password", server.get(), false, {}, true, 0},
        {"keyboard-interactive with the password", kbdServer.get(), false, {}, true, 0},
        {"key file", server.get(), false, {server->clientKey()}, false, 0},
        {"encrypted key file", server.get(), false, {server->encryptedClientKey()}, false, 1},
        {"agent", server.get(), true, {}, false, 0},
        // The agent is first: the encrypted key is never asked about.
        {"agent before key files", server.get(), true, {server->encryptedClientKey()}, true, 0},
        // A key the server refuses is passed over, then the password.
        {"refused key, then password", server.get(), false, {server->strangerKey()}, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // MakeSession writes known_hosts anew each time. That is needed because the cases switch
        // between two servers with one client folder.
        auto s = MakeSession(*c.server, dir);
        TIdSessionLogin login;
        login.Host = c.server->host();
        login.Port = c.server->port();
        login.User = c.server->user();
        login.Password = c.password ? c.server->password() : "";
        s->Configure(login, TIdConnectionOptions());
        s->UseAgent = c.agent;
        s->AgentSocket = dir / "agent.sock";
        // Otherwise the list keeps the missing file name set by MakeSession, and no key of the
        // user running the tests gets in.
        if (!c.keys.empty())
            s->IdentityFiles = c.keys;
        int questions = 0;
        // Only the encrypted key may lead to a question. The answer is right the first time, so
        // "again" must be false.
        s->OnPassphrase = [&](const std::string& file, bool again, std::string& passphrase) {
            ++questions;
            EXPECT_EQ(file, server->encryptedClientKey());
            EXPECT_FALSE(again);
            passphrase = server->keyPassphrase();
            return true;
        };
        ASSERT_NO_THROW(s->Connect());
        EXPECT_TRUE(s->Connected());
        EXPECT_EQ(s->CurrentDir(), c.server->homeDir());
        EXPECT_EQ(questions, c.passphraseQuestions);
        s->Quit();
        EXPECT_FALSE(s->Connected());
    }
}

// Each block provokes one failure and checks the exception type, and mostly its German text as
// well. The last block stops the shared server, so blocks that need it have to stand before that
// one.
TEST(SftpLogin, RefusalsSayWhyInGerman)
{
    QF_START_REAL_SSH_SERVER(server, RealSshServer::Options());
    RealSshServer::Options noSftp;
    noSftp.sftp = false;
    QF_START_REAL_SSH_SERVER(shellOnly, noSftp);
    ClientDir dir;

    {
        SCOPED_TRACE("wrong password");
        auto s = MakeSession(*server, dir);
        TIdSessionLogin login{server->host(), server->port(), server->user(), "wrong"};
        s->Configure(login, TIdConnectionOptions());
        try {
            s->Connect();
            FAIL() << "logged in with a wrong password";
        } catch (const EIdSSHAuthFailed& e) {
            EXPECT_TRUE(Contains(e.Message, "abgelehnt")) << e.Message;
            EXPECT_TRUE(Contains(e.Message, "Kennwort")) << e.Message;
            // The message also names the login methods, in this order and with this separator.
            EXPECT_TRUE(Contains(e.Message, "publickey, password")) << e.Message;
        }
        EXPECT_FALSE(s->Connected());
    }
    {
        SCOPED_TRACE("wrong passphrase three times, no password");
        auto s = MakeSession(*server, dir);
        TIdSessionLogin login{server->host(), server->port(), server->user(), ""};
        s->Configure(login, TIdConnectionOptions());
        s->IdentityFiles = {server->encryptedClientKey()};
        std::vector<bool> agains;
        // Answers wrongly each time and notes whether the question was a repeat. Three entries are
        // expected: the first question with false and two repeats with true. After that Connect
        // gives up with an exception.
        s->OnPassphrase = [&](const std::string&, bool again, std::string& passphrase) {
            agains.push_back(again);
            passphrase = "not it";
            return true;
        };
        EXPECT_THROW(s->Connect(), EIdSSHAuthFailed);
        EXPECT_EQ(agains, (std::vector<bool>{false, true, true}));
    }
    {
        SCOPED_TRACE("no SFTP subsystem");
        // The default login of MakeSession is valid here, so the failure comes from the missing
        // subsystem and has an exception type of its own.
        auto s = MakeSession(*shellOnly, dir);
        try {
            s->Connect();
            FAIL() << "connected without an SFTP subsystem";
        } catch (const EIdSFTPNoSubsystem& e) {
            EXPECT_TRUE(Contains(e.Message, "kein SFTP")) << e.Message;
        }
        EXPECT_FALSE(s->Connected());
    }
    {
        SCOPED_TRACE("nobody listening");
        auto s = MakeSession(*server, dir);
        // Fetched while the server still runs, since the login below needs the port after stop().
        const uint16_t port = server->port();
        server->stop();
        TIdSessionLogin login{"127.0.0.1", port, "x", "y"};
        s->Configure(login, TIdConnectionOptions());
        try {
            s->Connect();
            FAIL() << "connected to a closed port";
        } catch (const EIdSocketError& e) {
            EXPECT_TRUE(Contains(e.Message, "fehlgeschlagen")) << e.Message;
        }
    }
}

// The steps build on each other through the known_hosts file and the running count of questions in
// "asked". After the third question the count must stay at 3 to the end.
TEST(SftpLogin, HostKeysFollowKnownHosts)
{
    QF_START_REAL_SSH_SERVER(server, RealSshServer::Options());
    ClientDir dir;
    const std::string knownHosts = dir / "known_hosts";
    const std::string fingerprint = server->hostKeyFingerprint();
    ASSERT_EQ(fingerprint.rfind("SHA256:", 0), 0u) << fingerprint;

    int asked = 0;
    // Makes one connection attempt that gives the fixed answer if it is asked. The last argument,
    // false, keeps MakeSession from writing the server's key into known_hosts. An exception from
    // Connect passes through to the caller.
    auto connectAnswering = [&](TIdHostKeyAnswer answer) {
        auto s = MakeSession(*server, dir, false);
        s->OnUnknownHostKey = [&](const TIdSSHHostKey& key) {
            ++asked;
            EXPECT_EQ(key.KeyType, "ssh-ed25519");
            EXPECT_EQ(key.Fingerprint, fingerprint);
            EXPECT_EQ(key.Port, server->port());
            EXPECT_EQ(key.KnownHostsFile, knownHosts);
            return answer;
        };
        s->Connect();
        const bool connected = s->Connected();
        s->Quit();
        return connected;
    };

    std::filesystem::remove(knownHosts);
    EXPECT_THROW(connectAnswering(TIdHostKeyAnswer::hkCancel), EIdSSHHostKeyRefused);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(std::filesystem::exists(knownHosts));

    EXPECT_TRUE(connectAnswering(TIdHostKeyAnswer::hkAcceptOnce));
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(std::filesystem::exists(knownHosts)) << "accept once must not remember";

    EXPECT_TRUE(connectAnswering(TIdHostKeyAnswer::hkAcceptAndRemember));
    EXPECT_EQ(asked, 3);
    // For a port other than 22, known_hosts holds the host in brackets followed by the port.
    EXPECT_TRUE(Contains(ReadFile(knownHosts), "[127.0.0.1]:" + std::to_string(server->port())));
    // The handler would answer "cancel", which made the first attempt above throw. A successful
    // connection therefore proves that the remembered key was found.
    EXPECT_TRUE(connectAnswering(TIdHostKeyAnswer::hkCancel)) << "a remembered key is not asked about";
    EXPECT_EQ(asked, 3);

    {
        SCOPED_TRACE("hashed entries as OpenSSH writes them");
        WriteFile(knownHosts, server->knownHostsLine());
        // ssh-keygen -H replaces the host names in the file by hashes. The next check makes sure
        // the address is gone from the text, so the connection after it can succeed only by
        // matching the hash.
        ASSERT_EQ(std::system(("/usr/bin/ssh-keygen -q -H -f " + knownHosts + " >/dev/null 2>&1").c_str()), 0);
        ASSERT_FALSE(Contains(ReadFile(knownHosts), "127.0.0.1"));
        EXPECT_TRUE(connectAnswering(TIdHostKeyAnswer::hkCancel));
        EXPECT_EQ(asked, 3);
    }
    {
        SCOPED_TRACE("a changed key is refused without a question");
        // The file now has a different key on record for this server. The handler would accept and
        // remember, so the refusal shows that a changed key never gets as far as the question.
        WriteFile(knownHosts, server->otherKnownHostsLine());
        try {
            connectAnswering(TIdHostKeyAnswer::hkAcceptAndRemember);
            FAIL() << "a changed host key was accepted";
        } catch (const EIdSSHHostKeyChanged& e) {
            EXPECT_TRUE(Contains(e.Message, "geändert")) << e.Message;
            EXPECT_TRUE(Contains(e.Message, fingerprint)) << e.Message;
            EXPECT_TRUE(Contains(e.Message, knownHosts)) << e.Message;
        }
        EXPECT_EQ(asked, 3);
        EXPECT_EQ(ReadFile(knownHosts), server->otherKnownHostsLine()) << "known_hosts must stay as it was";
    }
    {
        SCOPED_TRACE("no handler: an unknown key is refused");
        std::filesystem::remove(knownHosts);
        auto s = MakeSession(*server, dir, false);
        EXPECT_THROW(s->Connect(), EIdSSHHostKeyRefused);
    }
}

// Parses a table of addresses. Accepted ones are compared part by part, and refused ones must come
// with a reason.
TEST(SftpAddress, ReadsSftpUrls)
{
    struct Case {
        const char* text;
        bool ok;
        const char* user;
        const char* host;
        uint16_t port;
    };
    const Case cases[] = {
        {"sftp://example.org", true, "", "example.org", 22},
        {"SFTP://example.org:2222/", true, "", "example.org", 2222},
        {"sftp://anna@example.org:22", true, "anna", "example.org", 22},
        {"sftp://a@b@example.org", true, "a@b", "example.org", 22},
        {"sftp://[::1]:2200", true, "", "::1", 2200},
        {"sftp://[::1]", true, "", "::1", 22},
        {"sftp://", false, "", "", 0},
        {"sftp://host:", false, "", "", 0},
        {"sftp://host:0", false, "", "", 0},
        {"sftp://host:65536", false, "", "", 0},
        {"sftp://host:22x", false, "", "", 0},
        {"sftp://host/path", false, "", "", 0},
        {"sftp://ho st", false, "", "", 0},
        {"sftp://@host", false, "", "", 0},
        {"sftp://[::1", false, "", "", 0},
        {"ftp://host", false, "", "", 0},
        {"host", false, "", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TIdSFTPAddress a;
        std::string why;
        EXPECT_EQ(IdParseSFTPAddress(c.text, a, &why), c.ok);
        if (c.ok) {
            EXPECT_EQ(a.User, c.user);
            EXPECT_EQ(a.Host, c.host);
            EXPECT_EQ(a.Port, c.port);
        } else {
            EXPECT_FALSE(why.empty());
        }
    }
    // The scheme is recognised in any mix of upper and lower case.
    EXPECT_TRUE(IdIsSFTPAddress("Sftp://x"));
    EXPECT_FALSE(IdIsSFTPAddress("ftps://x"));
}
