// The engine against real servers from Debian, in passive and active mode.
#include "IdFTP.h"
#include "RealFtpServerGTest.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Param {
    RealFtpServer::Kind kind;
    bool passive;
};

// GoogleTest accepts only letters, digits and underscores in these names, so other characters of
// the kind's name are left out. The mode suffix keeps the two runs of one server apart.
std::string paramName(const ::testing::TestParamInfo<Param>& info)
{
    std::string k = RealFtpServer::KindName(info.param.kind);
    std::string out;
    for (char c : k)
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += c;
    return out + (info.param.passive ? "Passive" : "Active");
}

// The pattern repeats every 256 bytes and so holds NUL, CR, LF and 0xFF, which a text-mode
// conversion or a careless byte filter would change.
std::string allBytes(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char(i & 0xFF);
    return s;
}

// A file that can't be opened reads as an empty string, so comparing it with non-empty data still
// fails.
std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class RealServer : public ::testing::TestWithParam<Param> {
protected:
    // The client's side of the transfers, apart from the server's home folder. The process id and
    // the fixture's address in its name keep test processes running at the same time out of each
    // other's files.
    fs::path local;

    void SetUp() override
    {
        local = fs::temp_directory_path() /
                ("qf-real-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        fs::create_directories(local);
    }
    void TearDown() override { fs::remove_all(local); }

    // Everything is set before Connect, so the login already runs with the timeouts and the data
    // connection mode of the current parameter. A refused login leaves as an exception and fails
    // the test.
    std::unique_ptr<TIdFTP> connect(const RealFtpServer& s)
    {
        auto ftp = std::make_unique<TIdFTP>();
        ftp->Host = s.host();
        ftp->Port = s.port();
        ftp->Username = s.user();
        ftp->Password = s.password();
        ftp->ReadTimeout = 20000;
        ftp->TransferTimeout = 20000;
        ftp->SetPassive(GetParam().passive);
        ftp->Connect();
        return ftp;
    }
};

TEST_P(RealServer, LoginFeaturesAndWrongPassword)
{
    QF_START_REAL_FTP_SERVER(server, GetParam().kind);
    auto ftp = connect(*server);
    EXPECT_TRUE(ftp->Connected());
    EXPECT_EQ(ftp->CurrentEncoding(), TIdTextEncoding::EncUTF8); // all three list UTF8
    // The listing test relies on the same split: without MLSD, vsftpd's listing arrives in the
    // Unix format.
    EXPECT_EQ(ftp->CanUseMLS(), GetParam().kind != RealFtpServer::Vsftpd);
    EXPECT_EQ(ftp->RetrieveCurrentDir(), "/");
    ftp->Disconnect();
    EXPECT_FALSE(ftp->Connected());

    if (GetParam().kind == RealFtpServer::PureFtpd || !GetParam().passive)
        return; // pure-ftpd delays refusals by seconds; one mode is enough
    TIdFTP bad;
    bad.Host = server->host();
    bad.Port = server->port();
    bad.Username = server->user();
    // The prefix guarantees a password that differs from the right one, whatever that is.
    bad.Password = "wrong-" + server->password();
    try {
        bad.Connect();
        FAIL() << "wrong password accepted";
    } catch (const EIdReplyRFCError& e) {
        EXPECT_EQ(e.ErrorCode, 530);
        EXPECT_FALSE(e.Message.empty());
    }
    EXPECT_FALSE(bad.Connected());
}

TEST_P(RealServer, UploadThenDownloadKeepsEveryByte)
{
    QF_START_REAL_FTP_SERVER(server, GetParam().kind);
    auto ftp = connect(*server);
    ftp->SetTransferType(TIdFTPTransferType::ftBinary);
    const std::string data = allBytes(300000);
    // The literal is split because a hex escape takes in every hex digit that follows: joined up,
    // \x9F and the "e" would be read as one escape.
    const std::string name = "Gr\xC3\xBC\xC3\x9F"
                             "e mit Blanks \xE2\x82\xAC.bin"; // "Grüße mit Blanks €.bin"
    // The temporary stream closes at the end of the statement, so the bytes are on disk before Put
    // opens the file.
    std::ofstream(local / "src.bin", std::ios::binary) << data;
    std::ofstream(local / "empty", std::ios::binary);

    ftp->Put((local / "src.bin").string(), name);
    ftp->Put((local / "empty").string(), "empty");
    EXPECT_EQ(ftp->Size(name), int64_t(data.size()));
    // Reading the server's own folder checks the upload without the download code, so two errors
    // that cancel out can't hide.
    EXPECT_EQ(readFile(fs::path(server->homeDir()) / name), data);

    ftp->Get(name, (local / "back.bin").string(), true, false);
    ftp->Get("empty", (local / "back-empty").string(), true, false);
    EXPECT_EQ(readFile(local / "back.bin"), data);
    EXPECT_TRUE(fs::exists(local / "back-empty"));
    EXPECT_EQ(fs::file_size(local / "back-empty"), 0u);
    ftp->Disconnect();
}

TEST_P(RealServer, ResumeCompletesATruncatedCopy)
{
    QF_START_REAL_FTP_SERVER(server, GetParam().kind);
    const std::string data = allBytes(200000);
    ASSERT_TRUE(server->writeHomeFile("r.bin", data));
    // The copy stops at an odd place: byte 70001 has the value 113 in the pattern (70001 - 273 *
    // 256), so resuming one byte off, or appending the file from its start, would break the
    // sequence.
    std::ofstream(local / "r.bin", std::ios::binary) << data.substr(0, 70001);
    auto ftp = connect(*server);
    ftp->SetTransferType(TIdFTPTransferType::ftBinary);
    // The last two arguments are the reverse of the other downloads: no overwriting, but resuming,
    // so the existing 70001 bytes are kept and 129999 are fetched.
    ftp->Get("r.bin", (local / "r.bin").string(), false, true);
    EXPECT_EQ(readFile(local / "r.bin"), data);
    ftp->Disconnect();
}

TEST_P(RealServer, AbortMidwayLeavesTheConnectionUsable)
{
    QF_START_REAL_FTP_SERVER(server, GetParam().kind);
    // The file is large so that most of it is still to come when the abort is sent after about
    // 98304 bytes.
    ASSERT_TRUE(server->writeHomeFile("big.bin", std::string(64 * 1024 * 1024, 'x')));
    auto ftp = connect(*server);
    ftp->SetTransferType(TIdFTPTransferType::ftBinary);
    bool aborted = false;
    // Abort is called from inside Get, through its progress callback. The flag keeps later
    // progress calls from aborting again, and Get is expected to return without an exception.
    ftp->OnWork = [&](TIdComponent*, TWorkMode, int64_t count) {
        if (!aborted && count >= 3 * 32768) {
            aborted = true;
            ftp->Abort();
        }
    };
    ftp->Get("big.bin", (local / "big.bin").string(), true, false);
    EXPECT_TRUE(aborted);
    EXPECT_LT(fs::file_size(local / "big.bin"), 64u * 1024 * 1024);
    ftp->OnWork = nullptr;
    // The control connection is still in step: a command gets its own reply.
    EXPECT_EQ(ftp->RetrieveCurrentDir(), "/");
    ftp->Noop();
    ftp->Disconnect();
}

TEST_P(RealServer, FolderAndFileCommandsAndRefusals)
{
    QF_START_REAL_FTP_SERVER(server, GetParam().kind);
    ASSERT_TRUE(server->writeHomeFile("a.txt", "hello"));
    auto ftp = connect(*server);
    ftp->MakeDir("sub dir");
    ftp->ChangeDir("sub dir");
    EXPECT_EQ(ftp->RetrieveCurrentDir(), "/sub dir");
    // Back to the root first: a.txt lies there, and the relative names below would not be found
    // from inside the subfolder.
    ftp->ChangeDir("..");
    ftp->Rename("a.txt", "b.txt");
    EXPECT_TRUE(fs::exists(fs::path(server->homeDir()) / "b.txt"));
    ftp->Delete("b.txt");
    ftp->RemoveDir("sub dir");
    EXPECT_FALSE(fs::exists(fs::path(server->homeDir()) / "sub dir"));
    // A missing file is reported by Size as -1 and not as an exception, unlike the commands below.
    EXPECT_EQ(ftp->Size("missing"), -1);

    // The unary plus turns each lambda into a plain function pointer. Without it every lambda has
    // its own type and the braced list could not be deduced.
    for (auto op : {+[](TIdFTP& f) { f.Delete("missing"); }, +[](TIdFTP& f) { f.Rename("missing", "x"); },
                    +[](TIdFTP& f) { f.RemoveDir("missing"); }, +[](TIdFTP& f) { f.ChangeDir("missing"); }}) {
        try {
            op(*ftp);
            ADD_FAILURE() << "refusal not raised";
        } catch (const EIdReplyRFCError& e) {
            // Only the class of the reply is compared, since servers may choose different codes:
            // 550 / 100 gives 5.
            EXPECT_EQ(e.ErrorCode / 100, 5);
            EXPECT_FALSE(e.Message.empty()); // the server's own text
        }
    }
    TIdStringStream sink;
    EXPECT_THROW(ftp->Get("missing", sink, false), EIdReplyRFCError);
    // After the refusals a plain command must still get its own reply, which shows that no stray
    // one was left waiting.
    ftp->Noop();
    ftp->Disconnect();
}

TEST_P(RealServer, ListingMatchesTheFolder)
{
    QF_START_REAL_FTP_SERVER(server, GetParam().kind);
    ASSERT_TRUE(server->writeHomeFile("plain.txt", std::string(1234, 'p')));
    ASSERT_TRUE(server->writeHomeFile("with blank \xC3\xA4.bin", std::string(99999, 'q')));
    ASSERT_TRUE(server->writeHomeFile("empty", ""));
    ASSERT_TRUE(server->makeHomeDir("sub"));
    auto ftp = connect(*server);
    std::vector<std::string> raw;
    ftp->List(&raw);
    // The items are read after the disconnect, so the client object has to keep the listing beyond
    // the connection.
    ftp->Disconnect();

    // What the folder holds, read from the disk the server serves.
    std::map<std::string, std::pair<bool, int64_t>> expected;
    // Directories get -1 on both sides, because the size a server reports for a folder need not
    // match the disk. Keying by name makes the order of the listing irrelevant.
    for (const auto& e : fs::directory_iterator(server->homeDir()))
        expected[e.path().filename().string()] = {e.is_directory(), e.is_directory() ? -1 : int64_t(e.file_size())};
    std::map<std::string, std::pair<bool, int64_t>> listed;
    TIdFTPListItems& items = ftp->DirectoryListing();
    for (int i = 0; i < items.Count(); ++i) {
        const TIdFTPListItem& it = items[i];
        if (it.FileName() == "." || it.FileName() == "..")
            continue; // pure-ftpd lists them in MLSD
        const bool dir = it.ItemType == TIdDirItemType::ditDirectory;
        listed[it.FileName()] = {dir, dir ? -1 : it.Size};
    }
    EXPECT_EQ(listed, expected) << "format " << ftp->DirectoryFormat();
    EXPECT_EQ(ftp->DirectoryFormat(), GetParam().kind == RealFtpServer::Vsftpd ? "Unix" : "MLST");
}

// Names stored in UTF-8 (whether or not the server announces UTF8) and, where the server
// passes raw bytes through, in Latin-1: each listed name fetches its own file.
TEST_P(RealServer, ListedNamesFetchTheirFilesInTheServersOwnBytes)
{
    RealFtpServer::Options options;
    options.utf8Names = false; // vsftpd's default: UTF8 not announced
    QF_START_REAL_FTP_SERVER_WITH(server, GetParam().kind, options);
    std::map<std::string, std::string> files = {{"all-bytes name \xC3\xA4.bin", allBytes(70000)}};
    // pyftpdlib lists names that are not UTF-8 with '?' in them: no way back to the file.
    if (GetParam().kind != RealFtpServer::PyFtpdLib)
        files["alt M\xE4rz.bin"] = allBytes(5000);
    for (const auto& [name, data] : files)
        ASSERT_TRUE(server->writeHomeFile("data/" + name, data));
    auto ftp = connect(*server);
    if (GetParam().kind == RealFtpServer::Vsftpd) {
        // With UTF8 not announced the client stays in the 8-bit encoding, so the bytes of a listed
        // name can go back to the server unchanged.
        EXPECT_EQ(ftp->CurrentEncoding(), TIdTextEncoding::Enc8Bit);
    }
    ftp->SetTransferType(TIdFTPTransferType::ftBinary);
    ftp->List(nullptr, "data");
    std::vector<std::string> names;
    for (int i = 0; i < ftp->DirectoryListing().Count(); ++i) {
        const std::string n = ftp->DirectoryListing()[i].FileName();
        if (n != "." && n != "..")
            names.push_back(n);
    }
    ASSERT_EQ(names.size(), files.size());
    EXPECT_NE(std::find(names.begin(), names.end(), "all-bytes name \xC3\xA4.bin"), names.end());
    int n = 0;
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        // Local files are simply numbered, so the bytes of a remote name never have to be valid on
        // the local disk.
        const fs::path dest = local / ("f" + std::to_string(n++));
        ftp->Get("data/" + name, dest.string(), true, false);
        const std::string got = readFile(dest);
        // The map is sorted, so begin() is the 70000-byte file and rbegin() the 5000-byte one.
        // With a single file both are the same entry, hence the size test.
        EXPECT_TRUE(got == files.begin()->second || (files.size() > 1 && got == files.rbegin()->second));
        EXPECT_EQ(ftp->Size("data/" + name), int64_t(got.size()));
    }
    ftp->Disconnect();
}

// Each server runs in both modes, giving six runs of every test above.
INSTANTIATE_TEST_SUITE_P(Servers, RealServer,
                         ::testing::Values(Param{RealFtpServer::PyFtpdLib, true},
                                           Param{RealFtpServer::PyFtpdLib, false}, Param{RealFtpServer::Vsftpd, true},
                                           Param{RealFtpServer::Vsftpd, false}, Param{RealFtpServer::PureFtpd, true},
                                           Param{RealFtpServer::PureFtpd, false}),
                         paramName);

} // namespace
