// Data paths no other transcript walks: APPE, EPSV, EPRT, PRET, and the accept and
// data read time-outs. Each script runs through QUIT, so any extra line fails.
#include "EngineTestUtil.h"

#include "IdAntiFreeze.h"

#include <gtest/gtest.h>

namespace {

// With PRET among the announced features, the client must name the coming command before it asks
// for the port. The order is PRET, EPSV, APPE, and the 150 follows once the data connection is
// accepted.
TEST(DataPaths, AppendUploadOverEpsvAfterPret)
{
    ScriptedFtpServer srv;
    plainLogin(srv, "211-Features:\n EPRT\n EPSV\n PRET\n211 End")
        .on("PRET APPE log.txt", "200 ready for APPE")
        .epsv()
        .expect("APPE log.txt")
        .dataAccept()
        .send("150 go ahead")
        .dataReceive()
        .dataClose()
        .send("226 appended")
        .on("QUIT", "221 Goodbye");
    srv.start();
    auto ftp = makeFtp(srv.port());
    ftp->SetPassive(true);
    ftp->SetUseExtensionDataPort(true);
    ftp->Connect();
    TIdStringStream src("line three\n");
    // The third argument, true, turns the upload into APPE; with false the same call sends STOR.
    ftp->Put(src, "log.txt", true, -1);
    ftp->Disconnect();
    expectDialogue(srv);
    EXPECT_EQ(srv.uploaded(), "line three\n");
}

// In active mode the roles swap: the client listens and announces its address, and the server
// connects to it after its 150.
TEST(DataPaths, ActiveDownloadOverEprt)
{
    ScriptedFtpServer srv;
    plainLogin(srv, "211-Features:\n EPRT\n EPSV\n211 End")
        .expectEprt()
        .expect("RETR a.bin")
        .send("150 ok")
        .dataAccept()
        .dataSend("payload")
        .dataClose()
        .send("226 done")
        .on("QUIT", "221 Goodbye");
    srv.start();
    auto ftp = makeFtp(srv.port());
    ftp->SetPassive(false);
    ftp->SetUseExtensionDataPort(true);
    ftp->Connect();
    TIdStringStream out;
    ftp->Get("a.bin", out, false);
    ftp->Disconnect();
    expectDialogue(srv);
    EXPECT_EQ(out.DataString(), "payload");
    // In EPRT, 1 stands for IPv4. The port differs from run to run, so the comparison stops in
    // front of it.
    EXPECT_EQ(srv.lastPortLine().rfind("EPRT |1|127.0.0.1|", 0), 0u) << srv.lastPortLine();
}

// The server promises data with its 150 but opens no connection and sends no final reply.
// ListenTimeout has to end the wait, and the next line on the wire must be QUIT.
TEST(DataPaths, AcceptTimeOutWhenTheServerNeverConnects)
{
    ScriptedFtpServer srv;
    plainLogin(srv).expectPort().expect("RETR a.bin").send("150 ok").on("QUIT", "221 Goodbye");
    srv.start();
    auto ftp = makeFtp(srv.port());
    ftp->SetPassive(false);
    ftp->ListenTimeout = 300;
    ftp->Connect();
    TIdStringStream out;
    try {
        ftp->Get("a.bin", out, false);
        ADD_FAILURE() << "no exception";
    } catch (const EIdAcceptTimeout& e) {
        EXPECT_EQ(e.Message, "Accept timed out.");
    }
    // A failed transfer must clear the running state as well, or the client would look busy from
    // then on.
    EXPECT_FALSE(ftp->TransferRunning());
    ftp->Disconnect();
    expectDialogue(srv);
    EXPECT_EQ(out.DataString(), "");
}

// The data connection stays open but silent for 1200 ms, against a limit of 300 ms, so the client
// has to give up by itself and not because the connection closed.
TEST(DataPaths, DataReadTimeOutWhenTheServerFallsSilent)
{
    ScriptedFtpServer srv;
    plainLogin(srv)
        .pasv()
        .expect("RETR slow.bin")
        .send("150 ok")
        .dataAccept()
        .dataSend("first part")
        .pause(1200) // longer than TransferTimeout
        .dataClose()
        .on("QUIT", "221 Goodbye");
    srv.start();
    auto ftp = makeFtp(srv.port());
    ftp->SetPassive(true);
    ftp->TransferTimeout = 300;
    ftp->Connect();
    TIdStringStream out;
    try {
        ftp->Get("slow.bin", out, false);
        ADD_FAILURE() << "no exception";
    } catch (const EIdReadTimeout& e) {
        EXPECT_EQ(e.Message, "Read timed out.");
    }
    EXPECT_EQ(out.DataString(), "first part"); // what arrived is kept
    ftp->Disconnect();
    expectDialogue(srv);
}

TEST(DataPaths, TricklingDataStillGivesTheWindowItsTurn)
{
    // Small pieces more often than a wait slice, never filling a block: the window must
    // still get its turn while they arrive, not only once a block is full.
    ScriptedFtpServer srv;
    plainLogin(srv).pasv().expect("RETR trickle.bin").send("150 ok").dataAccept();
    // 40 pieces of 100 bytes, 10 ms apart, give the 4000 bytes checked below.
    for (int i = 0; i < 40; ++i)
        srv.dataSend(std::string(100, 'x')).pause(10);
    srv.dataClose().send("226 done").on("QUIT", "221 Goodbye");
    srv.start();
    auto ftp = makeFtp(srv.port());
    ftp->SetPassive(true);
    TIdAntiFreeze af;
    af.OnlyWhenIdle = false;
    int turns = 0;
    af.OnProcess = [&] { ++turns; };
    ftp->AntiFreeze = &af;
    ftp->Connect();
    TIdStringStream out;
    // Turns counted during Connect are subtracted, so the check covers the download alone.
    const int before = turns;
    ftp->Get("trickle.bin", out, false);
    EXPECT_EQ(out.DataString().size(), 4000u);
    // 8 turns in 400 ms is one every 50 ms, a lower bound that leaves room for a slow machine.
    EXPECT_GE(turns - before, 8) << "over about 400 ms of trickling data";
    ftp->Disconnect();
    expectDialogue(srv);
}

} // namespace
