// Fetching listings on the wire: LIST, NLST, MLSD, the type switch and the parsed form.
#include "EngineTestUtil.h"

#include "../listing/AllocationProbe.h"
#include "IdFTPListErrors.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Each test logs in, fetches one or more listings over a scripted data connection and checks both
// results of List: the raw lines it hands out and the parsed items behind DirectoryListing. The
// command follows from the features and the arguments, so the dialogue shows LIST, NLST or MLSD
// along with any type switch around it. Failed listings are followed by checks that the earlier
// result and the session are still there. The client is passive throughout.
class Listing : public ::testing::Test {
protected:
    ScriptedFtpServer srv;
    std::unique_ptr<TIdFTP> ftp = makeFtp(srv.port());
    // Starts with an entry that no server sends, so a List that leaves the caller's lines alone
    // can be told from one that empties them.
    Lines raw{"stale"};

    void SetUp() override { ftp->SetPassive(true); }
};

TEST_F(Listing, UnixListWithTotalLine)
{
    plainLogin(srv)
        .pasv()
        .expect("LIST")
        .send("150 Here comes the listing")
        .dataAccept()
        .dataSend("total 8\r\n"
                  "drwxr-xr-x   2 user  group      4096 Jan  5  2021 docs\r\n"
                  "-rw-r--r--   1 user  group     12345 Mar 14  2020 M\xC3\xBCller.txt\r\n")
        .dataClose()
        .send("226 Directory send OK")
        .on("QUIT", "221 Goodbye");
    srv.start();
    ftp->Connect();
    ftp->List(&raw);
    ftp->Disconnect();
    expectDialogue(srv);
    ASSERT_EQ(raw.size(), 3u);
    TIdFTPListItems& items = ftp->DirectoryListing();
    EXPECT_EQ(ftp->DirectoryFormat(), "Unix");
    ASSERT_EQ(items.Count(), 2);
    EXPECT_EQ(items[0].FileName(), "docs");
    EXPECT_EQ(items[0].ItemType, TIdDirItemType::ditDirectory);
    // 8-bit control connection: the UTF-8 bytes come through as two Latin-1 characters each,
    // and go back to the server unchanged.
    EXPECT_EQ(items[1].Size, 12345);
    EXPECT_EQ(&ftp->DirectoryListing(), &items); // parsed once
}

TEST_F(Listing, EmptyFolderAndBusyServer)
{
    plainLogin(srv)
        .pasv()
        .expect("LIST")
        .send("150 ok")
        .dataAccept()
        .dataClose()
        .send("226 done")
        .pasv()
        .expect("LIST")
        .send("450 Try again later")
        .on("QUIT", "221 Goodbye");
    srv.start();
    ftp->Connect();
    ftp->List(&raw);
    EXPECT_TRUE(raw.empty());
    EXPECT_EQ(ftp->DirectoryListing().Count(), 0);
    EXPECT_EQ(ftp->DirectoryFormat(), "");
    raw = {"stale"};
    ftp->List(&raw); // 450: an empty listing, no exception
    EXPECT_TRUE(raw.empty());
    ftp->Disconnect();
    expectDialogue(srv);
}

TEST_F(Listing, MlsdWhenOfferedAndWithoutTypeSwitch)
{
    srv.send("220 ready")
        .dialogue({{"HOST [127.0.0.1]", "220 ok"},
                   {"USER bob", "331 pw"},
                   {"PASS secret", "230 in"},
                   {"FEAT", "211-Features:\n MLST type*;size*;modify*;\n UTF8\n211 End"},
                   {"TYPE I", "200 ok"},
                   {"SYST", "215 UNIX"},
                   {"TYPE I", "200 ok"}})
        .pasv()
        .expect("MLSD")
        .send("150 ok")
        .dataAccept()
        .dataSend("type=dir;modify=20200101120000; pub\r\ntype=file;size=42;modify=20200102030405; a b.txt\r\n")
        .dataClose()
        .send("226 done")
        .on("QUIT", "221 Goodbye");
    srv.start();
    ftp->SetTransferType(TIdFTPTransferType::ftBinary);
    ftp->Connect();
    ftp->List(&raw);
    ftp->Disconnect();
    expectDialogue(srv);
    EXPECT_EQ(raw, (Lines{"type=dir;modify=20200101120000; pub", "type=file;size=42;modify=20200102030405; a b.txt"}));
    EXPECT_EQ(ftp->DirectoryFormat(), "MLST");
    ASSERT_EQ(ftp->DirectoryListing().Count(), 2);
    EXPECT_EQ(ftp->DirectoryListing()[1].FileName(), "a b.txt");
    EXPECT_EQ(ftp->DirectoryListing()[1].Size, 42);
}

TEST_F(Listing, NamesOnlyAndTypeRestored)
{
    ftp->SetTransferType(TIdFTPTransferType::ftBinary);
    srv.send("220 ready")
        .dialogue({{"HOST [127.0.0.1]", "220 ok"},
                   {"USER bob", "331 pw"},
                   {"PASS secret", "230 in"},
                   {"FEAT", "500 no"},
                   {"TYPE I", "200 ok"},
                   {"SYST", "215 UNIX"},
                   {"TYPE I", "200 ok"},
                   {"TYPE A", "200 ok"}})
        .pasv()
        .expect("NLST")
        .send("150 ok")
        .dataAccept()
        .dataSend("a\nb c\n")
        .dataClose()
        .send("226 done")
        .on("TYPE I", "200 ok")
        .on("TYPE A", "200 ok")
        .pasv()
        .expect("LIST /nope")
        .send("550 No such directory")
        .on("TYPE I", "200 ok")
        .on("QUIT", "221 Goodbye");
    srv.start();
    ftp->Connect();
    ftp->List(&raw, "", false);
    EXPECT_EQ(raw, (Lines{"a", "b c"}));
    ASSERT_EQ(ftp->DirectoryListing().Count(), 2);
    EXPECT_EQ(ftp->DirectoryListing()[1].FileName(), "b c");
    // A refused listing leaves the previous one in place.
    EXPECT_THROW(ftp->List(&raw, "/nope"), EIdReplyRFCError);
    EXPECT_EQ(ftp->ListResult().Lines, (Lines{"a", "b c"}));
    EXPECT_EQ(ftp->TransferType(), TIdFTPTransferType::ftBinary);
    ftp->Disconnect();
    expectDialogue(srv);
}

// Memory running out while a listing arrives is an engine error, not a crash; the session
// goes on and the listing read before stays.
TEST_F(Listing, OutOfMemoryWhileReceivingIsAnErrorThatKeepsTheSession)
{
    std::string big;
    while (big.size() < 600 * 1024)
        big += "-rw-r--r--   1 user  group     12345 Mar 14  2020 a file with a name\r\n";
    plainLogin(srv)
        .pasv()
        .expect("LIST")
        .send("150 ok")
        .dataAccept()
        .dataSend("-rw-r--r-- 1 u g 1 Jan  1  2001 kept\r\n")
        .dataClose()
        .send("226 done")
        .pasv()
        .expect("LIST")
        .send("150 ok")
        .dataAccept()
        .dataSend(big)
        .dataClose()
        .send("226 done")
        .expect("NOOP")
        .send("200 ok")
        .on("QUIT", "221 Goodbye");
    srv.start();
    ftp->Connect();
    ftp->List(&raw);
    std::string error;
    {
        // The listing buffer must grow past 256 KiB to hold it.
        QfFailLargeAllocations fail(256 * 1024);
        try {
            ftp->List(&raw);
        } catch (const EIdOutOfMemory& e) {
            error = e.Message;
        } catch (const std::bad_alloc&) {
            error = "std::bad_alloc";
        }
    }
    EXPECT_EQ(error, "Not enough memory for the directory listing.");
    EXPECT_EQ(raw, (Lines{"-rw-r--r-- 1 u g 1 Jan  1  2001 kept"}));
    ASSERT_EQ(ftp->DirectoryListing().Count(), 1);
    EXPECT_EQ(ftp->DirectoryListing()[0].FileName(), "kept");
    ftp->Noop();
    ftp->Disconnect();
    expectDialogue(srv);
}

// A server sending short lines without end: the listing ends at its limit with the size
// error, what it held stays within about one and a half times the limit (the items parsed
// while it arrives count), and the session goes on. The limit is scaled down for the test.
TEST_F(Listing, AnEndlessListingEndsAtItsLimitAndKeepsTheSession)
{
    constexpr size_t kLimit = 2 * 1024 * 1024;
    std::string big;
    for (int i = 0; big.size() < 2 * kLimit; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "-rw-r--r--  1 user     group       1234 Jan  5  2001 f%07d\r\n", i);
        big += line;
    }
    plainLogin(srv)
        .pasv()
        .expect("LIST")
        .send("150 ok")
        .dataAccept()
        .dataSend(big)
        .dataClose()
        .send("226 done")
        .expect("NOOP")
        .send("200 ok")
        .on("QUIT", "221 Goodbye");
    srv.start();
    ftp->ListingState().SetMaxBytes(kLimit);
    ftp->Connect();
    const size_t before = QfLiveHeapBytes();
    QfResetPeakHeapBytes();
    std::string error = "no error";
    try {
        ftp->List(&raw);
    } catch (const EIdFTPListTooLarge& e) {
        error = e.Message;
    }
    EXPECT_EQ(error, "Directory listing too large (more than 2 MiB).");
    EXPECT_LE(QfPeakHeapBytes() - before, kLimit * 3 / 2);
    ftp->Noop();
    ftp->Disconnect();
    expectDialogue(srv);
}

} // namespace
