// The stored queue: what goes in comes out (odd names too), a damaged file is refused
// and left as it is, the file is the owner's only.
#include "IdQueueFile.h"
#include "IdTransferQueue.h"
#include "TestScopes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

// Size, Transferred, ModifiedUtc, Reason and Attempts keep the defaults of TIdQueueItem; a test
// that needs them sets them afterwards.
TIdQueueItem item(TIdQueueDirection d, bool folder, TIdQueueState s, std::string remote, std::string local)
{
    TIdQueueItem i;
    i.Direction = d;
    i.Folder = folder;
    i.State = s;
    i.Remote = std::move(remote);
    i.Local = std::move(local);
    return i;
}

TEST(QueueFile, ItemsComeBackAsTheyWentInAndRunningOnesWaitAgain)
{
    qf_test::TempDir dir;
    // The names hold the bytes that structure the stored file, tab between fields and newline
    // between records, so they survive only if escaped. The text \x41 is a literal backslash and
    // three characters; it must not come back as "A".
    std::vector<TIdQueueItem> items = {
        item(TIdQueueDirection::Download, true, TIdQueueState::Done, "/a b/ü", dir.path() + "/x"),
        item(TIdQueueDirection::Upload, false, TIdQueueState::Failed, "/tab\there/new\nline\\x41", "/l\r\x01\x7f"),
        item(TIdQueueDirection::Download, false, TIdQueueState::Running, "/r", "/l"),
    };
    items[1].Reason = "550 No.\nSecond line";
    items[1].Attempts = 3;
    // More than 32 bits can hold, so a narrowed size would show in the comparison below.
    items[2].Size = 5000000000;
    items[2].Transferred = 123;
    items[2].ModifiedUtc = 1620284889;
    // These pointers refer into items, which must not grow from here on.
    std::vector<const TIdQueueItem*> ptrs;
    for (const auto& i : items)
        ptrs.push_back(&i);
    const std::string path = dir.path() + "/queue";
    // The batch line carries a tab too, so it needs the same escaping as the names.
    ASSERT_TRUE(IdWriteFileAtomically(path, IdFormatQueueFile("user@host:21\tx", ptrs), nullptr));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    TIdQueueFileContents back;
    std::string why;
    ASSERT_TRUE(IdReadQueueFile(path, back, &why)) << why;
    ASSERT_TRUE(back.Exists);
    EXPECT_EQ(back.BatchInfo, "user@host:21\tx");
    ASSERT_EQ(back.Items.size(), 3u);
    // State is left out of this loop because a running item is meant to come back changed.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.Items[i].Direction, items[i].Direction);
        EXPECT_EQ(back.Items[i].Folder, items[i].Folder);
        EXPECT_EQ(back.Items[i].Remote, items[i].Remote);
        EXPECT_EQ(back.Items[i].Local, items[i].Local);
        EXPECT_EQ(back.Items[i].Reason, items[i].Reason);
        EXPECT_EQ(back.Items[i].Size, items[i].Size);
        EXPECT_EQ(back.Items[i].Transferred, items[i].Transferred);
        EXPECT_EQ(back.Items[i].ModifiedUtc, items[i].ModifiedUtc);
        EXPECT_EQ(back.Items[i].Attempts, items[i].Attempts);
    }
    // No transfer survives a reload, so Running becomes Waiting, while the 123 bytes already
    // counted are kept.
    EXPECT_EQ(back.Items[2].State, TIdQueueState::Waiting);
    EXPECT_EQ(back.Items[0].State, TIdQueueState::Done);
    EXPECT_EQ(back.Items[1].State, TIdQueueState::Failed);
}

TEST(QueueFile, ADamagedFileIsRefusedAndKept)
{
    qf_test::TempDir dir;
    const std::string path = dir.path() + "/queue";
    // Except for the first, each text departs in one point from the record "Gf W 1 0 0 0 /r /l"
    // with an empty last field, so a refusal can be put down to that point.
    const std::vector<std::string> damaged = {
        "not a queue\n",
        "quenfall-queue 1\n\nGf\tW\t1\t0\t0\t0\t/r\t/l\t\n",                         // cut before the end line
        "quenfall-queue 1\n\nGf\tW\tx\t0\t0\t0\t/r\t/l\t\nend\n",                    // a number that is none
        "quenfall-queue 1\n\nGf\tW\t1\t0\t0\t0\t/r\\q\t/l\t\nend\n",                 // an unknown escape
        "quenfall-queue 1\n\nXf\tW\t1\t0\t0\t0\t/r\t/l\t\nend\n",                    // an unknown direction
        "quenfall-queue 1\n\nGf\tW\t1\t0\t0\t0\t/r\t/l\nend\n",                      // a field missing
        "quenfall-queue 1\n\nGf\tW\t99999999999999999999\t0\t0\t0\t/r\t/l\t\nend\n", // too large
    };
    for (const auto& text : damaged) {
        SCOPED_TRACE(text);
        // The temporary stream closes at the end of this statement, so the whole text is on disk
        // before Load reads it.
        std::ofstream(path, std::ios::binary) << text;
        TIdQueueOptions options;
        options.StateFile = path;
        std::string why;
        {
            // The factory can return null because the queue is never started. The inner scope
            // destroys the queue before the file is compared, so a write during destruction would
            // be noticed too.
            TIdTransferQueue queue([] { return std::unique_ptr<TIdRemoteSession>(); }, options);
            EXPECT_FALSE(queue.Load(&why));
            EXPECT_NE(why.find("damaged"), std::string::npos) << why;
            EXPECT_TRUE(queue.Items().empty());
        }
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text) << "the file is left as it was";
    }
}

TEST(QueueFile, UnsafeNamesAreTold)
{
    for (const char* bad : {"", ".", "..", "a/b", "/abs", "../up"})
        EXPECT_FALSE(IdIsSafeEntryName(bad)) << bad;
    // The explicit length of 5 keeps the embedded NUL and the x; without it the string would end
    // at "nul", a harmless name.
    EXPECT_FALSE(IdIsSafeEntryName(std::string("nul\0x", 5)));
    // Only the exact names "." and ".." are special, and a backslash is an ordinary character
    // here, so these pass.
    for (const char* good : {"a", "...", "a b", "grüße", ".hidden", "a\\b"})
        EXPECT_TRUE(IdIsSafeEntryName(good)) << good;
}

} // namespace
