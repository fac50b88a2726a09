// Checks the test servers themselves with a bare control connection: that each one
// starts, takes the run's login and refuses a wrong one, offers what the engine tests
// count on, moves files through its own passive range, and is gone after the test.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "RawFtpClient.h"
#include "RealFtpServerGTest.h"

namespace {

struct ServerCase {
    RealFtpServer::Kind kind;
    std::vector<std::string> featListed;    // FEAT keywords the engine tests rely on
    std::vector<std::string> featNotListed; // and ones this server is known not to announce
};

const ServerCase kCases[] = {
    {RealFtpServer::PyFtpdLib, {"MLST", "UTF8", "EPSV", "REST"}, {"MLSD"}},
    {RealFtpServer::Vsftpd, {"UTF8", "EPSV", "PASV", "SIZE", "MDTM"}, {"MLSD", "MLST"}},
    {RealFtpServer::PureFtpd, {"MLSD", "MLST", "UTF8", "EPSV"}, {}},
};

// GoogleTest finds this by argument-dependent lookup and prints the server's name for a parameter;
// without it, messages would show the raw bytes of the struct.
void PrintTo(const ServerCase& c, std::ostream* os) { *os << RealFtpServer::KindName(c.kind); }

// The first word of each feature line ("MLST type*;size*;" gives "MLST").
std::vector<std::string> FeatKeywords(const RawReply& feat)
{
    std::vector<std::string> out;
    // The first and last lines are the 211 frame around the list, so both are skipped. Writing i +
    // 1 < size instead of i < size - 1 keeps an empty reply from wrapping around to a huge bound.
    for (size_t i = 1; i + 1 < feat.lines.size(); ++i) {
        std::istringstream words(feat.lines[i]);
        std::string word;
        if (words >> word) {
            std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::toupper(c); });
            out.push_back(word);
        }
    }
    return out;
}

std::string ReadLocalFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// A failed ASSERT only returns from this helper, not from the test that called it, so callers with
// further steps check HasFatalFailure() right after.
void LogIn(RawFtpClient& c, const RealFtpServer& s)
{
    ASSERT_TRUE(c.Connect(s.port()));
    RawReply greeting = c.ReadReply();
    ASSERT_EQ(greeting.code, 220) << greeting.Text();
    RawReply user = c.Command("USER " + s.user());
    ASSERT_EQ(user.code, 331) << user.Text();
    RawReply pass = c.Command("PASS " + s.password());
    ASSERT_EQ(pass.code, 230) << pass.Text() << "\nserver output:\n" << s.logTail();
}

class RealServerSmokeTest : public ::testing::TestWithParam<ServerCase> {};

TEST_P(RealServerSmokeTest, LogsInAnnouncesItsFeaturesAndRefusesAWrongPassword)
{
    const ServerCase& sc = GetParam();
    QF_START_REAL_FTP_SERVER(server, sc.kind);
    EXPECT_EQ(server->host(), "127.0.0.1");

    RawFtpClient c;
    LogIn(c, *server);
    if (HasFatalFailure())
        return;
    RawReply feat = c.Command("FEAT");
    ASSERT_EQ(feat.code, 211) << feat.Text();
    std::vector<std::string> words = FeatKeywords(feat);
    for (const auto& want : sc.featListed)
        EXPECT_NE(std::find(words.begin(), words.end(), want), words.end()) << want << " missing in\n" << feat.Text();
    for (const auto& unwanted : sc.featNotListed)
        EXPECT_EQ(std::find(words.begin(), words.end(), unwanted), words.end()) << unwanted << " listed in\n"
                                                                                << feat.Text();
    EXPECT_EQ(c.Command("QUIT").code, 221);

    // A second connection is needed, as the first one has logged in and quit. Adding a character
    // to the real password below makes certain that it is wrong.
    RawFtpClient wrong;
    ASSERT_TRUE(wrong.Connect(server->port()));
    ASSERT_EQ(wrong.ReadReply().code, 220);
    ASSERT_EQ(wrong.Command("USER " + server->user()).code, 331);
    RawReply refused = wrong.Command("PASS " + server->password() + "x");
    EXPECT_EQ(refused.code, 530) << refused.Text();
    // The server's own words follow the code; the engine shows them to the user.
    ASSERT_EQ(refused.lines.size(), 1u) << refused.Text();
    // The code and its separator take four characters, so a longer line is one that carries text.
    EXPECT_GT(refused.lines[0].size(), 4u) << refused.Text();
    std::cout << "[ " << RealFtpServer::KindName(sc.kind) << " ] wrong password: " << refused.lines[0] << "\n";
}

TEST_P(RealServerSmokeTest, MovesFilesWithUtf8NamesThroughItsPassiveRange)
{
    const ServerCase& sc = GetParam();
    QF_START_REAL_FTP_SERVER(server, sc.kind);
    // The CRLF, the lone LF, the NUL and the 0xff byte would each show a transfer that converts
    // line ends or treats the data as text. The length comes from the array less its terminator,
    // since a string built from the pointer alone would stop at the NUL.
    const char readyBytes[] = "line one\r\nbinary \0\x01\xff end\n";
    const std::string ready(readyBytes, sizeof readyBytes - 1);
    ASSERT_TRUE(server->writeHomeFile("down/ready.bin", ready));

    RawFtpClient c;
    LogIn(c, *server);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(c.Command("TYPE I").code, 200);
    ASSERT_EQ(c.Command("CWD down").code, 250);

    uint16_t dataPort = 0;
    RawReply epsv;
    // The data connection is made before the transfer command, so the server has it at hand when
    // it answers with 150 or 125.
    int data = c.OpenPassive(&dataPort, &epsv);
    ASSERT_GE(data, 0) << epsv.Text();
    EXPECT_GE(dataPort, server->passivePortMin());
    EXPECT_LE(dataPort, server->passivePortMax());
    EXPECT_LT(dataPort, 32768);
    RawReply retr = c.Command("RETR ready.bin");
    ASSERT_TRUE(retr.code == 150 || retr.code == 125) << retr.Text();
    // ReadAll returns once the server closes the data connection, and the 226 is read after that.
    // Left unread, it would be taken for the answer to the next command.
    EXPECT_EQ(RawFtpClient::ReadAll(data), ready);
    EXPECT_EQ(c.ReadReply().code, 226);

    // The name mixes characters of one, two and three UTF-8 bytes (ü takes two, € three) and holds
    // spaces, which belong to the argument of STOR.
    const std::string name = "Grüße € 日本.txt";
    const char uploadBytes[] = "uploaded\r\nbytes\0!";
    const std::string upload(uploadBytes, sizeof uploadBytes - 1);
    data = c.OpenPassive(&dataPort, &epsv);
    ASSERT_GE(data, 0) << epsv.Text();
    RawReply stor = c.Command("STOR " + name);
    ASSERT_TRUE(stor.code == 150 || stor.code == 125) << stor.Text();
    ASSERT_TRUE(RawFtpClient::WriteAll(data, upload));
    // Closing the data socket is what marks the end of an upload in stream mode; waiting for the
    // 226 before it would only run into the time limit.
    close(data);
    RawReply stored = c.ReadReply();
    EXPECT_EQ(stored.code, 226) << stored.Text();
    const std::string onDisk = server->homeDir() + "/down/" + name;
    EXPECT_EQ(ReadLocalFile(onDisk), upload);
    struct stat st {};
    ASSERT_EQ(stat(onDisk.c_str(), &st), 0);
    // The upload must belong to the account the fixture names for its sessions, which can differ
    // from the one running the test.
    EXPECT_EQ(st.st_uid, server->sessionUid());

    data = c.OpenPassive(&dataPort, &epsv);
    ASSERT_GE(data, 0) << epsv.Text();
    RawReply nlst = c.Command("NLST");
    ASSERT_TRUE(nlst.code == 150 || nlst.code == 125) << nlst.Text();
    std::string names = RawFtpClient::ReadAll(data);
    EXPECT_EQ(c.ReadReply().code, 226);
    // Including the CRLF ties the match to the end of the name, so "ready.bin.old" would not pass
    // for it.
    EXPECT_NE(names.find("ready.bin\r\n"), std::string::npos) << names;
    EXPECT_NE(names.find(name + "\r\n"), std::string::npos) << names;
    EXPECT_EQ(c.Command("QUIT").code, 221);
}

TEST_P(RealServerSmokeTest, EndsWithTheFixtureWithEverySessionAndItsFolder)
{
    const ServerCase& sc = GetParam();
    QF_START_REAL_FTP_SERVER(server, sc.kind);
    // These are copied now because the server object no longer exists after reset().
    const uint16_t port = server->port();
    const pid_t pid = server->pid();
    const std::string home = server->homeDir();
    ASSERT_TRUE(server->writeHomeFile("left/behind.txt", "x"));

    // A session still logged in when the test ends must not outlive the server.
    RawFtpClient session;
    LogIn(session, *server);
    if (HasFatalFailure())
        return;

    server.reset();
    EXPECT_FALSE(PortAcceptsConnection(port));
    // Signal 0 delivers nothing and only asks whether the process exists. A child that ended but
    // was not yet waited for would still count as existing, so ESRCH also shows that it was
    // reaped.
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    // A closed connection gives code 0 with timedOut false. If some process still held the socket
    // without answering, the read would run into its limit and set timedOut.
    RawReply after = session.ReadReply();
    EXPECT_EQ(after.code, 0) << "the session still answers: " << after.Text();
    EXPECT_FALSE(after.timedOut) << "the session's connection is still open";
    EXPECT_FALSE(std::filesystem::exists(home));
}

TEST_P(RealServerSmokeTest, TwoAtOnceGetTheirOwnPortsAndFolders)
{
    const ServerCase& sc = GetParam();
    QF_START_REAL_FTP_SERVER(a, sc.kind);
    QF_START_REAL_FTP_SERVER(b, sc.kind);
    EXPECT_NE(a->port(), b->port());
    // Two ranges are apart exactly when one ends before the other begins: 3000-3009 and 3010-3019
    // pass, 3000-3010 and 3010-3019 share a port and fail.
    EXPECT_TRUE(a->passivePortMax() < b->passivePortMin() || b->passivePortMax() < a->passivePortMin());
    EXPECT_NE(a->homeDir(), b->homeDir());
    EXPECT_NE(a->password(), b->password());
    for (RealFtpServer* s : {a.get(), b.get()}) {
        RawFtpClient c;
        LogIn(c, *s);
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, RealServerSmokeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ServerCase>& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, so "pure-ftpd" becomes "pureftpd".
                             std::string n = RealFtpServer::KindName(info.param.kind);
                             n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
                             return n;
                         });

} // namespace
