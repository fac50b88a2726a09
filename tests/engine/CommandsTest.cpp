// The single-command folder and file operations.
#include "EngineTestUtil.h"

#include <gtest/gtest.h>

namespace {

// The path is what stands between the first quote and the next one. In the doubled-quote row it
// therefore ends at the first inner quote and gives "/a ". A reply without a closed pair of quotes
// gives an empty string and no exception. Each row gets its own server and client, so one bad row
// cannot upset the script of the next.
TEST(Commands, CurrentFolderFromPwdReplies)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"257 \"/home/user\" is current directory", "/home/user"},
        {"257 /home/user is current directory", ""},
        {"257 \"/only one quote", ""},
        {"257 \"/a \"\"quoted\"\" name\" here", "/a "},
        {"257 \"\"", ""},
    };
    for (const auto& [reply, expected] : cases) {
        ScriptedFtpServer srv;
        auto ftp = makeFtp(srv.port());
        plainLogin(srv).on("PWD", reply).on("QUIT", "221 Goodbye");
        srv.start();
        ftp->Connect();
        EXPECT_EQ(ftp->RetrieveCurrentDir(), expected) << reply;
        ftp->Disconnect();
        expectDialogue(srv);
    }
}

// Success is judged per command, not by the leading 2: CWD takes 257, while MKD refuses 250
// although the server reports the folder as created.
TEST(Commands, AcceptedCodesAndRefusals)
{
    ScriptedFtpServer srv;
    auto ftp = makeFtp(srv.port());
    plainLogin(srv).dialogue({{"CWD /pub", "257 odd but fine"},
                              {"CWD ..", "250 ok"},
                              {"DELE my file.txt", "200 deleted"},
                              {"MKD new", "250 created anyway"},
                              {"RNFR gone", "550 No such file"},
                              {"RNFR a", "350 ready"},
                              {"RNTO b", "250 renamed"},
                              {"RMD old", "250 removed"},
                              {"SITE CHMOD 644 a", "200 ok"},
                              {"CDUP", "200 ok"},
                              {"NOOP", "200 ok"},
                              {"QUIT", "221 Goodbye"}});
    srv.start();
    ftp->Connect();
    ftp->ChangeDir("/pub");
    ftp->ChangeDir("..");
    ftp->Delete("my file.txt");
    try {
        ftp->MakeDir("new");
        ADD_FAILURE() << "250 to MKD accepted";
    } catch (const EIdReplyRFCError& e) {
        EXPECT_EQ(e.ErrorCode, 250);
    }
    // The script goes on with "RNFR a", so an "RNTO x" sent after the refusal would break the
    // dialogue.
    EXPECT_THROW(ftp->Rename("gone", "x"), EIdReplyRFCError);
    ftp->Rename("a", "b");
    ftp->RemoveDir("old");
    ftp->Site("CHMOD 644 a");
    ftp->ChangeDirUp();
    ftp->Noop();
    ftp->Disconnect();
    // No RNTO after a refused RNFR.
    expectDialogue(srv);
}

TEST(Commands, SizeSwitchesToBinaryAndBack)
{
    ScriptedFtpServer srv;
    auto ftp = makeFtp(srv.port());
    plainLogin(srv).dialogue({{"TYPE I", "200 ok"},
                              {"SIZE a", "213 12345"},
                              {"TYPE A", "200 ok"},
                              {"TYPE I", "200 ok"},
                              {"SIZE b", "213 file.txt 12345"},
                              {"TYPE A", "200 ok"},
                              {"TYPE I", "200 ok"},
                              {"SIZE c", "550 No such file"},
                              {"TYPE A", "200 ok"},
                              {"TYPE I", "200 ok"},
                              {"SIZE d", "213 lots"},
                              {"TYPE A", "200 ok"},
                              {"TYPE I", "200 ok"},
                              {"SIZE e", "213 6442450944"},
                              {"QUIT", "221 Goodbye"}});
    srv.start();
    ftp->Connect();
    EXPECT_EQ(ftp->Size("a"), 12345);
    // The number is found even when the server puts the file name in front of it.
    EXPECT_EQ(ftp->Size("b"), 12345);
    EXPECT_EQ(ftp->Size("c"), -1);
    // An answer without a number gives -1, the same result as a refusal, so callers cannot tell
    // the two apart.
    EXPECT_EQ(ftp->Size("d"), -1);
    ftp->SetTransferType(TIdFTPTransferType::ftBinary);
    ftp->SetTransferType(TIdFTPTransferType::ftBinary); // same value: nothing sent
    // 6442450944 is 6 * 2^30, which does not fit in 32 bits, so the size has to stay 64-bit all
    // the way from the parser to the caller.
    EXPECT_EQ(ftp->Size("e"), 6442450944LL);            // binary already: just SIZE
    ftp->Disconnect();
    expectDialogue(srv);
}

} // namespace
