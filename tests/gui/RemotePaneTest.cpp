// The remote pane: "Verbinden" and "Trennen", listing a server folder into the two
// lists, masks, sort keys and the reversed display, the re-entrancy rule of the
// operation runner, and the rows' accessible texts. Against the scripted server and
// against pyftpdlib and vsftpd on 127.0.0.1.
#include "MainWindowTestEnv.h"

#include "HostsDialog.h"
#include "InternetQuestion.h"

#include "IdFTPLPMList.h"
#include "QfSessionRunner.h"
#include "QuenfallMain.h"
#include "QuenfallOptions.h"
#include "RealFtpServerGTest.h"
#include "RemotePane.h"
#include "ScriptedDialogue.h"
#include "StateWait.h"
#include "TzHeaderGrid.h"
#include "TzListBox.h"
#include "TzStatusBar.h"
#include "Tz_hosts.h"
#include "Tz_text.h"

#include "IdFTPListTypes.h"
#include "IdFTPSession.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// What a user sees: folder names and file names in shown order.
std::vector<std::string> Folders(const Tf_QuenfallMain& w)
{
    std::vector<std::string> names;
    for (const auto& row : w.lbDirectory->Items())
        names.push_back(GetFieldStr(TzSepRecord, row, 1));
    return names;
}

std::string FileRowName(const std::string& row)
{
    return GetFieldStr(TzSepSubField, GetFieldStr(TzSepRecord, row, 2), 1);
}

std::vector<std::string> Files(const Tf_QuenfallMain& w)
{
    std::vector<std::string> names;
    const int n = w.lbFiles->Count();
    for (int r = 0; r < n; ++r)
        names.push_back(FileRowName(w.lbFiles->Item(GetIx(r, w.RemotePane->Sort.Down, n))));
    return names;
}

using Names = std::vector<std::string>;

// Commands sent, as the connection log shows them.
std::vector<std::string> Sent(const Tf_QuenfallMain& w)
{
    std::vector<std::string> out;
    for (const auto& row : w.DebugListBox->Items())
        if (row.rfind("Befehl: ", 0) == 0)
            out.push_back(row.substr(8));
    return out;
}

std::string Verb(const std::string& line) { return line.substr(0, line.find(' ')); }

const char* const kUnixListing = "total 12\r\n"
                                 "drwxr-xr-x 2 ftp ftp 4096 Mar 01 2024 pub\r\n"
                                 "drwxr-xr-x 2 ftp ftp 4096 Mar 01 2024 total\r\n"
                                 "-rw-r--r-- 1 ftp ftp 100 Mar 02 2024 a_total.txt\r\n"
                                 "-rwx------ 1 ftp ftp 10 Mar 03 2024 b.htm\r\n"
                                 "-rw-r--r-- 1 ftp ftp 9 Mar 04 2024 README\r\n"
                                 "lrwxrwxrwx 1 ftp ftp 3 Mar 05 2024 link.d -> pub\r\n";

class RemotePane : public MainWindowTest {
protected:
    std::string BoxTexts() const
    {
        std::string all;
        for (const auto& b : Boxes)
            all += b.text.toStdString() + "\n";
        return all;
    }
};

} // namespace

TEST_F(RemotePane, ConnectListsTheStartFolderAndLeavesNoConnection)
{
    ScriptedFtpServer srv;
    plainLogin(srv);
    ScriptListing(srv, "/pub", "/pub", kUnixListing);
    srv.on("QUIT", "221 Bye");
    srv.start();
    Fields("127.0.0.1", srv.port(), "bob", "secret", "/pub");
    W->btConnectClick();
    expectScriptOk(srv);

    // Login first (HOST .. TYPE A), then the folder, its name, the listing, the logout.
    const auto sent = srv.received();
    const std::vector<std::string> expected = {"HOST [127.0.0.1]", "USER bob", "PASS secret", "FEAT", "TYPE A", "SYST",
                                               "TYPE A",           "CWD /pub", "PWD",         "PASV", "LIST",   "QUIT"};
    EXPECT_EQ(sent, expected);
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    EXPECT_FALSE(W->IdFTP1->Connected());
    EXPECT_TRUE(W->btInterrupt->isEnabled());
    EXPECT_TRUE(W->bnUpload->isEnabled());
    EXPECT_TRUE(W->bnDownload->isEnabled());
    EXPECT_EQ(W->edCurDir->text(), QStringLiteral("/pub"));

    // Folders sorted by name, links among the files, README hidden by "*.*"; a folder
    // named total and a file named a_total.txt are real entries and stay.
    EXPECT_EQ(Folders(*W), (Names{"pub", "total"}));
    EXPECT_EQ(Files(*W), (Names{"a_total.txt", "b.htm", "link.d"}));
    // The permission text is taken from the entry's own line, not shifted by "total 12".
    EXPECT_EQ(GetFieldStr(TzSepSubField, GetFieldStr(TzSepRecord, W->lbFiles->Item(1), 2), 2), "-rwx------");
    EXPECT_EQ(W->RemotePane->TotalSizeText, GetSizeStr(113));
    EXPECT_EQ(W->lbFiles->ItemIndex(), 0);
    EXPECT_EQ(W->pnServerFileInfo->text().toStdString(), " Datei 1 von 3 ( Alle: " + GetSizeStr(113) + ")");

    // The log ends with the closing texts; the status bar shows the note and "online".
    const auto& log = W->DebugListBox->Items();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[log.size() - 3], "Disconnecting.");
    EXPECT_EQ(log[log.size() - 2], "Verbindung wurde getrennt.");
    EXPECT_EQ(log[log.size() - 1], "Disconnected.");
    EXPECT_NE(std::find(log.begin(), log.end(), "Verbindung wurde hergestellt."), log.end());
    EXPECT_EQ(W->sb->PanelText(4), QStringLiteral("Verbindung wurde getrennt."));
    EXPECT_EQ(W->sb->PanelText(0), QStringLiteral("online"));

    // "Trennen" with no open connection clears the lists and the log.
    W->btInterruptClick();
    EXPECT_FALSE(W->btInterrupt->isEnabled());
    EXPECT_EQ(W->lbFiles->Count(), 0);
    EXPECT_EQ(W->lbDirectory->Count(), 0);
    EXPECT_EQ(W->DebugListBox->Count(), 0);
    EXPECT_EQ(W->pnServerFileInfo->text(), QStringLiteral("Nicht verbunden."));
    // The whole text shows: the info is as wide as its text.
    EXPECT_GE(W->pnServerFileInfo->width(),
              W->pnServerFileInfo->fontMetrics().horizontalAdvance(W->pnServerFileInfo->text()));
    EXPECT_FALSE(W->bnUpload->isEnabled());
    EXPECT_EQ(W->edCurDir->text(), QStringLiteral("/pub"));
}

TEST_F(RemotePane, RefusedLoginAndMissingFolderShowTheServersText)
{
    W->lbFiles->Add("before");
    {
        ScriptedFtpServer srv;
        srv.send("220 ready")
            .on("HOST [127.0.0.1]", "220 ok")
            .on("USER bob", "331 Password required")
            .on("PASS wrong", "530 Login incorrect.")
            .on("QUIT", "221 Bye");
        srv.start();
        Fields("127.0.0.1", srv.port(), "bob", "wrong");
        W->btConnectClick();
        expectScriptOk(srv);
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].text, QStringLiteral("Login incorrect."));
        EXPECT_FALSE(W->btInterrupt->isEnabled());
        // Logged out: the lists show nothing of an earlier server.
        EXPECT_EQ(W->lbFiles->Items(), Names{});
        EXPECT_EQ(W->pnServerFileInfo->text(), QStringLiteral("Nicht verbunden."));
        EXPECT_FALSE(W->IdFTP1->Connected());
    }
    Boxes.clear();
    W->lbFiles->Add("before");
    {
        ScriptedFtpServer srv;
        // The folder the login gave: the server's current folder after the refused one.
        plainLogin(srv)
            .on("CWD /nope", "550 /nope: No such file or directory")
            .on("PWD", "257 \"/home/bob\" is the current directory");
        ScriptListing(srv, "/home/bob", "/home/bob", "-rw-r--r-- 1 ftp ftp 3 Mar 02 2024 mine.txt\r\n");
        srv.on("QUIT", "221 Bye");
        srv.start();
        Fields("127.0.0.1", srv.port(), "bob", "secret", "/nope");
        W->btConnectClick();
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].text, QStringLiteral("/nope: No such file or directory."));
        // Logged in and showing the login folder, the connection closed by "Verbinden".
        EXPECT_TRUE(W->btInterrupt->isEnabled());
        EXPECT_EQ(W->edCurDir->text(), QStringLiteral("/home/bob"));
        EXPECT_EQ(Files(*W), (Names{"mine.txt"}));
        EXPECT_FALSE(W->IdFTP1->Connected());
        expectScriptOk(srv);
    }
}

TEST_F(RemotePane, ServerFieldPortIsCheckedBeforeAnythingIsSent)
{
    for (const char* text : {"127.0.0.1:0", "127.0.0.1:65536", "127.0.0.1:21x", "127.0.0.1:"}) {
        Boxes.clear();
        W->edFTPHost->setText(QString::fromLatin1(text));
        W->edUserID->setText(QStringLiteral("bob"));
        W->btConnectClick();
        ASSERT_EQ(Boxes.size(), 1u) << text;
        EXPECT_TRUE(Boxes[0].text.contains(QStringLiteral("1 bis 65535"))) << Boxes[0].text.toStdString();
        EXPECT_FALSE(W->btInterrupt->isEnabled());
        EXPECT_FALSE(W->IdFTP1->Connected());
    }
    std::string host, error;
    uint16_t port = 0;
    ASSERT_TRUE(Qf_ParseServerField("ftp.example.org:2121", host, port, &error));
    EXPECT_EQ(host, "ftp.example.org");
    EXPECT_EQ(port, 2121);
    ASSERT_TRUE(Qf_ParseServerField("ftp.example.org", host, port, &error));
    EXPECT_EQ(port, 21);
}

TEST_F(RemotePane, MasksAndSortKeysBuildTheRows)
{
    TIdFTPListItems items;
    const auto add = [&](const char* name, TIdDirItemType type, int64_t size, TDateTime date) {
        TIdFTPListItem& it = items.Add();
        it.SetFileName(name);
        it.ItemType = type;
        it.Size = size;
        it.ModifiedDate = date;
        it.Data = std::string("-rw-r--r-- 1 u g ") + name;
    };
    add("README", ditFile, 100, IdEncodeDate(2024, 2, 22) + IdEncodeTime(20, 13, 0, 0));
    add("a.txt", ditFile, 9, IdEncodeDate(2023, 1, 5));
    add(".profile", ditFile, 10, IdEncodeDate(2024, 2, 22) + IdEncodeTime(20, 13, 30, 0));
    add("b.htm", ditFile, 0, 0);
    add("c.html", ditFile, 0, 0);
    add(" x.htm", ditFile, 0, 0);
    add("sub", ditDirectory, 0, 0);
    add("to-dir", ditSymbolicLinkDir, 0, 0);

    const struct {
        const char* mask;
        Names files;
    } masks[] = {
        {"*.*", {"a.txt", ".profile", "b.htm", "c.html", " x.htm"}},
        {"*", {"README", "a.txt", ".profile", "b.htm", "c.html", " x.htm", "to-dir"}},
        {"*.txt;*.htm", {"a.txt", "b.htm", " x.htm"}},
        {"*.txt;", {"a.txt"}},
        {"", {}},
        {" *.htm", {" x.htm"}},
    };
    for (const auto& c : masks) {
        const TQfRemoteRows rows = Qf_BuildRemoteRows(items, "Name", c.mask);
        Names files;
        for (const auto& r : rows.Files)
            files.push_back(FileRowName(r));
        EXPECT_EQ(files, c.files) << "mask \"" << c.mask << "\"";
        // Folders are never filtered; links to folders are files.
        ASSERT_EQ(rows.Folders.size(), 1u);
        EXPECT_EQ(rows.Folders[0], std::string("sub\x01") + "6");
    }
    const TQfRemoteRows all = Qf_BuildRemoteRows(items, "Name", "*");
    EXPECT_EQ(all.Total, 119);
    EXPECT_EQ(all.Files[0], "README\x01README\x03-rw-r--r--\x01"
                            "0");

    // Fact lines: the UNIX.mode fact, also beside a perm fact; else the perm fact; never the
    // line's first bytes.
    TIdFTPListItems facts;
    for (const char* line : {"modify=20240101000000;perm=adfrw;type=file;UNIX.mode=0640; m.txt",
                             "type=file;perm=radfwMT;modify=20240101000000; p.txt", "type=file;size=1; n.txt"}) {
        TIdMLSTFTPListItem& it = facts.AddItem<TIdMLSTFTPListItem>();
        it.Data = line;
        ASSERT_TRUE(TIdFTPLPMList::ParseItem(it, ""));
    }
    const TQfRemoteRows factRows = Qf_BuildRemoteRows(facts, "Name", "*");
    ASSERT_EQ(factRows.Files.size(), 3u);
    EXPECT_EQ(factRows.Files[0], std::string("m.txt\x01m.txt\x03-rw-r-----\x01") + "0");
    EXPECT_EQ(factRows.Files[1], std::string("p.txt\x01p.txt\x03radfwMT\x01") + "1");
    EXPECT_EQ(factRows.Files[2], std::string("n.txt\x01n.txt\x03\x01") + "2");

    const struct {
        const char* column;
        const char* key; // of README
    } keys[] = {{"Name", "README"}, {"Typ", ""}, {"Größe", "00000000100"}, {"Datum", "2024022220:13"}, {"x", ""}};
    for (const auto& k : keys)
        EXPECT_EQ(Qf_RemoteSortKey(items[0], k.column), k.key) << k.column;
    EXPECT_EQ(Qf_RemoteSortKey(items[1], "Typ"), ".txt");
    EXPECT_EQ(Qf_RemoteSortKey(items[1], "Größe"), "00000000009");
    TIdFTPListItem huge;
    huge.Size = 123456789012LL;
    EXPECT_EQ(Qf_RemoteSortKey(huge, "Größe"), "123456789012");

    EXPECT_TRUE(Qf_IsListingSummary("total 12"));
    EXPECT_TRUE(Qf_IsListingSummary("total\t0"));
    EXPECT_FALSE(Qf_IsListingSummary("total"));
    EXPECT_FALSE(Qf_IsListingSummary("total.txt"));
    EXPECT_FALSE(Qf_IsListingSummary("-rw-r--r-- 1 u g 5 Jan 1 2024 total 12"));

    EXPECT_EQ(GetIx(0, true, 3), 0);
    EXPECT_EQ(GetIx(0, false, 3), 2);
    EXPECT_EQ(GetIx(2, false, 3), 0);
}

// The re-entrancy rule while a listing is slow: a second action is refused without a
// word; "Verbinden" aborts the listing, logs out and connects anew.
TEST_F(RemotePane, ActionsDuringASlowListing)
{
    ScriptedFtpServer srv;
    plainLogin(srv)
        .on("CWD /", "250 OK")
        .on("PWD", "257 \"/\" is the current directory")
        .pasv()
        .expect("LIST")
        .send("150 Here it comes")
        .dataAccept()
        .dataSend("drwxr-xr-x 2 ftp ftp 4096 Mar 01 2024 first\r\n")
        .mark("listing")
        .pause(1500)
        .expect("ABOR")
        .dataClose()
        .send("426 Transfer aborted\r\n226 Abort successful")
        .on("QUIT", "221 Bye")
        .acceptAgain();
    plainLogin(srv);
    ScriptListing(srv, "/", "/",
                  "drwxr-xr-x 2 ftp ftp 4096 Mar 01 2024 second\r\n"
                  "-rw-r--r-- 1 ftp ftp 5 Mar 01 2024 x.txt\r\n");
    srv.on("QUIT", "221 Bye");
    srv.start();
    Fields("127.0.0.1", srv.port(), "bob", "secret", "/");

    bool refusedWhileBusy = false;
    const qf_test::WhenState listing(
        W.get(), [&] { return srv.reached("listing") && W->IdFTP1->TransferRunning(); },
        [&] {
            // Nested inside the listing: a folder-up click and a mask Enter are refused.
            refusedWhileBusy = W->Runner->Busy();
            W->bnPrevDir->click();
            W->edServerFilterKeyUp(Qt::Key_Return);
            W->sAllServerClick();
            W->btConnect->setEnabled(true), W->btConnect->click();
        });
    W->btConnectClick();
    EXPECT_TRUE(listing.done());
    expectScriptOk(srv);

    EXPECT_TRUE(refusedWhileBusy);
    const auto sent = srv.received();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "CWD .."), 0);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "LIST"), 2);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "ABOR"), 1);
    EXPECT_EQ(srv.connections(), 2);
    EXPECT_TRUE(Boxes.empty()) << BoxTexts(); // the interrupted listing reports nothing
    EXPECT_EQ(Folders(*W), (Names{"second"}));
    EXPECT_EQ(Files(*W), (Names{"x.txt"}));
    EXPECT_FALSE(W->Runner->Busy());
    EXPECT_FALSE(W->IdFTP1->Connected());
}

TEST_F(RemotePane, VerbindenFollowsTheUserName)
{
    EXPECT_FALSE(W->btConnect->isEnabled());
    W->edUserID->setText(QStringLiteral("u"));
    QTRY_VERIFY_WITH_TIMEOUT(W->btConnect->isEnabled(), 2500);
    W->edUserID->clear();
    QTRY_VERIFY_WITH_TIMEOUT(!W->btConnect->isEnabled(), 2500);
}

TEST_F(RemotePane, FieldsAndRowsCarryAccessibleTexts)
{
    EXPECT_EQ(W->edFTPHost->accessibleName(), QStringLiteral("Server"));
    EXPECT_EQ(W->edUserID->accessibleName(), QStringLiteral("Benutzer"));
    EXPECT_EQ(W->edPassword->accessibleName(), QStringLiteral("Kennwort"));
    EXPECT_EQ(W->edCurDir->accessibleName(), QStringLiteral("Ordner"));
    EXPECT_EQ(W->edServerFilter->accessibleName(), QStringLiteral("Maske"));
    EXPECT_EQ(W->edServerFilter->lineEdit()->accessibleName(), QStringLiteral("Maske"));

    ScriptedFtpServer srv;
    plainLogin(srv);
    ScriptListing(srv, "/", "/",
                  "drwxr-xr-x 2 ftp ftp 4096 Mar 01 2024 pub\r\n"
                  "-rw-r--r-- 1 ftp ftp 2048 Mar 02 2024 report.pdf\r\n");
    srv.on("QUIT", "221 Bye");
    srv.start();
    Fields("127.0.0.1", srv.port(), "bob", "secret");
    W->btConnectClick();
    expectScriptOk(srv);
    ASSERT_EQ(W->lbFiles->Count(), 1);
    const QModelIndex file = W->lbFiles->model()->index(0, 0);
    EXPECT_EQ(file.data(Qt::AccessibleTextRole).toString().toStdString(),
              "report.pdf, .pdf, " + GetSizeStr(2048) + ", 02.03.2024 00:00");
    const QModelIndex folder = W->lbDirectory->model()->index(0, 0);
    EXPECT_EQ(folder.data(Qt::AccessibleTextRole).toString(), QStringLiteral("pub"));
}

namespace {

class RemotePaneReal : public RemotePane, public ::testing::WithParamInterface<RealFtpServer::Kind> {};

void SetMTime(const std::string& path, time_t t)
{
    utimbuf times{t, t};
    ::utime(path.c_str(), &times);
}

} // namespace

// Against real servers: log in, list, go down and up, sort by every column, reverse.
TEST_P(RemotePaneReal, BrowseSortAndReverse)
{
    QF_START_REAL_FTP_SERVER(server, GetParam());
    ASSERT_TRUE(server->writeHomeFile("docs/big.bin", std::string(100, 'x')));
    ASSERT_TRUE(server->writeHomeFile("docs/mid.txt", std::string(10, 'x')));
    ASSERT_TRUE(server->writeHomeFile("docs/small.zip", std::string(9, 'x')));
    ASSERT_TRUE(server->writeHomeFile("docs/sub/inner.txt", "i"));
    const std::string docs = server->homeDir() + "/docs/";
    SetMTime(docs + "small.zip", 1700000000);
    SetMTime(docs + "big.bin", 1700100000);
    SetMTime(docs + "mid.txt", 1700200000);
    ASSERT_TRUE(server->adoptHomeFiles());

    W->mnu_ConInfoClick(); // the log keeps the commands; the note stays out of the status bar
    Fields(server->host(), server->port(), server->user(), server->password(), "/docs");
    W->btConnectClick();
    ASSERT_TRUE(Boxes.empty()) << BoxTexts() << server->logTail();
    EXPECT_EQ(W->edCurDir->text(), QStringLiteral("/docs"));
    EXPECT_EQ(Files(*W), (Names{"big.bin", "mid.txt", "small.zip"}));
    EXPECT_FALSE(W->IdFTP1->Connected());
    // Wire order after the login: folder, its name, the listing, the logout.
    std::vector<std::string> tail;
    for (const auto& s : Sent(*W)) {
        const std::string v = Verb(s);
        if (v == "CWD" || v == "PWD" || v == "MLSD" || v == "LIST" || v == "QUIT" || v == "PASS")
            tail.push_back(v);
    }
    const std::string listVerb = GetParam() == RealFtpServer::Vsftpd ? "LIST" : "MLSD";
    EXPECT_EQ(tail, (Names{"PASS", "CWD", "PWD", listVerb, "QUIT"}));

    // Down into sub and up again, each with its own connection.
    const int sub =
        W->lbDirectory->IndexOf(std::string("sub\x01") + GetFieldStr(TzSepRecord, W->lbDirectory->Item(0), 2));
    ASSERT_GE(sub, 0);
    W->lbDirectory->SetItemIndex(sub);
    W->lvDirectoryDblClick();
    EXPECT_EQ(W->edCurDir->text(), QStringLiteral("/docs/sub"));
    EXPECT_EQ(Files(*W), (Names{"inner.txt"}));
    W->bnPrevDirClick();
    EXPECT_EQ(W->edCurDir->text(), QStringLiteral("/docs"));
    EXPECT_FALSE(W->IdFTP1->Connected());

    // A new mask with Enter (one listing); "*.*" brings all back.
    W->edServerFilter->setCurrentText(QStringLiteral("*.txt;*.zip"));
    const auto listings = [&] {
        const auto s = Sent(*W);
        return std::count_if(s.begin(), s.end(), [](const std::string& c) { return c == "PWD"; });
    };
    const auto before = listings();
    QTest::keyClick(W->edServerFilter->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(listings(), before + 1);
    EXPECT_EQ(Files(*W), (Names{"mid.txt", "small.zip"}));
    W->sAllServerClick();
    EXPECT_EQ(W->edServerFilter->currentText(), QStringLiteral("*.*"));
    EXPECT_EQ(Files(*W), (Names{"big.bin", "mid.txt", "small.zip"}));

    W->resize(1007, 675);
    W->sgServerFiles->resize(800, W->sgServerFiles->height());
    const auto colX = [&](int col) {
        int x = 2;
        for (int c = 0; c < col; ++c)
            x += W->sgServerFiles->ColWidth(c);
        return x;
    };
    const struct {
        int col;
        Names order;
    } sorts[] = {{3, {"small.zip", "big.bin", "mid.txt"}},
                 {2, {"small.zip", "mid.txt", "big.bin"}},
                 {1, {"big.bin", "mid.txt", "small.zip"}},
                 {0, {"big.bin", "mid.txt", "small.zip"}}};
    for (const auto& s : sorts) {
        W->sgServerFilesMouseDown(colX(s.col), 5);
        EXPECT_EQ(W->RemotePane->Sort.Column, W->sgServerFiles->Cell(s.col));
        EXPECT_EQ(Files(*W), s.order) << W->RemotePane->Sort.Column;
    }
    // The same column again: reversed without asking the server.
    W->sgServerFilesMouseDown(colX(3), 5); // "Datum" (a re-list)
    const size_t sentBefore = Sent(*W).size();
    W->sgServerFilesMouseDown(colX(3), 5);
    EXPECT_EQ(Sent(*W).size(), sentBefore);
    EXPECT_FALSE(W->RemotePane->Sort.Down);
    EXPECT_EQ(Files(*W), (Names{"mid.txt", "big.bin", "small.zip"}));
    EXPECT_EQ(W->lbFiles->ItemIndex(), 0);
    EXPECT_EQ(W->pnServerFileInfo->text().left(13), QStringLiteral(" Datei 1 von "));
    // The top row acts on the file that sorts last; its permission text is shown.
    W->lbFilesClick();
    const std::string perm = W->sb->PanelText(4).toStdString();
    // pyftpdlib's fact lines carry no mode, only the perm fact (never the line's first bytes).
    EXPECT_EQ(perm, listVerb == "LIST" ? "-rw-r--r--" : "radfwMT");
    // Right of the last column counts as "Größe".
    W->sgServerFilesMouseDown(colX(4) + 40, 5);
    EXPECT_EQ(W->RemotePane->Sort.Column, "Größe");
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
}

INSTANTIATE_TEST_SUITE_P(Servers, RemotePaneReal, ::testing::Values(RealFtpServer::PyFtpdLib, RealFtpServer::Vsftpd),
                         [](const auto& info) { return std::string(RealFtpServer::KindName(info.param)); });

TEST_F(RemotePane, InternetQuestionBeforeConnecting)
{
    ASSERT_FALSE(InternetQuestion); // switched off by the fixture's settings
    InternetQuestion = true;
    CheckOnlineStatus = false;
    W->edUserID->setText(QStringLiteral("bob"));
    W->edFTPHost->setText(QStringLiteral("127.0.0.1:1"));
    bool lanPreselected = false;
    ModalAnswer = [&](QDialog& d) {
        auto& q = static_cast<Tf_InternetQuestion&>(d);
        lanPreselected = q.rbLAN->isChecked();
        return int(QDialog::Rejected);
    };
    W->btConnectClick();
    // Cancelled: no connection attempt, no message.
    EXPECT_TRUE(lanPreselected);
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    EXPECT_FALSE(W->btInterrupt->isEnabled());

    ScriptedFtpServer srv;
    plainLogin(srv);
    ScriptListing(srv, "/", "/", "-rw-r--r-- 1 ftp ftp 5 Mar 01 2024 x.txt\r\n");
    srv.on("QUIT", "221 Bye");
    srv.start();
    Fields("127.0.0.1", srv.port(), "bob", "secret");
    int asked = 0;
    ModalAnswer = [&](QDialog& d) {
        auto& q = static_cast<Tf_InternetQuestion&>(d);
        ++asked;
        q.rbDFUE->setChecked(true);
        q.cbInternetQuestion->setChecked(true);
        q.bnOkClick();
        return int(QDialog::Accepted);
    };
    W->btConnectClick();
    expectScriptOk(srv);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(CheckOnlineStatus);
    EXPECT_EQ(Ini("Internet", "CheckOnlineStatus"), "1");
    EXPECT_EQ(Ini("Optionen", "InternetQuestion"), "0");
    EXPECT_FALSE(InternetQuestion);
    EXPECT_EQ(Files(*W), (Names{"x.txt"}));
}

TEST_F(RemotePane, OptionsReachTheEngineOnConnect)
{
    QfOptions.UsePassivMode = false;
    QfOptions.ProxyType = 4;
    QfOptions.ProxyHost = "gate";
    QfOptions.ProxyPort = "x1";
    QfOptions.ProxyUserName = "pu";
    QfOptions.ProxyPassword = "pp";
    W->Runner->SetLogin({"ftp.example.org", 2121, "bob", "pw"});
    W->Runner->ApplyOptions();
    const TIdFTP& ftp = *W->IdFTP1;
    EXPECT_FALSE(ftp.Passive());
    EXPECT_EQ(ftp.ProxySettings.ProxyType, TIdFtpProxyType::fpcmUserPass);
    EXPECT_EQ(ftp.ProxySettings.Host, "gate");
    EXPECT_EQ(ftp.ProxySettings.Port, 0); // not a number
    EXPECT_EQ(ftp.ProxySettings.UserName, "pu");
    EXPECT_EQ(ftp.ProxySettings.Password, "pp");
    EXPECT_EQ(ftp.Host, "ftp.example.org");
    EXPECT_EQ(ftp.Port, 2121);
    QfOptions.ProxyPort = "3128";
    W->Runner->ApplyOptions();
    EXPECT_EQ(W->IdFTP1->ProxySettings.Port, 3128);
    QfOptions = TQfOptions();
}

// The fast row sort gives the order of the full case-blind comparison, keeps equal
// rows in their order, also when a big list is sorted in steps.
TEST(RowSort, SameOrderAsTheFullComparison)
{
    std::vector<std::string> rows;
    const char* const stems[] = {"B", "a",     "\xC3\x84pfel", "\xC3\xA4pfel", "z",
                                 "Z", "a\x01", "A\x01",        "\xFF raw",     "_x"};
    for (int i = 0; i < 70000; ++i)
        rows.push_back(std::string(stems[(i * 7) % 10]) + std::to_string((i * 7919) % 50) + "\x01" + std::to_string(i));
    auto expected = rows;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const std::string& a, const std::string& b) { return Tz_CompareText(a, b) < 0; });
    auto plain = rows;
    Tz_SortRows(plain);
    EXPECT_TRUE(plain == expected);
    int steps = 0;
    Tz_SortRows(rows, [&] { ++steps; });
    EXPECT_TRUE(rows == expected);
    EXPECT_GT(steps, 4);
}

// "Trennen" while the server keeps a folder change waiting cuts the wait short, and
// closing the window during a listing ends it first, then closes; neither shows an error.
TEST_F(RemotePane, TrennenAndClosingEndTheRunningOperationFirst)
{
    {
        ScriptedFtpServer srv;
        plainLogin(srv).expect("CWD /").mark("CWD").pause(3000);
        srv.start();
        Fields("127.0.0.1", srv.port(), "bob", "secret");
        W->lbDirectory->Add("old");
        bool refused = false;
        const qf_test::WhenState waiting(
            W.get(), [&] { return srv.reached("CWD"); },
            [&] {
                refused = W->Runner->Busy();
                W->btInterruptClick();
            });
        W->btConnectClick();
        EXPECT_TRUE(waiting.done());
        EXPECT_TRUE(refused);
        EXPECT_FALSE(W->Runner->Busy());
        EXPECT_FALSE(W->IdFTP1->Connected());
        EXPECT_FALSE(W->btInterrupt->isEnabled());
        EXPECT_EQ(W->lbDirectory->Count(), 0);
        EXPECT_EQ(W->pnServerFileInfo->text(), QStringLiteral("Nicht verbunden."));
        EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    }
    {
        ScriptedFtpServer srv;
        plainLogin(srv)
            .on("CWD /", "250 OK")
            .on("PWD", "257 \"/\"")
            .pasv()
            .expect("LIST")
            .send("150 Here it comes")
            .dataAccept()
            .mark("data")
            .pause(3000);
        srv.start();
        Fields("127.0.0.1", srv.port(), "bob", "secret");
        W->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(W.get()));
        bool visibleAfterClose = false;
        const qf_test::WhenState listing(
            W.get(), [&] { return srv.reached("data") && W->IdFTP1->TransferRunning(); },
            [&] {
                W->close();
                visibleAfterClose = W->isVisible();
            });
        W->btConnectClick();
        EXPECT_TRUE(listing.done());
        EXPECT_TRUE(visibleAfterClose); // not while the listing still ran
        EXPECT_FALSE(W->IdFTP1->Connected());
        QTRY_VERIFY_WITH_TIMEOUT(!W->isVisible(), 5000);
        EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    }
}

// "Trennen" while the host name lookup has no answer yet: there is no socket to close,
// the stop signal alone ends the wait. The lookup is held by a test hook, never real DNS.
TEST_F(RemotePane, TrennenEndsAWaitForTheHostName)
{
    // Held until released (at most 30 s); shared, as the resolver thread may outlive the test.
    struct Held {
        std::mutex m;
        std::condition_variable cv;
        bool released = false;
        std::atomic<bool> asked{false};
    };
    auto held = std::make_shared<Held>();
    W->IdFTP1->LookupHook = [held](const std::string&) {
        held->asked = true;
        std::unique_lock<std::mutex> lock(held->m);
        held->cv.wait_for(lock, std::chrono::seconds(30), [&] { return held->released; });
        return std::string("127.0.0.1");
    };
    Fields("files.quenfall.test", 21, "bob", "secret");
    std::chrono::steady_clock::time_point clicked;
    const qf_test::WhenState lookingUp(
        W.get(), [&] { return held->asked.load(); },
        [&] {
            clicked = std::chrono::steady_clock::now();
            W->btInterruptClick();
        });
    W->btConnectClick();
    const auto afterClick = std::chrono::steady_clock::now() - clicked;
    {
        std::lock_guard<std::mutex> lock(held->m);
        held->released = true;
    }
    held->cv.notify_all();
    W->IdFTP1->LookupHook = nullptr;
    EXPECT_TRUE(lookingUp.done());
    EXPECT_LT(afterClick, std::chrono::seconds(5)) << "the lookup's end was awaited";
    EXPECT_FALSE(W->Runner->Busy());
    EXPECT_FALSE(W->IdFTP1->StopRequested());
    EXPECT_FALSE(W->IdFTP1->Connected());
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
}

// The runner without a server: a step of the running operation joins it, an action
// from a nested event (here: while a modal question is up) is refused, errors reach
// OnError after the busy state ended, and an interrupted operation reports nothing.
TEST(SessionRunner, JoinsStepsRefusesNestedActionsAndReportsErrors)
{
    TQfOptions options;
    TQfSessionRunner runner(std::make_unique<TIdFTPSession>(), options);
    std::vector<std::string> seen;
    runner.OnError = [&] {
        try {
            throw;
        } catch (const std::exception& e) {
            seen.push_back(std::string("error: ") + e.what() + (runner.Busy() ? " (busy)" : ""));
        }
    };
    EXPECT_TRUE(runner.Run([&](TIdRemoteSession&) {
        EXPECT_TRUE(runner.Run([&](TIdRemoteSession&) { seen.push_back("step"); }));
        runner.Modal([&] {
            EXPECT_FALSE(runner.Run([&](TIdRemoteSession&) { seen.push_back("nested"); }));
            return 0;
        });
        throw std::runtime_error("boom");
    }));
    EXPECT_EQ(seen, (std::vector<std::string>{"step", "error: boom"}));
    EXPECT_FALSE(runner.Busy());

    seen.clear();
    runner.Run([&](TIdRemoteSession&) {
        runner.Interrupt(false); // what "Trennen" does from a nested event
        runner.CheckInterrupted();
        seen.push_back("not reached");
    });
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(runner.Interrupted());
}

// A profile chosen by a double click in the host list connects with its own fields and
// lists its server folder.
TEST_F(RemotePane, HostListDoubleClickConnectsWithTheProfile)
{
    ScriptedFtpServer srv;
    plainLogin(srv);
    ScriptListing(srv, "/pub", "/pub", kUnixListing);
    srv.on("QUIT", "221 Bye");
    srv.start();
    const std::string host = "127.0.0.1:" + std::to_string(srv.port());
    std::string error;
    ASSERT_TRUE(Tz_SaveHostRecords({TzHostProfile{host, "bob", "secret", "/pub", "", "*.*", "*.*"}.ToRecord()}, &error))
        << error;
    W->UpdateHostList();
    ASSERT_EQ(W->lbHosts->Count(), 1);
    W->lbHosts->SetItemIndex(0);
    W->lbHostsClick();
    W->lbHostsDblClick();
    expectScriptOk(srv);

    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    EXPECT_EQ(W->edFTPHost->text().toStdString(), host);
    EXPECT_EQ(W->edCurDir->text(), QStringLiteral("/pub"));
    EXPECT_EQ(Folders(*W), (Names{"pub", "total"}));
    EXPECT_EQ(Files(*W), (Names{"a_total.txt", "b.htm", "link.d"}));
    EXPECT_FALSE(W->IdFTP1->Connected());
}

// A server that does not announce UTF8 but stores UTF-8 names (vsftpd's default): the
// names show as stored, and entering a folder sends its name back in the same bytes.
TEST_F(RemotePane, Utf8NamesWithoutUtf8InFeatShowAndEnter)
{
    ScriptedFtpServer srv;
    plainLogin(srv); // FEAT without UTF8
    ScriptListing(srv, "/pub", "/pub",
                  "drwxr-xr-x 2 ftp ftp 4096 Mar 01 2024 \xC3\x9C"
                  "bersicht\r\n"
                  "-rw-r--r-- 1 ftp ftp 5 Mar 02 2024 Bericht M\xC3\xA4rz.pdf\r\n");
    srv.on("QUIT", "221 Bye").acceptAgain();
    plainLogin(srv);
    srv.on("CWD /pub", "250 OK");
    ScriptListing(srv,
                  "\xC3\x9C"
                  "bersicht",
                  "/pub/\xC3\x9C"
                  "bersicht",
                  "-rw-r--r-- 1 ftp ftp 1 Mar 02 2024 x.txt\r\n");
    srv.on("QUIT", "221 Bye");
    srv.start();
    Fields("127.0.0.1", srv.port(), "bob", "secret", "/pub");
    W->btConnectClick();
    EXPECT_EQ(Folders(*W), (Names{"\xC3\x9C"
                                  "bersicht"}));
    EXPECT_EQ(Files(*W), (Names{"Bericht M\xC3\xA4rz.pdf"}));
    W->lbDirectory->SetItemIndex(0);
    W->lvDirectoryDblClick();
    expectScriptOk(srv);
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    EXPECT_EQ(W->edCurDir->text(), QStringLiteral("/pub/\u00DCbersicht"));
    EXPECT_EQ(Files(*W), (Names{"x.txt"}));
}

// A profile whose two masks are empty shows the files under "*.*", whether it is chosen
// with "Auswählen" (then "Verbinden"), with "Verbinden" in the manager or by a double
// click in the host list.
TEST_F(RemotePane, EmptyProfileMasksMeanAllFilesHoweverTheProfileIsChosen)
{
    ScriptedFtpServer srv;
    for (int round = 0; round < 3; ++round) {
        plainLogin(srv);
        ScriptListing(srv, "/pub", "/pub", kUnixListing);
        srv.on("QUIT", "221 Bye");
        if (round < 2)
            srv.acceptAgain();
    }
    srv.start();
    const std::string host = "127.0.0.1:" + std::to_string(srv.port());
    std::string error;
    ASSERT_TRUE(Tz_SaveHostRecords({TzHostProfile{host, "bob", "secret", "/pub", "", "", ""}.ToRecord()}, &error))
        << error;
    W->UpdateHostList();
    ASSERT_EQ(W->lbHosts->Count(), 1);

    const auto check = [&](const char* way) {
        EXPECT_TRUE(Boxes.empty()) << way << ": " << BoxTexts();
        EXPECT_EQ(W->edServerFilter->currentText(), QStringLiteral("*.*")) << way;
        EXPECT_EQ(W->edCompFilter->currentText(), QStringLiteral("*.*")) << way;
        EXPECT_EQ(Files(*W), (Names{"a_total.txt", "b.htm", "link.d"})) << way;
    };
    for (const bool direct : {false, true}) {
        W->edServerFilter->setCurrentText(QStringLiteral("*.zip"));
        W->lbFiles->Clear();
        ModalAnswer = [&](QDialog& dlg) {
            auto& d = dynamic_cast<Tf_Hosts&>(dlg);
            d.lbHosts->SetItemIndex(0);
            d.lbHostsClick();
            (direct ? d.bnDirect : d.bnSelect)->click();
            return d.result();
        };
        W->bnSelect->click();
        if (!direct)
            W->btConnectClick();
        check(direct ? "Verbinden" : "Auswählen");
    }
    W->edServerFilter->setCurrentText(QStringLiteral("*.zip"));
    W->lbFiles->Clear();
    W->lbHosts->SetItemIndex(0);
    W->lbHostsClick();
    EXPECT_EQ(W->edServerFilter->currentText(), QStringLiteral("*.*"));
    W->lbHostsDblClick();
    check("double click");
    expectScriptOk(srv);
}

// Typed into the remote mask box as a user types (the keys go to the box) and confirmed
// with Enter, a mask lists the folder again with it, once; no box completes what is typed.
TEST_F(RemotePane, EnterInTheMaskBoxListsWithTheTypedMask)
{
    ScriptedFtpServer srv;
    plainLogin(srv);
    ScriptListing(srv, "/pub", "/pub", kUnixListing);
    for (int round = 0; round < 2; ++round) {
        srv.on("QUIT", "221 Bye").acceptAgain();
        plainLogin(srv).on("CWD /pub", "250 OK");
        ScriptListing(srv, "/pub", "/pub", kUnixListing);
    }
    srv.on("QUIT", "221 Bye");
    srv.start();
    Fields("127.0.0.1", srv.port(), "bob", "secret", "/pub");
    W->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(W.get()));
    W->btConnectClick();
    ASSERT_EQ(Files(*W), (Names{"a_total.txt", "b.htm", "link.d"})) << BoxTexts();

    W->edServerFilter->setFocus();
    W->edServerFilter->lineEdit()->clear();
    QTest::keyClicks(W->edServerFilter, QStringLiteral("*"));
    EXPECT_EQ(W->edServerFilter->currentText(), QStringLiteral("*")); // not completed to "*.*"
    QTest::keyClick(W->edServerFilter, Qt::Key_Return);
    EXPECT_EQ(Files(*W), (Names{"a_total.txt", "b.htm", "link.d", "README"}));

    // A mask the drop-down list also holds: still one listing.
    W->edServerFilter->lineEdit()->clear();
    QTest::keyClicks(W->edServerFilter, QStringLiteral("*.htm"));
    QTest::keyClick(W->edServerFilter, Qt::Key_Return);
    EXPECT_EQ(Files(*W), (Names{"b.htm"}));
    expectScriptOk(srv);
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();

    // The local mask box completes nothing either; the folder fields have no completion.
    W->edCompFilter->setFocus();
    W->edCompFilter->lineEdit()->clear();
    QTest::keyClicks(W->edCompFilter, QStringLiteral("*"));
    EXPECT_EQ(W->edCompFilter->currentText(), QStringLiteral("*"));
    EXPECT_EQ(W->edCurDir->completer(), nullptr);
    EXPECT_EQ(W->edCompDir->completer(), nullptr);
}

// Keys in the folder list: the first Down selects the first row; Enter opens the current
// folder, but the Enter that closed a message box (its release reaches the list) does not.
TEST_F(RemotePane, FolderListKeys)
{
    ScriptedFtpServer srv;
    plainLogin(srv);
    ScriptListing(srv, "/", "/",
                  "drwxr-xr-x 2 ftp ftp 4096 Mar 01 2024 alpha\r\n"
                  "drwxr-xr-x 2 ftp ftp 4096 Mar 01 2024 beta\r\n");
    srv.on("QUIT", "221 Bye").acceptAgain();
    plainLogin(srv).on("CWD /", "250 OK");
    ScriptListing(srv, "alpha", "/alpha", "");
    srv.on("QUIT", "221 Bye");
    srv.start();
    Fields("127.0.0.1", srv.port(), "bob", "secret", "/");
    W->show();
    W->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(W.get()));
    W->btConnectClick();
    ASSERT_EQ(Folders(*W), (Names{"alpha", "beta"})) << BoxTexts();

    // Reached with Tab, the list has a current row but no selection yet.
    W->lbDirectory->SetItemIndex(-1);
    W->lbDirectory->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QTest::keyClick(W->lbDirectory, Qt::Key_Down);
    EXPECT_EQ(W->lbDirectory->ItemIndex(), 0);
    EXPECT_TRUE(W->lbDirectory->Selected(0));

    // The release of an Enter pressed elsewhere (on a box that has closed) opens nothing.
    const size_t sentBefore = Sent(*W).size();
    QTest::keyRelease(W->lbDirectory, Qt::Key_Return);
    EXPECT_EQ(Sent(*W).size(), sentBefore);
    EXPECT_EQ(W->edCurDir->text(), QStringLiteral("/"));
    // A whole Enter in the list opens the folder.
    QTest::keyClick(W->lbDirectory, Qt::Key_Return);
    EXPECT_EQ(W->edCurDir->text(), QStringLiteral("/alpha"));
    expectScriptOk(srv);
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
}

// After a failed "Verbinden" to a new server the window shows one state: logged out with
// empty lists and no "online" when no folder can be shown, else a folder of the new server.
TEST_F(RemotePane, AFailedConnectLeavesNothingOfTheLastServer)
{
    ScriptedFtpServer first;
    plainLogin(first);
    ScriptListing(first, "/pub", "/pub", kUnixListing);
    first.on("QUIT", "221 Bye");
    first.start();
    Fields("127.0.0.1", first.port(), "bob", "secret", "/pub");
    W->btConnectClick();
    expectScriptOk(first);
    ASSERT_EQ(Folders(*W), (Names{"pub", "total"})) << BoxTexts();
    ASSERT_EQ(W->sb->PanelText(0), QStringLiteral("online"));

    // The last server's folder in "Ordner:", which the new one has not, and whose own
    // folder cannot be listed either.
    ScriptedFtpServer second;
    plainLogin(second)
        .on("CWD /pub", "550 /pub: No such file or directory")
        .on("PWD", "257 \"/\" is the current directory")
        .on("CWD /", "550 /: Permission denied")
        .on("QUIT", "221 Bye");
    second.start();
    Fields("127.0.0.1", second.port(), "bob", "secret", "/pub");
    W->btConnectClick();
    expectScriptOk(second);
    ASSERT_EQ(Boxes.size(), 2u) << BoxTexts();
    EXPECT_EQ(Boxes[0].text, QStringLiteral("/pub: No such file or directory."));
    EXPECT_EQ(Boxes[1].text, QStringLiteral("/: Permission denied."));
    EXPECT_FALSE(W->btInterrupt->isEnabled());
    EXPECT_TRUE(Folders(*W).empty());
    EXPECT_TRUE(Files(*W).empty());
    EXPECT_NE(W->sb->PanelText(0), QStringLiteral("online"));
    EXPECT_EQ(W->pnServerFileInfo->text(), QStringLiteral("Nicht verbunden."));
    EXPECT_FALSE(W->bnDownload->isEnabled());
    EXPECT_FALSE(W->IdFTP1->Connected());

    // A login folder without files: the counter, not "Nicht verbunden.", beside "online".
    Boxes.clear();
    ScriptedFtpServer third;
    plainLogin(third);
    ScriptListing(third, "/pub", "/pub", "drwxr-xr-x 2 ftp ftp 4096 Mar 01 2024 only\r\n");
    third.on("QUIT", "221 Bye");
    third.start();
    Fields("127.0.0.1", third.port(), "bob", "secret", "/pub");
    W->btConnectClick();
    expectScriptOk(third);
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    EXPECT_EQ(W->sb->PanelText(0), QStringLiteral("online"));
    EXPECT_TRUE(W->pnServerFileInfo->text().startsWith(QStringLiteral(" Datei 0 von 0")))
        << W->pnServerFileInfo->text().toStdString();
}
