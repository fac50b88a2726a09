// The server file commands of the main window: delete, rename, folders, the permission
// dialog, the link copy, online editing and the temporary open. Against pyftpdlib and
// vsftpd on 127.0.0.1 and the scripted server.
#include "GuiTestEnv.h"

#include "EditAscii.h"
#include "FileAttr.h"
#include "QfLocalNames.h"
#include "QuenfallMain.h"
#include "RealFtpServerGTest.h"
#include "RemoteOps.h"
#include "RemotePane.h"
#include "ScriptedDialogue.h"
#include "Transfers.h"
#include "TzListBox.h"
#include "Tz_desktop.h"
#include "Tz_text.h"

#include "IdFTP.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

namespace {

using Names = std::vector<std::string>;

// Returns field 1 of each lbDirectory record in item order, so an index into the result is also a
// row number of the list box. FolderRow depends on that.
Names AllFolders(const Tf_QuenfallMain& w)
{
    Names names;
    for (const auto& row : w.lbDirectory->Items())
        names.push_back(GetFieldStr(TzSepRecord, row, 1));
    return names;
}

// Without the "." and ".." that pure-ftpd's MLSD lists.
Names Folders(const Tf_QuenfallMain& w)
{
    // Filtering shifts the positions: with ".", "..", "empty", "old" in the list, "old" is at 1
    // here but at row 3 in the list box. Use this for comparing contents and FolderRow for
    // selecting.
    Names names = AllFolders(w);
    std::erase_if(names, [](const std::string& n) { return n == "." || n == ".."; });
    return names;
}

// Lists the names in the order the rows are shown. GetIx turns the shown row r into the index of
// the stored item, from the sort direction and the count n; the name is then subfield 1 of field 2
// of that record. An index into the result can therefore be given to SetItemIndex and SetSelected.
Names Files(const Tf_QuenfallMain& w)
{
    Names names;
    const int n = w.lbFiles->Count();
    for (int r = 0; r < n; ++r)
        names.push_back(GetFieldStr(
            TzSepSubField, GetFieldStr(TzSepRecord, w.lbFiles->Item(GetIx(r, w.RemotePane->Sort.Down, n)), 2), 1));
    return names;
}

// The whole name has to match, so "b.txt" does not find "ab.txt". Gives -1 if no row has the name;
// Pick turns that into a test failure.
int FileRow(const Tf_QuenfallMain& w, const std::string& name)
{
    const Names names = Files(w);
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : int(it - names.begin());
}

// Searches the unfiltered list, because the rows "." and ".." count when a row number is handed to
// lbDirectory. Gives -1 if the name is not listed.
int FolderRow(const Tf_QuenfallMain& w, const std::string& name)
{
    const Names names = AllFolders(w);
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : int(it - names.begin());
}

// Reads the commands back from the log list: rows starting with "Befehl: " lose these 8
// characters, so "Befehl: RMD sub" becomes "RMD sub". This needs the log setting that SetUp
// switches on. The rows add up over a test, so checks compare with a count taken earlier.
Names Sent(const Tf_QuenfallMain& w)
{
    Names out;
    for (const auto& row : w.DebugListBox->Items())
        if (row.rfind("Befehl: ", 0) == 0)
            out.push_back(row.substr(8));
    return out;
}

// Reads byte for byte, so line ends count in comparisons. A file that cannot be opened gives an
// empty string and no error; use Exists where that difference matters.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// lstat looks at the entry itself, so a link counts as existing even if its target is gone.
bool Exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Runs the main window without a user: input boxes are answered from the Answers queue and
// recorded in Inputs, while message boxes and dialogs go through Boxes, BoxAnswer and ModalAnswer.
// A test fills these before it calls a click handler, and afterwards checks the list, the log and
// the files on disk.
class RemoteOps : public GuiTest {
protected:
    // The temporary folder, the ini entry and the input handler are in place before the window is
    // built, so the window's constructor already runs with them.
    void SetUp() override
    {
        GuiTest::SetUp();
        const char* tmp = std::getenv("TMPDIR");
        // Keeps "not set" apart from "set to an empty text", so that TearDown can restore either
        // state exactly.
        m_oldTmp = tmp ? std::optional<std::string>(tmp) : std::nullopt;
        TmpDir = TempRoot() + "tmp";
        std::filesystem::create_directories(TmpDir);
        WriteIni("Optionen", "InternetQuestion", "0");
        m_inputs.emplace(Tz_SetInputHandler, [this](TzInputRequest& r) {
            // The request is stored before its value is overwritten below, so Inputs[i].value
            // holds the text the program proposed and not the answer.
            Inputs.push_back(r);
            // An input box nobody planned for fails the test and is cancelled; front() on an empty
            // queue would be undefined.
            if (Answers.empty()) {
                ADD_FAILURE() << "unexpected input box " << r.prompt.toStdString();
                return false;
            }
            // Copied out first, because pop_front destroys the element.
            const std::optional<QString> a = Answers.front();
            Answers.pop_front();
            // A nullopt stands for Cancel. An empty QString is different: it is "Ok" with nothing
            // typed.
            if (!a)
                return false;
            r.value = *a;
            return true;
        });
        W = std::make_unique<Tf_QuenfallMain>();
        // Limits the wait on a server that stops answering, so that a broken dialogue ends in a
        // failed test and not in a hang.
        W->IdFTP1->ReadTimeout = 8000;
        W->IdFTP1->TransferTimeout = 8000;
        W->mnu_ConInfoClick(); // the log keeps every command
    }
    // The system's temporary folder of the program under test (after any real server
    // started: those keep theirs where their users can enter).
    void UseOwnTmp() { ::setenv("TMPDIR", TmpDir.c_str(), 1); }
    // The window goes first, while the input handler and the temporary folder setting are still
    // there for anything its destructor does. The base class comes last, mirroring SetUp.
    void TearDown() override
    {
        W.reset();
        m_inputs.reset();
        if (m_oldTmp)
            ::setenv("TMPDIR", m_oldTmp->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        GuiTest::TearDown();
    }
    void Connect(const std::string& host, uint16_t port, const std::string& user, const std::string& password,
                 const std::string& folder)
    {
        W->edFTPHost->setText(QString::fromStdString(host + ":" + std::to_string(port)));
        W->edUserID->setText(QString::fromStdString(user));
        W->edPassword->setText(QString::fromStdString(password));
        W->edCurDir->setText(QString::fromStdString(folder));
        W->btConnectClick();
    }
    // The ASSERTs leave just this helper when they fail, not the calling test, which then goes on
    // with a window that is not connected.
    void Connect(const RealFtpServer& s, const std::string& folder)
    {
        Connect(s.host(), s.port(), s.user(), s.password(), folder);
        ASSERT_TRUE(Boxes.empty()) << BoxTexts() << s.logTail();
        ASSERT_TRUE(W->btInterrupt->isEnabled());
    }
    // Joins the texts of the recorded boxes, one per line, for use in failure messages.
    std::string BoxTexts() const
    {
        std::string all;
        for (const auto& b : Boxes)
            all += b.text.toStdString() + "\n";
        return all;
    }
    // Makes the row of name current (and the only one selected).
    void Pick(const std::string& name)
    {
        const int r = FileRow(*W, name);
        // Stops before SetItemIndex(-1), which would clear the selection. It returns from Pick
        // only, so the calling test still runs on.
        ASSERT_GE(r, 0) << name;
        W->lbFiles->SetItemIndex(r);
    }
    // Builds the expected path by hand and not through Qf_PrivateTempDir, so the two can be
    // checked against each other. It ends with "/" so that a file name can be appended directly,
    // and it matches the program's folder only after UseOwnTmp.
    std::string PrivateDir() const { return TmpDir + "/quenfall-" + std::to_string(::getuid()) + "/"; }
    // Counts commands starting with prefix since the window was built: "RNFR" counts each rename,
    // "RETR index.html" just that file's downloads.
    size_t CountSent(const std::string& prefix) const
    {
        const Names s = Sent(*W);
        return size_t(std::count_if(s.begin(), s.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }

    std::unique_ptr<Tf_QuenfallMain> W;
    // The input boxes shown so far, oldest first. Tests that look at Inputs[0] a second time clear
    // it in between.
    std::vector<TzInputRequest> Inputs;
    // Answers for the coming input boxes, used up from the front, one per box.
    std::deque<std::optional<QString>> Answers;
    std::string TmpDir;

private:
    // Optional so that the handler can be installed in SetUp and taken out in TearDown at a chosen
    // moment, after the window is gone.
    std::optional<TzScopedHandler<TzInputHandler>> m_inputs;
    std::optional<std::string> m_oldTmp;
};

// Each TEST_P of this suite runs once per server kind listed in the INSTANTIATE_TEST_SUITE_P
// below.
class RemoteOpsReal : public RemoteOps, public ::testing::WithParamInterface<RealFtpServer::Kind> {};

// The nine boxes of the permission dialog: "1" ticked, "0" clear, "?" unknown.
std::string BoxStates(const TF_FileAttr& dlg)
{
    // The order is read, write, execute for owner, then group, then public, as in a listing:
    // "-rwxr-x---" gives "111101000". A partly ticked box is neither Checked nor Unchecked and
    // becomes "?".
    std::string shown;
    for (QCheckBox* b : {dlg.OwnerRead, dlg.OwnerWrite, dlg.OwnerExecute, dlg.GroupRead, dlg.GroupWrite,
                         dlg.GroupExecute, dlg.PublicRead, dlg.PublicWrite, dlg.PublicExecute})
        shown += b->checkState() == Qt::Checked ? '1' : b->checkState() == Qt::Unchecked ? '0' : '?';
    return shown;
}

} // namespace

// Delete with its question (one file, then three), rename with the substring rule,
// each with its effect on the server and on the list, every connection closed after.
TEST_P(RemoteOpsReal, DeleteAndRenameFiles)
{
    QF_START_REAL_FTP_SERVER(server, GetParam());
    UseOwnTmp();
    // Each file contains its own name, so after a rename the content still tells which file it
    // was.
    for (const char* name : {"a.txt", "ab.txt", "c.txt", "d.txt", "e.txt", "f.txt"})
        ASSERT_TRUE(server->writeHomeFile(std::string("docs/") + name, name));
    ASSERT_TRUE(server->adoptHomeFiles());
    const std::string docs = server->homeDir() + "/docs/";
    Connect(*server, "/docs");
    ASSERT_EQ(Files(*W), (Names{"a.txt", "ab.txt", "c.txt", "d.txt", "e.txt", "f.txt"}));

    // "No" deletes nothing.
    Pick("c.txt");
    BoxAnswer = QMessageBox::No;
    W->btDeleteClick();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].text.toStdString(), "Datei c.txt wirklich löschen?");
    EXPECT_TRUE(Exists(docs + "c.txt"));
    // The refusal has to happen on the client: the file could also survive a DELE that the server
    // rejected.
    EXPECT_EQ(CountSent("DELE"), 0u);
    EXPECT_FALSE(W->IdFTP1->Connected());

    // One file: the same row number is current afterwards.
    Boxes.clear();
    BoxAnswer = QMessageBox::Yes;
    // No new Pick is needed, as the refused delete left c.txt current.
    W->btDeleteClick();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_FALSE(Exists(docs + "c.txt"));
    EXPECT_EQ(Files(*W), (Names{"a.txt", "ab.txt", "d.txt", "e.txt", "f.txt"}));
    // Row 2 was c.txt and is d.txt now that the rows below have moved up.
    EXPECT_EQ(W->lbFiles->ItemIndex(), 2);
    EXPECT_FALSE(W->IdFTP1->Connected());

    // Three selected, the current one d.txt: the question counts the others.
    Boxes.clear();
    Pick("d.txt");
    // Pick selected d.txt alone and made it current; SetSelected adds rows without moving the
    // current one. Three rows are selected, so the question names d.txt and "weitere 2".
    W->lbFiles->SetSelected(FileRow(*W, "e.txt"), true);
    W->lbFiles->SetSelected(FileRow(*W, "f.txt"), true);
    W->btDeleteClick();
    ASSERT_EQ(Boxes.size(), 1u) << BoxTexts();
    EXPECT_EQ(Boxes[0].text.toStdString(), "Datei d.txt und weitere 2 Dateien wirklich löschen?");
    EXPECT_EQ(Files(*W), (Names{"a.txt", "ab.txt"}));
    for (const char* gone : {"d.txt", "e.txt", "f.txt"})
        EXPECT_FALSE(Exists(docs + gone)) << gone;

    // Rename proposes the old name; the first row containing the new name is selected:
    // renaming a.txt to b.txt selects ab.txt, which is shown before it.
    Boxes.clear();
    Pick("a.txt");
    Answers = {QStringLiteral("b.txt")};
    W->bnRenameClick();
    ASSERT_EQ(Inputs.size(), 1u);
    EXPECT_EQ(Inputs[0].title, QStringLiteral("Umbenennen"));
    EXPECT_EQ(Inputs[0].prompt, QStringLiteral("Datei a.txt umbenennen."));
    // The recorded value is the proposal, taken before the handler put in "b.txt".
    EXPECT_EQ(Inputs[0].value, QStringLiteral("a.txt"));
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    // The content "a.txt" shows that this is the old file under its new name and not a new one.
    EXPECT_EQ(ReadFile(docs + "b.txt"), "a.txt");
    EXPECT_EQ(Files(*W), (Names{"ab.txt", "b.txt"}));
    EXPECT_EQ(W->lbFiles->ItemIndex(), 0);
    EXPECT_FALSE(W->IdFTP1->Connected());

    // Cancel changes nothing; a typed line break is refused before anything is sent.
    const size_t renames = CountSent("RNFR");
    // The first answer cancels. The second would do harm if it were sent as typed: FTP ends a
    // command at the line break, so "DELE ab.txt" would reach the server as a command of its own.
    Answers = {std::nullopt, QStringLiteral("x\r\nDELE ab.txt")};
    W->bnRenameClick();
    W->bnRenameClick();
    EXPECT_EQ(CountSent("RNFR"), renames);
    // Still the four from above: c.txt alone, then d.txt, e.txt and f.txt.
    EXPECT_EQ(CountSent("DELE"), 4u);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_NE(Boxes[0].text.indexOf(QStringLiteral("Zeilenumbruch")), -1) << BoxTexts();
    EXPECT_TRUE(Exists(docs + "ab.txt"));
    EXPECT_FALSE(W->IdFTP1->Connected());

    // A refused rename shows the server's text.
    Boxes.clear();
    ::unlink((docs + "ab.txt").c_str());
    // The file was just removed on the disk behind the window's back, but its row is still listed,
    // so the rename goes out and the server has to refuse it.
    Pick("ab.txt");
    Answers = {QStringLiteral("zz.txt")};
    W->bnRenameClick();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(Files(*W), (Names{"ab.txt", "b.txt"})); // not re-read
}

// Create, rename and delete folders; a refused creation shows the server's text.
TEST_P(RemoteOpsReal, Folders)
{
    QF_START_REAL_FTP_SERVER(server, GetParam());
    UseOwnTmp();
    // Gives "old" a file, which later shows that a rename keeps the content and that a folder with
    // content is not removed.
    ASSERT_TRUE(server->writeHomeFile("docs/old/keep.txt", "k"));
    ASSERT_TRUE(server->makeHomeDir("docs/empty"));
    ASSERT_TRUE(server->adoptHomeFiles());
    const std::string docs = server->homeDir() + "/docs/";
    Connect(*server, "/docs");
    ASSERT_EQ(Folders(*W), (Names{"empty", "old"}));

    Answers = {QStringLiteral("neu")};
    W->VerzeichnisaufServererstellen1Click();
    ASSERT_EQ(Inputs.size(), 1u);
    EXPECT_EQ(Inputs[0].title, QStringLiteral("Neues Verzeichnis auf Server"));
    EXPECT_EQ(Inputs[0].prompt, QStringLiteral("Name:"));
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    EXPECT_TRUE(std::filesystem::is_directory(docs + "neu"));
    EXPECT_EQ(Folders(*W), (Names{"empty", "neu", "old"}));
    EXPECT_FALSE(W->IdFTP1->Connected());

    // The same name again: the server refuses, the user reads why.
    const size_t mkds = CountSent("MKD");
    Answers = {QStringLiteral("neu")};
    W->VerzeichnisaufServererstellen1Click();
    // One more MKD shows that the refusal came from the server and not from a check in the window.
    EXPECT_EQ(CountSent("MKD"), mkds + 1);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(Boxes[0].text.isEmpty());
    // Keeps the last matching row of the log. Both 550 and 521 are accepted, because the reply
    // code for an existing folder differs between servers.
    const std::string lastReply = [&] {
        std::string r;
        for (const auto& row : W->DebugListBox->Items())
            if (row.rfind("Antwort: 550", 0) == 0 || row.rfind("Antwort: 521", 0) == 0)
                r = row;
        return r;
    }();
    EXPECT_FALSE(lastReply.empty());

    // Empty answer and a name with a line feed: nothing is sent.
    Boxes.clear();
    // Two calls but one box: the empty answer ends quietly, and just the line feed is reported.
    Answers = {QString(), QStringLiteral("a\nb")};
    W->VerzeichnisaufServererstellen1Click();
    W->VerzeichnisaufServererstellen1Click();
    EXPECT_EQ(CountSent("MKD"), mkds + 1);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_NE(Boxes[0].text.indexOf(QStringLiteral("Zeilenumbruch")), -1);

    // Folder rename: empty proposal, the new name selected afterwards.
    Boxes.clear();
    // Emptied so that Inputs[0] below is the rename box and not the first creation box.
    Inputs.clear();
    W->lbDirectory->SetItemIndex(FolderRow(*W, "old"));
    Answers = {QStringLiteral("alt")};
    W->Verzeichnisumbenennen1Click();
    ASSERT_EQ(Inputs.size(), 1u);
    EXPECT_EQ(Inputs[0].prompt, QStringLiteral("Verzeichnis old umbenennen."));
    EXPECT_TRUE(Inputs[0].value.isEmpty());
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    EXPECT_TRUE(Exists(docs + "alt/keep.txt"));
    EXPECT_EQ(Folders(*W), (Names{"alt", "empty", "neu"}));
    // The list is sorted anew, so the row has moved; the selection has to follow the name and not
    // the old row number.
    EXPECT_EQ(W->lbDirectory->ItemIndex(), FolderRow(*W, "alt"));

    // Folder delete: "No" keeps it, "Yes" removes it; a folder with files is refused.
    W->lbDirectory->SetItemIndex(FolderRow(*W, "empty"));
    BoxAnswer = QMessageBox::No;
    W->MarkiertesVerzeichnislschen1Click();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].text.toStdString(), "Verzeichnis empty wirklich löschen?");
    EXPECT_TRUE(Exists(docs + "empty"));
    Boxes.clear();
    BoxAnswer = QMessageBox::Yes;
    W->MarkiertesVerzeichnislschen1Click();
    // The one box is the question itself, so no error came after it.
    EXPECT_EQ(Boxes.size(), 1u) << BoxTexts();
    EXPECT_FALSE(Exists(docs + "empty"));
    EXPECT_EQ(Folders(*W), (Names{"alt", "neu"}));
    EXPECT_FALSE(W->IdFTP1->Connected());

    Boxes.clear();
    // "alt" is the former "old" and still holds keep.txt, which is why the server refuses to
    // remove it.
    W->lbDirectory->SetItemIndex(FolderRow(*W, "alt"));
    W->MarkiertesVerzeichnislschen1Click();
    // First the question, then the error with the server's refusal.
    ASSERT_EQ(Boxes.size(), 2u) << BoxTexts();
    EXPECT_EQ(Boxes[1].icon, QMessageBox::Critical);
    EXPECT_TRUE(Exists(docs + "alt/keep.txt"));
}

// The permission dialog read from the listing, the exact "SITE CHMOD" line in a sub
// folder and in "/", and the mode on the server's disk.
TEST_P(RemoteOpsReal, Permissions)
{
    QF_START_REAL_FTP_SERVER(server, GetParam());
    UseOwnTmp();
    ASSERT_TRUE(server->writeHomeFile("pub/run.sh", "#!/bin/sh\n"));
    ASSERT_TRUE(server->writeHomeFile("top.txt", "t"));
    ASSERT_TRUE(server->adoptHomeFiles());
    const std::string home = server->homeDir();
    // Has to happen before Connect, since the dialog takes its state from the listing that is read
    // there.
    ASSERT_EQ(::chmod((home + "/pub/run.sh").c_str(), 0750), 0);
    Connect(*server, "/pub");
    Pick("run.sh");

    // vsftpd's LIST lines and pure-ftpd's UNIX.mode fact give the mode; pyftpdlib's facts do not.
    const bool unixListing = GetParam() != RealFtpServer::PyFtpdLib;
    std::string shown;
    ModalAnswer = [&](QDialog& d) {
        // A cast to a reference throws std::bad_cast if a different dialog comes up, so a wrong
        // dialog cannot pass unnoticed.
        auto& dlg = dynamic_cast<TF_FileAttr&>(d);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Dateiattribute anzeigen oder ändern..."));
        EXPECT_EQ(dlg.lbFile->text(), QStringLiteral("run.sh"));
        // Taken before the boxes are touched, so it shows what the dialog read from the listing.
        shown = BoxStates(dlg);
        if (!unixListing) {
            // Facts the dialog cannot read: it works from what the user sets, every box.
            for (QCheckBox* b : dlg.findChildren<QCheckBox*>())
                b->setChecked(false);
            // Owner read, write and execute (4+2+1) with group read and execute (4+1) make 750,
            // the mode already on the disk. The same command is therefore expected from each
            // server kind.
            dlg.OwnerRead->setChecked(true);
            dlg.OwnerWrite->setChecked(true);
            dlg.OwnerExecute->setChecked(true);
            dlg.GroupRead->setChecked(true);
            dlg.GroupExecute->setChecked(true);
        }
        return int(QDialog::Accepted);
    };
    W->Dateiattribute1Click();
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    // 0750 is "rwxr-x---", hence "111101000". With pyftpdlib all nine boxes start unknown.
    EXPECT_EQ(shown, unixListing ? "111101000" : "?????????");
    const Names sent = Sent(*W);
    // In a sub folder the command carries the full path, folder and name joined by one "/".
    EXPECT_NE(std::find(sent.begin(), sent.end(), "SITE CHMOD 750 /pub/run.sh"), sent.end());
    struct stat st {};
    ASSERT_EQ(::stat((home + "/pub/run.sh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u);
    EXPECT_FALSE(W->IdFTP1->Connected());
    // The file is still the current row after the command, so the user can go on working with it.
    EXPECT_EQ(Files(*W)[size_t(W->lbFiles->ItemIndex())], "run.sh");

    // Cancel sends nothing.
    const size_t sites = CountSent("SITE");
    ModalAnswer = [](QDialog&) { return int(QDialog::Rejected); };
    W->Dateiattribute1Click();
    EXPECT_EQ(CountSent("SITE"), sites);

    // In "/": the bare name, any answer accepted.
    W->bnPrevDirClick();
    ASSERT_EQ(W->edCurDir->text(), QStringLiteral("/"));
    Pick("top.txt");
    ModalAnswer = [](QDialog& d) {
        auto& dlg = dynamic_cast<TF_FileAttr&>(d);
        for (QCheckBox* b : dlg.findChildren<QCheckBox*>())
            b->setChecked(false);
        // Owner read (4), group read (4) and nothing for the public make the 440 expected below.
        dlg.OwnerRead->setChecked(true);
        dlg.GroupRead->setChecked(true);
        return int(QDialog::Accepted);
    };
    W->Dateiattribute1Click();
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    const Names sent2 = Sent(*W);
    EXPECT_NE(std::find(sent2.begin(), sent2.end(), "SITE CHMOD 440 top.txt"), sent2.end());
    ASSERT_EQ(::stat((home + "/top.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0440u);
}

// Online editing: download, edit, save, upload; "Schließen" sends nothing back;
// "Temporär-Download && öffnen" opens each selected file after its download.
TEST_P(RemoteOpsReal, EditOnlineAndOpen)
{
    QF_START_REAL_FTP_SERVER(server, GetParam());
    UseOwnTmp();
    ASSERT_TRUE(server->writeHomeFile("web/index.html", "<p>alt</p>\n"));
    ASSERT_TRUE(server->writeHomeFile("web/x.txt", "x\n"));
    ASSERT_TRUE(server->adoptHomeFiles());
    const std::string web = server->homeDir() + "/web/";
    Connect(*server, "/web");
    Pick("index.html");

    QString loaded;
    ModalAnswer = [&](QDialog& d) {
        auto& ed = dynamic_cast<Tf_EditAscii&>(d);
        EXPECT_EQ(ed.windowTitle(), QStringLiteral("Text Online bearbeiten..."));
        EXPECT_EQ(ed.pnEditFile->text().toStdString(), PrivateDir() + "index.html");
        // Read before the text is replaced, so it holds what came from the server.
        loaded = ed.mEdit->toPlainText();
        ed.mEdit->setPlainText(QStringLiteral("<p>neu</p>"));
        // Runs the real save button; the result it leaves in the dialog is handed back as the
        // answer of the modal call.
        ed.bnSave->click();
        return ed.result();
    };
    // ASCII is chosen so that the upload's type differs from the fixed BINARY of the download;
    // with BINARY chosen, the two checks on TYPE below could not tell them apart.
    W->cbTransferType->setCurrentText(QStringLiteral("ASCII"));
    W->OnlinealsTextbearbeiten1Click();
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    EXPECT_EQ(loaded, QStringLiteral("<p>alt</p>"));
    // The text in the editor had no line end after its last line; the saved file has one, on the
    // server as well as in the local copy.
    EXPECT_EQ(ReadFile(web + "index.html"), "<p>neu</p>\n");
    EXPECT_EQ(ReadFile(PrivateDir() + "index.html"), "<p>neu</p>\n");
    // Down in BINARY, up with the chosen type.
    const Names sent = Sent(*W);
    const auto retr = std::find(sent.begin(), sent.end(), "RETR index.html");
    ASSERT_NE(retr, sent.end());
    // The reverse iterator made from retr starts at the command just before RETR, so the first hit
    // going backwards is the TYPE in force for this transfer.
    EXPECT_EQ(*std::find_if(std::make_reverse_iterator(retr), sent.rend(),
                            [](const std::string& s) { return s.rfind("TYPE", 0) == 0; }),
              "TYPE I");
    const auto stor = std::find(sent.begin(), sent.end(), "STOR index.html");
    ASSERT_NE(stor, sent.end());
    // The same search backwards from STOR finds the type of the upload, "A" as chosen in the
    // window.
    EXPECT_EQ(*std::find_if(std::make_reverse_iterator(stor), sent.rend(),
                            [](const std::string& s) { return s.rfind("TYPE", 0) == 0; }),
              "TYPE A");
    EXPECT_EQ(Files(*W)[size_t(W->lbFiles->ItemIndex())], "index.html");
    EXPECT_FALSE(W->IdFTP1->Connected());
    struct stat st {};
    ASSERT_EQ(::stat(PrivateDir().c_str(), &st), 0);
    // The folder with the downloaded copies can be entered by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // "Schließen" after changes: neither copy changes.
    const size_t stors = CountSent("STOR");
    ModalAnswer = [](QDialog& d) {
        auto& ed = dynamic_cast<Tf_EditAscii&>(d);
        // Changed text that is not saved, so an upload or a local write on closing would show up
        // in the checks below.
        ed.mEdit->setPlainText(QStringLiteral("verworfen"));
        ed.bnClose->click();
        return ed.result();
    };
    Pick("index.html");
    W->OnlinealsTextbearbeiten1Click();
    EXPECT_EQ(CountSent("STOR"), stors);
    EXPECT_EQ(ReadFile(web + "index.html"), "<p>neu</p>\n");
    EXPECT_EQ(ReadFile(PrivateDir() + "index.html"), "<p>neu</p>\n");
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();

    // Two rows: both fetched, the second in visible order is edited; its older copy
    // is replaced without a question.
    {
        // Differs from the server's "x\n", so the "x" found in the editor below proves that this
        // copy was replaced.
        std::ofstream(PrivateDir() + "x.txt") << "older copy";
    }
    QString editedPath;
    ModalAnswer = [&](QDialog& d) {
        auto& ed = dynamic_cast<Tf_EditAscii&>(d);
        editedPath = ed.pnEditFile->text();
        loaded = ed.mEdit->toPlainText();
        return int(QDialog::Rejected);
    };
    Pick("index.html");
    // Pick selected index.html alone; this adds x.txt, which stands below it in the list.
    W->lbFiles->SetSelected(FileRow(*W, "x.txt"), true);
    W->OnlinealsTextbearbeiten1Click();
    EXPECT_EQ(editedPath.toStdString(), PrivateDir() + "x.txt");
    EXPECT_EQ(loaded, QStringLiteral("x"));
    // One download each for the saved edit, the closed edit and this edit of two rows.
    EXPECT_EQ(CountSent("RETR index.html"), 3u);
    EXPECT_EQ(CountSent("STOR"), stors);

    // Nothing selected: an error, no editor.
    ModalAnswer = nullptr;
    // -1 leaves no row current and none selected.
    W->lbFiles->SetItemIndex(-1);
    W->OnlinealsTextbearbeiten1Click();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].icon, QMessageBox::Critical);
    Boxes.clear();

    // Two files opened with the desktop, each after its download.
    std::vector<std::pair<std::string, std::string>> opened; // path, content when opened
    const auto openBoth = [&] {
        // Stands in for the desktop during this call only. It reads the file at the moment of
        // opening, so the content recorded shows whether the download was already complete.
        // Returning true means that a program took the file.
        const TzScopedHandler opener(Tz_SetUrlOpener, [&](const QUrl& url) {
            const std::string path = url.toLocalFile().toStdString();
            opened.emplace_back(path, ReadFile(path));
            return true;
        });
        Pick("index.html");
        W->lbFiles->SetSelected(FileRow(*W, "x.txt"), true);
        W->emporrDownloadffnen1Click();
    };
    openBoth();
    ASSERT_EQ(opened.size(), 2u);
    // Opened in the order of the rows, index.html before x.txt.
    EXPECT_EQ(opened[0], std::make_pair(PrivateDir() + "index.html", std::string("<p>neu</p>\n")));
    EXPECT_EQ(opened[1], std::make_pair(PrivateDir() + "x.txt", std::string("x\n")));
    EXPECT_FALSE(W->IdFTP1->Connected());
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();

    // A file gone from the server: a box names it with the server's reason, the log
    // keeps it, and the other file still opens.
    ASSERT_EQ(::remove((web + "x.txt").c_str()), 0);
    opened.clear();
    // x.txt is still a row in the list, as the folder was not read again, so its download is tried
    // and refused.
    openBoth();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, PrivateDir() + "index.html");
    ASSERT_EQ(Boxes.size(), 1u) << BoxTexts();
    const QString said = QStringLiteral("Die Datei x.txt konnte nicht zum Öffnen geladen werden.");
    EXPECT_TRUE(Boxes[0].text.startsWith(said + QLatin1Char('\n'))) << BoxTexts();
    // More than the sentence and its line break, which means that at least one character of a
    // reason follows.
    EXPECT_GT(Boxes[0].text.size(), said.size() + 1) << "no reason given";
    const auto& log = W->DebugListBox->Items();
    // The log row starts with the same sentence as the box, so the failure can still be found
    // after the box is closed.
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [&](const std::string& line) { return line.rfind(said.toStdString(), 0) == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Servers, RemoteOpsReal,
                         ::testing::Values(RealFtpServer::PyFtpdLib, RealFtpServer::Vsftpd, RealFtpServer::PureFtpd),
                         [](const auto& info) {
                             std::string n = RealFtpServer::KindName(info.param);
                             // googletest accepts only letters, digits and underscores in the
                             // names of parameterized tests, so the hyphens have to go.
                             n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
                             return n;
                         });

namespace {

// One file and one folder, so a.txt is row 0 of lbFiles in the scripted tests. Its "rw-r--r--" is
// also where the 644 of the permission command in RefusedCommandsKeepTheirBoxAndLogWhatFailed
// comes from.
const char* const kListing = "-rw-r--r-- 1 ftp ftp 5 Mar 02 2024 a.txt\r\n"
                             "drwxr-xr-x 2 ftp ftp 4096 Mar 01 2024 sub\r\n";

// Login, the start folder and its listing, then the logout.
void ScriptConnect(ScriptedFtpServer& srv, const std::string& folder, const std::string& pwd)
{
    // The steps are a fixed dialogue in the order the client must follow. LIST is split into
    // expect and send because the data connection runs between the replies 150 and 226.
    // acceptAgain at the end is needed as the next file command logs in on a new connection.
    plainLogin(srv);
    srv.on("CWD " + folder, "250 OK")
        .on("PWD", "257 \"" + pwd + "\" is the current directory")
        .pasv()
        .expect("LIST")
        .send("150 Here it comes")
        .dataAccept()
        .dataSend(kListing)
        .dataClose()
        .send("226 Done")
        .on("QUIT", "221 Bye")
        .acceptAgain();
}

} // namespace

// A failed download opens no editor (an older copy is not shown), and a link planted
// under the name in the temporary folder is removed, not followed.
TEST_F(RemoteOps, FailedDownloadOpensNoEditorAndPlantedLinkIsNotFollowed)
{
    UseOwnTmp();
    ScriptedFtpServer srv;
    ScriptConnect(srv, "/pub", "/pub");
    // Second connection, for the online edit: the login works and the folder opens, but the
    // download is refused.
    plainLogin(srv);
    srv.on("CWD /pub", "250 OK")
        .on("TYPE I", "200 Type set to I")
        .pasv()
        .on("RETR a.txt", "550 a.txt: Permission denied")
        .on("QUIT", "221 Bye")
        .acceptAgain();
    // The engine keeps BINARY for the next login.
    srv.send("220 Scripted server ready")
        .on("HOST [127.0.0.1]", "220 Host accepted")
        .on("USER bob", "331 Password required")
        .on("PASS secret", "230 Logged in")
        .on("FEAT", "211-Features:\n SIZE\n211 End")
        .on("TYPE I", "200 Type set to I")
        .on("SYST", "215 UNIX Type: L8")
        .on("TYPE I", "200 Type set to I");
    srv.on("CWD /pub", "250 OK")
        .pasv()
        .expect("RETR a.txt")
        .send("150 Here it comes")
        .dataAccept()
        .dataSend("fresh")
        .dataClose()
        .send("226 Done")
        .on("QUIT", "221 Bye");
    srv.start();
    Connect("127.0.0.1", srv.port(), "bob", "secret", "/pub");
    ASSERT_TRUE(Boxes.empty()) << BoxTexts();

    // An older copy, and outside the private folder a file the planted link points at.
    std::filesystem::create_directories(PrivateDir());
    ::chmod(PrivateDir().c_str(), 0700);
    {
        // If the window ignored the failed download, the editor would come up with this text.
        std::ofstream(PrivateDir() + "a.txt") << "stale";
    }
    const std::string victim = TmpDir + "/victim.txt";
    {
        std::ofstream(victim) << "victim";
    }

    // The refused download must end before a dialog appears, so any dialog at all is a failure
    // here.
    ModalAnswer = [](QDialog& d) {
        ADD_FAILURE() << "editor shown: " << d.objectName().toStdString();
        return int(QDialog::Rejected);
    };
    W->lbFiles->SetItemIndex(0);
    W->OnlinealsTextbearbeiten1Click();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].icon, QMessageBox::Critical);
    EXPECT_NE(Boxes[0].text.indexOf(QStringLiteral("Permission denied")), -1) << BoxTexts();

    Boxes.clear();
    ::unlink((PrivateDir() + "a.txt").c_str());
    // If the download were written through this link, "fresh" would end up in victim.txt, outside
    // the private folder.
    ASSERT_EQ(::symlink(victim.c_str(), (PrivateDir() + "a.txt").c_str()), 0);
    std::vector<std::string> opened;
    {
        // Records the path and reports success, so that no real program is started and no box
        // about a missing one appears.
        const TzScopedHandler opener(Tz_SetUrlOpener, [&](const QUrl& url) {
            opened.push_back(url.toLocalFile().toStdString());
            return true;
        });
        W->emporrDownloadffnen1Click();
    }
    expectScriptOk(srv);

    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    EXPECT_EQ(ReadFile(victim), "victim");
    struct stat st {};
    // lstat does not follow links, so S_ISREG holds only if a regular file has taken the place of
    // the link.
    ASSERT_EQ(::lstat((PrivateDir() + "a.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadFile(PrivateDir() + "a.txt"), "fresh");
    EXPECT_EQ(opened, (std::vector<std::string>{PrivateDir() + "a.txt"}));
}

// A temporary folder that is a link (or not ours) is refused before anything is
// downloaded.
TEST_F(RemoteOps, TemporaryFolderThatIsALinkIsRefused)
{
    UseOwnTmp();
    const std::string elsewhere = TmpDir + "/elsewhere";
    std::filesystem::create_directories(elsewhere);
    // The name is put together here without the final "/" of PrivateDir(), because a link cannot
    // be created under a name that ends with a slash.
    ASSERT_EQ(::symlink(elsewhere.c_str(), (TmpDir + "/quenfall-" + std::to_string(::getuid())).c_str()), 0);
    EXPECT_THROW(Qf_PrivateTempDir(), std::runtime_error);
    ::unlink((TmpDir + "/quenfall-" + std::to_string(::getuid())).c_str());
    // With the link gone the same call succeeds: it creates the folder and returns its path with
    // the final "/".
    const std::string dir = Qf_PrivateTempDir();
    EXPECT_EQ(dir, PrivateDir());
    struct stat st {};
    ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Deleting the folder shown in the folder field: the pane moves to the parent first.
TEST_F(RemoteOps, DeletingTheShownFolderMovesUpFirst)
{
    UseOwnTmp();
    ScriptedFtpServer srv;
    // The scripted PWD reply is a bare "sub", so the folder field holds the same text as the row
    // that gets deleted. That makes it the shown folder.
    ScriptConnect(srv, "sub", "sub");
    plainLogin(srv);
    // Second connection: into the shown folder, up with "CWD ..", then PWD and a new listing for
    // the pane.
    srv.on("CWD sub", "250 OK")
        .on("CWD ..", "250 OK")
        .on("PWD", "257 \"/\" is the current directory")
        .pasv()
        .expect("LIST")
        .send("150 Here it comes")
        .dataAccept()
        .dataSend(kListing)
        .dataClose()
        .send("226 Done")
        .on("QUIT", "221 Bye")
        .acceptAgain();
    plainLogin(srv);
    // Third connection: RMD is sent from the parent "/". It is refused, so the test also sees
    // where the pane stays after a failure.
    srv.on("CWD /", "250 OK").on("RMD sub", "550 sub: Directory not empty").on("QUIT", "221 Bye");
    srv.start();
    Connect("127.0.0.1", srv.port(), "bob", "secret", "sub");
    ASSERT_TRUE(Boxes.empty()) << BoxTexts();
    ASSERT_EQ(W->edCurDir->text(), QStringLiteral("sub"));
    W->lbDirectory->SetItemIndex(FolderRow(*W, "sub"));
    BoxAnswer = QMessageBox::Yes;
    W->MarkiertesVerzeichnislschen1Click();
    // The question first, then the server's refusal.
    ASSERT_EQ(Boxes.size(), 2u) << BoxTexts();
    EXPECT_EQ(Boxes[0].text, QStringLiteral("Verzeichnis sub wirklich löschen?"));
    EXPECT_NE(Boxes[1].text.indexOf(QStringLiteral("Directory not empty")), -1);
    // The pane stays in the parent although the folder was not deleted.
    EXPECT_EQ(W->edCurDir->text(), QStringLiteral("/"));
    W->IdFTP1->Disconnect();
    expectScriptOk(srv);
}

// A refused delete, rename, folder command or permission change keeps its error box
// with the server's reply, and the connection log says what failed and why.
TEST_F(RemoteOps, RefusedCommandsKeepTheirBoxAndLogWhatFailed)
{
    UseOwnTmp();
    // One row per command: what the server refuses, whether CWD comes before it, how the user
    // starts it and how its log row begins. The actions capture by reference and run later in the
    // loop, once the window is connected.
    const struct {
        const char* refused; // the command the server refuses
        bool changesFolder;  // the command's connection changes to the shown folder first
        std::function<void()> start;
        std::string logged;
    } cases[] = {
        {"DELE a.txt", true,
         [&] {
             W->lbFiles->SetItemIndex(0);
             W->btDeleteClick();
         },
         "Die Datei a.txt konnte nicht gelöscht werden"},
        {"RNFR a.txt", true,
         [&] {
             W->lbFiles->SetItemIndex(0);
             Answers = {QStringLiteral("b.txt")};
             W->bnRenameClick();
         },
         "a.txt konnte nicht in b.txt umbenannt werden"},
        {"MKD neu", true,
         [&] {
             Answers = {QStringLiteral("neu")};
             W->VerzeichnisaufServererstellen1Click();
         },
         "Das Verzeichnis neu konnte nicht angelegt werden"},
        {"RMD sub", true,
         [&] {
             W->lbDirectory->SetItemIndex(FolderRow(*W, "sub"));
             W->MarkiertesVerzeichnislschen1Click();
         },
         "Das Verzeichnis sub konnte nicht gelöscht werden"},
        {"SITE CHMOD 644 /pub/a.txt", false,
         [&] {
             W->lbFiles->SetItemIndex(0);
             // Accepts the dialog unchanged, so the mode sent is the one read from the listing:
             // "rw-r--r--" is 4+2, 4 and 4, that is 644.
             ModalAnswer = [](QDialog&) { return int(QDialog::Accepted); };
             W->Dateiattribute1Click();
             ModalAnswer = nullptr;
         },
         "Die Rechte von a.txt konnten nicht geändert werden"},
    };
    // Answers the questions of the two delete commands; the other commands ask none.
    BoxAnswer = QMessageBox::Yes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        // The server is new for each case, but the window and its log stay the same.
        ScriptedFtpServer srv;
        ScriptConnect(srv, "/pub", "/pub");
        plainLogin(srv);
        // The permission command names the full path /pub/a.txt, so its connection goes without a
        // CWD.
        if (c.changesFolder)
            srv.on("CWD /pub", "250 OK");
        srv.on(c.refused, "550 Permission denied").on("QUIT", "221 Bye");
        srv.start();
        Connect("127.0.0.1", srv.port(), "bob", "secret", "/pub");
        ASSERT_TRUE(Boxes.empty()) << BoxTexts();
        c.start();
        ASSERT_FALSE(Boxes.empty());
        // The last box is the one to check, because the delete cases show their question first.
        EXPECT_EQ(Boxes.back().icon, QMessageBox::Critical);
        EXPECT_NE(Boxes.back().text.indexOf(QStringLiteral("Permission denied")), -1) << BoxTexts();
        const auto& log = W->DebugListBox->Items();
        // The log still holds the rows of earlier cases, so the search needs the sentence of this
        // case followed by ": " and the server's reply in the same row.
        const std::string line = c.logged + ": ";
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) {
            return l.rfind(line, 0) == 0 && l.find("Permission denied") != std::string::npos;
        })) << "no cause in the log";
        W->IdFTP1->Disconnect();
        expectScriptOk(srv);
        // Emptied for the next round, which expects no box after connecting.
        Boxes.clear();
    }
}

// Link texts: host, folder and name joined by "/", nothing added or removed.
TEST_F(RemoteOps, LinkTexts)
{
    // The folder keeps its own leading "/", hence the double slash in "H//pub/a.txt" and three in
    // a row for the folder "/". An empty file name adds no slash at the end, which gives the link
    // to a folder.
    const struct {
        const char *host, *folder, *file, *link;
    } cases[] = {{"H", "/pub", "a.txt", "H//pub/a.txt"},
                 {"H", "/", "a.txt", "H///a.txt"},
                 {"ftp.example.org", "/pub", "", "ftp.example.org//pub"}};
    for (const auto& c : cases)
        EXPECT_EQ(Qf_LinkText(c.host, c.folder, c.file), c.link);

    UseOwnTmp();
    ScriptedFtpServer srv;
    ScriptConnect(srv, "/pub", "/pub");
    plainLogin(srv);
    // Copying the link logs in and changes to the folder but transfers nothing.
    srv.on("CWD /pub", "250 OK").on("QUIT", "221 Bye");
    srv.start();
    Connect("127.0.0.1", srv.port(), "bob", "secret", "/pub");
    ASSERT_TRUE(Boxes.empty()) << BoxTexts();
    W->lbFiles->SetItemIndex(0);
    W->kopieren1Click();
    expectScriptOk(srv);
    // The host part is the text of the host field, so the port typed there is part of the link.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "127.0.0.1:" + std::to_string(srv.port()) + "//pub/a.txt");
    EXPECT_FALSE(W->IdFTP1->Connected());
}

// Permission texts the dialog reads, and those whose bits stay unknown ("?": partly
// ticked) with no mode until every box is set.
TEST(FileAttr, PermissionTextsAndModes)
{
    // In "drwsr-sr-t" the letters s and t leave the execute boxes clear, so it reads as rw-, r--,
    // r-- and gives 644. "modify=202" and "03-01-24  " have ten characters like a real permission
    // text but are none, and "-rw-r" is too short; for these an empty mode is expected.
    const struct {
        const char* text;
        const char* boxes;
        const char* mode;
    } cases[] = {{"-rwxr-x---", "111101000", "750"},
                 {"drwsr-sr-t", "110100100", "644"},
                 {"-rw-r--r--", "110100100", "644"},
                 {"modify=202", "?????????", ""},
                 {"03-01-24  ", "?????????", ""},
                 {"-rw-r", "?????????", ""},
                 {"", "?????????", ""}};
    for (const auto& c : cases) {
        TF_FileAttr dlg;
        dlg.SetPermissionText(c.text);
        EXPECT_EQ(BoxStates(dlg), c.boxes) << c.text;
        EXPECT_EQ(dlg.ModeText(), c.mode) << c.text;
        // isVisibleTo asks whether the label would show if the dialog did. The dialog is not shown
        // here, so isVisible would be false in each case.
        EXPECT_EQ(dlg.lbUnknown->isVisibleTo(&dlg), std::string(c.mode).empty()) << c.text;
        // "Ok" is available exactly when there is a mode to send.
        EXPECT_EQ(dlg.bnOk->isEnabled(), !std::string(c.mode).empty()) << c.text;
    }
    TF_FileAttr dlg;
    EXPECT_EQ(dlg.gbOwner->title(), QStringLiteral("  Besitzer Rechte (Owner)  "));
    EXPECT_EQ(dlg.gbGroup->title(), QStringLiteral("  Gruppen Rechte (Group)  "));
    EXPECT_EQ(dlg.gbPublic->title(), QStringLiteral("  Öffentliche Rechte (Public)  "));
}

// Menus: entries and their order, each running its handler; the editor's actions.
TEST_F(RemoteOps, MenusAndEditorActions)
{
    // Writes separators as "-", so one comparison covers the captions, their order and the
    // grouping.
    const auto captions = [](QMenu* m) {
        std::vector<QString> out;
        for (QAction* a : m->actions())
            out.push_back(a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    };
    EXPECT_EQ(
        captions(W->PopServer),
        (std::vector<QString>{"Online als Text bearbeiten...", "-", "Temporär-Download && öffnen", "Umbenennen...",
                              "Link in Zw.-Ablage kopieren", "-", "Löschen", "-", "Dateiattribute..."}));
    EXPECT_EQ(captions(W->popServerDir),
              (std::vector<QString>{"Verzeichnis erstellen...", "Verzeichnis umbenennen...", "-", "Verzeichnis löschen",
                                    "-", "Verzeichnis herunterladen"}));
    // Logged out, every entry does nothing (no question, no box).
    for (QMenu* m : {W->PopServer, W->popServerDir, W->mnuCommands})
        for (QAction* a : m->actions())
            if (!a->isSeparator() && a->objectName() != "UploadausVerzeichnis1" &&
                a->objectName() != "DownloadnachVerzeichnis1" && a->objectName() != "OnlinealsTextbearbeiten1" &&
                a->objectName() != "emporrDownloadffnen1")
                a->trigger();
    // An input box would also fail in the fixture's handler, since no answer is queued.
    EXPECT_TRUE(Inputs.empty());
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();

    Tf_EditAscii ed;
    EXPECT_EQ(ed.objectName(), QStringLiteral("f_EditAscii"));
    const struct {
        QAction* action;
        const char* caption;
        // An empty QKeySequence in the table means that the action must have no shortcut.
        QKeySequence key;
        const char* tip;
    } actions[] = {
        {ed.EditCut1, "&Ausschneiden", QKeySequence(Qt::CTRL | Qt::Key_X), "Ausschneiden"},
        {ed.EditCopy1, "&Kopieren", QKeySequence(Qt::CTRL | Qt::Key_C), "Kopieren"},
        {ed.EditPaste1, "&Einfügen", QKeySequence(Qt::CTRL | Qt::Key_V), "Einfügen"},
        {ed.EditSelectAll1, "Alles &markieren", QKeySequence(Qt::CTRL | Qt::Key_A), "Alles markieren"},
        {ed.EditUndo1, "&Rückgängig", QKeySequence(Qt::CTRL | Qt::Key_Z), "Rückgängig"},
        {ed.EditDelete1, "&Löschen", QKeySequence(Qt::Key_Delete), "Löschen"},
        {ed.SearchFind1, "Su&chen...", QKeySequence(Qt::CTRL | Qt::Key_F), "Suchen"},
        {ed.SearchFindNext1, "&Weitersuchen", QKeySequence(Qt::Key_F3), "Weitersuchen"},
        {ed.SearchReplace1, "Erset&zen", QKeySequence(), "Ersetzen"},
        {ed.SearchFindFirst1, "&Ersten suchen", QKeySequence(), "Ersten suchen"},
    };
    for (const auto& a : actions) {
        // The "&" marks the access key in the menu, so it belongs to the caption but not to the
        // tool tip.
        EXPECT_EQ(a.action->text(), QString::fromUtf8(a.caption));
        EXPECT_EQ(a.action->shortcut(), a.key) << a.caption;
        EXPECT_EQ(a.action->toolTip(), QString::fromUtf8(a.tip));
    }
    EXPECT_EQ(ed.EditCut1->statusTip(), QStringLiteral("Markiertes Objekt in die Zwischenablage verschieben"));
    // Search and replace work on the text.
    ed.mEdit->setPlainText(QStringLiteral("eins zwei eins"));
    EXPECT_TRUE(ed.FindText(QStringLiteral("zwei"), true));
    // A hit is left selected in the editor, where the user sees it.
    EXPECT_EQ(ed.mEdit->textCursor().selectedText(), QStringLiteral("zwei"));
    // Returns the number of replacements: "eins" stands twice in the text, and "zwei" between them
    // is left alone.
    EXPECT_EQ(ed.ReplaceAll(QStringLiteral("eins"), QStringLiteral("drei")), 2);
    EXPECT_EQ(ed.mEdit->toPlainText(), QStringLiteral("drei zwei drei"));
    // Closing stores the placement under the form's name.
    ed.bnCloseClick();
    EXPECT_EQ(ed.result(), int(QDialog::Rejected));
    EXPECT_NE(Ini("WinPos", "f_EditAscii"), "<none>");
}

// Which typed names are refused, and which server names may become local paths.
TEST(RemoteOpsNames, TypedNamesAndLocalNames)
{
    // A carriage return or a line feed is refused on its own as well as in a pair, and so is a
    // null character. Spaces are allowed.
    const struct {
        QString typed;
        bool refused;
    } typed[] = {{QStringLiteral("neu"), false},        {QStringLiteral("a b.txt"), false},
                 {QStringLiteral("a\rb"), true},        {QStringLiteral("a\nb"), true},
                 {QStringLiteral("x\r\nDELE y"), true}, {QString(QChar(0)) + QStringLiteral("a"), true}};
    for (const auto& t : typed)
        EXPECT_EQ(!Qf_TypedNameProblem(t.typed).isEmpty(), t.refused) << t.typed.toStdString();

    // Only the exact names "." and ".." are special in a path, so "..a" and "x.." pass, and a
    // backslash is an ordinary character in a Unix file name. A slash would lead out of the
    // folder. The last name is built with its length, as it would otherwise end at the null
    // character and test a plain "a".
    const struct {
        std::string name;
        bool safe;
    } local[] = {{"a.txt", true},
                 {"..a", true},
                 {"x..", true},
                 {".hidden", true},
                 {"a b", true},
                 {"a\\b", true},
                 {"", false},
                 {".", false},
                 {"..", false},
                 {"../x", false},
                 {"sub/a.txt", false},
                 {"/etc/passwd", false},
                 {std::string("a\0b", 3), false}};
    for (const auto& l : local)
        EXPECT_EQ(Qf_IsSafeLocalName(l.name), l.safe) << l.name;
}

// "Temporär-Download && öffnen" where no application takes the file: a message says so
// and where the downloaded copy is.
TEST_F(RemoteOps, TemporaryOpenWithoutApplicationSaysSoAndWhere)
{
    QF_START_REAL_FTP_SERVER(server, RealFtpServer::PyFtpdLib);
    UseOwnTmp();
    ASSERT_TRUE(server->writeHomeFile("web/data.xyz", "x\n"));
    ASSERT_TRUE(server->adoptHomeFiles());
    Connect(*server, "/web");
    Pick("data.xyz");
    // Returning false says that no program took the file. The handler stays in place until the end
    // of the test.
    const TzScopedHandler refuse(Tz_SetUrlOpener, [](const QUrl&) { return false; });
    W->emporrDownloadffnen1Click();
    ASSERT_EQ(Boxes.size(), 1u) << BoxTexts();
    EXPECT_EQ(Boxes[0].text.toStdString(),
              "Es wurde kein Programm gefunden, das die Datei \"data.xyz\" öffnen kann.\n\n"
              "Die Datei liegt hier: " +
                  PrivateDir() + "data.xyz");
    // The copy stays on the disk, so the path given in the message leads to the file.
    EXPECT_EQ(ReadFile(PrivateDir() + "data.xyz"), "x\n");
}

// pyftpdlib's facts name no mode: the dialog says the bits are unknown, and "Ok"
// without every box set changes nothing on the server (no mode 000 that locks the file).
TEST_F(RemoteOps, UnknownPermissionsAreNeverSentAsCleared)
{
    QF_START_REAL_FTP_SERVER(server, RealFtpServer::PyFtpdLib);
    UseOwnTmp();
    ASSERT_TRUE(server->writeHomeFile("pub/keep.txt", "k"));
    ASSERT_TRUE(server->adoptHomeFiles());
    const std::string file = server->homeDir() + "/pub/keep.txt";
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    Connect(*server, "/pub");
    Pick("keep.txt");

    // First with no box set, then with three of nine: a partly set dialog must be refused just
    // like an untouched one.
    for (const bool someSet : {false, true}) {
        // Both flags start with the value that fails the checks, so the test also notices if the
        // dialog does not appear at all.
        bool unknownShown = false;
        bool okEnabled = true;
        ModalAnswer = [&](QDialog& d) {
            auto& dlg = dynamic_cast<TF_FileAttr&>(d);
            // isVisible below is true only in a dialog that is really shown.
            dlg.show();
            unknownShown = dlg.lbUnknown->isVisible() && BoxStates(dlg) == "?????????";
            if (someSet) // a user's clicks on three boxes
                for (QCheckBox* b : {dlg.OwnerRead, dlg.OwnerWrite, dlg.GroupRead})
                    b->click();
            okEnabled = dlg.bnOk->isEnabled();
            // Accepts although "Ok" is disabled, so it is the code behind the dialog that has to
            // stop the command and not just the button.
            return int(QDialog::Accepted);
        };
        Boxes.clear();
        W->Dateiattribute1Click();
        EXPECT_TRUE(unknownShown) << someSet;
        EXPECT_FALSE(okEnabled) << someSet;
        EXPECT_EQ(CountSent("SITE"), 0u) << someSet;
        // The user is told that nothing was changed, and this is the one box shown.
        ASSERT_EQ(Boxes.size(), 1u) << BoxTexts();
        EXPECT_EQ(Boxes[0].text,
                  QStringLiteral("Die Rechte wurden nicht geändert: nicht alle Kästchen sind festgelegt."));
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u);
    }

    // Every box set by clicks: "Ok" is enabled and the chosen mode is sent.
    ModalAnswer = [&](QDialog& d) {
        auto& dlg = dynamic_cast<TF_FileAttr&>(d);
        // Unknown -> ticked with one click, ticked -> clear with the next.
        for (QCheckBox* b : dlg.findChildren<QCheckBox*>())
            b->click();
        // The loop above has ticked all the boxes. Clearing these six leaves read and write for
        // the owner (4+2) and read for the group (4), that is 640.
        for (QCheckBox* b :
             {dlg.OwnerExecute, dlg.GroupWrite, dlg.GroupExecute, dlg.PublicRead, dlg.PublicWrite, dlg.PublicExecute})
            b->click();
        EXPECT_TRUE(dlg.bnOk->isEnabled());
        EXPECT_EQ(dlg.ModeText(), "640");
        // Uses the real button this time, since it must work once no box is unknown.
        dlg.bnOk->click();
        return dlg.result();
    };
    Boxes.clear();
    W->Dateiattribute1Click();
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    EXPECT_EQ(CountSent("SITE CHMOD 640 /pub/keep.txt"), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mode on the disk has gone from 0644 to 0640, so the command took effect and was not
    // merely logged.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// At the next start, the copies an earlier run left in the private temporary folder
// go, except those a program holds open; folders and links stay.
TEST_F(RemoteOps, LeftoverTemporaryCopiesAreRemovedUnlessHeld)
{
    UseOwnTmp();
    EXPECT_EQ(Qf_RemoveLeftoverTempFiles(), 0); // no folder: nothing, and none made
    EXPECT_FALSE(std::filesystem::exists(PrivateDir()));
    // Creates the private folder, which the files below need.
    const std::string dir = Qf_PrivateTempDir();
    for (const char* name : {"old.txt", ".hidden", "shown.pdf"})
        std::ofstream(dir + name) << name;
    std::filesystem::create_directory(dir + "sub");
    std::ofstream(TmpDir + "/outside.txt") << "o";
    // The link points out of the private folder. Neither the link nor its target outside.txt may
    // be removed.
    std::filesystem::create_symlink(TmpDir + "/outside.txt", dir + "link");
    // The open descriptor belongs to the test itself, so a file held by the running process counts
    // as held too.
    const int held = ::open((dir + "shown.pdf").c_str(), O_RDONLY | O_CLOEXEC); // a viewer still showing it
    ASSERT_GE(held, 0);
    // Two are removed, old.txt and .hidden. The held shown.pdf, the folder and the link do not
    // count.
    EXPECT_EQ(Qf_RemoveLeftoverTempFiles(), 2);
    ::close(held);
    EXPECT_FALSE(std::filesystem::exists(dir + "old.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir + ".hidden"));
    EXPECT_TRUE(std::filesystem::exists(dir + "shown.pdf"));
    EXPECT_TRUE(std::filesystem::is_directory(dir + "sub"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "link"));
    EXPECT_TRUE(std::filesystem::exists(TmpDir + "/outside.txt"));
}
