// What the SFTP tests share: a session set up for one test server, a client folder of its
// own, a fixture logged in to its own server, and file helpers.
#pragma once

#include "IdSFTPSession.h"
#include "RealSshServerGTest.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace sftp_test {

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s)
        c = char(gen());
    return s;
}

// A client folder (known_hosts, downloads) removed at the end of the test.
class ClientDir {
public:
    ClientDir() : path_(qf_test::MakeTempDir("quenfall-sftp-client")) {}
    ~ClientDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A session for the server: password login, agent and default keys off, the server's key
// already in a known_hosts of the client folder (trusted = false leaves it out).
inline std::unique_ptr<TIdSFTPSession> MakeSession(const RealSshServer& server, const ClientDir& dir,
                                                   bool trusted = true)
{
    auto s = std::make_unique<TIdSFTPSession>();
    TIdSessionLogin login;
    login.Host = server.host();
    login.Port = server.port();
    login.User = server.user();
    login.Password = server.password();
    s->Configure(login, TIdConnectionOptions());
    s->KnownHostsFile = dir / "known_hosts";
    if (trusted)
        WriteFile(s->KnownHostsFile, server.knownHostsLine());
    s->UseAgent = false;
    s->IdentityFiles = {dir / "no-such-key"};
    s->ReadTimeout = 20000;
    s->ConnectTimeout = 10000;
    return s;
}

// A test with an sshd of its own and a session logged in to it.
class LoggedInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QF_START_REAL_SSH_SERVER(started, RealSshServer::Options());
        server = std::move(started);
        session = MakeSession(*server, dir);
        session->Connect();
    }
    std::string home(const std::string& name) const { return server->homeDir() + "/" + name; }

    ClientDir dir;
    std::unique_ptr<RealSshServer> server;
    std::unique_ptr<TIdSFTPSession> session;
};

} // namespace sftp_test
