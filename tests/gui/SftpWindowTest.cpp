// The main window against OpenSSH's sshd on 127.0.0.1 over sftp://: the server key
// question, browsing, transfers both ways, the file commands, permissions and the online
// editor, with umlauts and spaces in the names.
#include "MainWindowTestEnv.h"

#include "EditAscii.h"
#include "FileAttr.h"
#include "HostKeyDialog.h"
#include "LocalPane.h"
#include "QfLocalNames.h"
#include "QfProtocolSession.h"
#include "QfSessionRunner.h"
#include "RealSshServerGTest.h"
#include "RemotePane.h"
#include "ScriptedDialogue.h"
#include "Transfers.h"
#include "TzHeaderGrid.h"
#include "TzListBox.h"
#include "TzStatusBar.h"
#include "Tz_hosts.h"
#include "Tz_text.h"

#include "IdSFTPSession.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <thread>

namespace {

using Names = std::vector<std::string>;
using Button = QMessageBox::StandardButton;

std::string ReadFile(const std::string& path)
{
    std::string bytes;
    if (!Tz_ReadFileBytes(path, bytes))
        return "<missing>";
    return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s)
        c = char(gen() & 0xFF);
    return s;
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

class SftpWindow : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        SoundIn = false;
        SoundOut = false;
        DoAskServerUpload = false;
        // Only the password of the field logs in: no agent of the machine running the tests.
        W->IdSFTP1->UseAgent = false;
        W->IdSFTP1->ReadTimeout = 8000;
        W->IdSFTP1->ConnectTimeout = 8000;
        W->mnu_ConInfoClick(); // the log keeps every line
        m_messages.emplace(Tz_SetMessageHandler, [this](const TzMessageRequest& r) {
            Boxes.push_back(r);
            if (Answers.empty())
                return QMessageBox::Ok;
            const Button b = Answers.front();
            Answers.pop_front();
            return b;
        });
        m_inputs.emplace(Tz_SetInputHandler, [this](TzInputRequest& r) {
            if (Inputs.empty()) {
                ADD_FAILURE() << "unexpected input box " << r.prompt.toStdString();
                return false;
            }
            r.value = Inputs.front();
            Inputs.pop_front();
            return true;
        });
        Local = TempRoot() + "local/";
        QDir().mkpath(QString::fromStdString(Local));
        KnownHosts = TempRoot() + "home/.ssh/known_hosts";
    }
    void TearDown() override
    {
        W.reset();
        m_inputs.reset();
        m_messages.reset();
        SoundIn = SoundOut = true;
        MainWindowTest::TearDown();
    }
    void Connect(const RealSshServer& s, const std::string& folder)
    {
        W->edFTPHost->setText(QStringLiteral("sftp://127.0.0.1:%1").arg(s.port()));
        W->edUserID->setText(QString::fromStdString(s.user()));
        W->edPassword->setText(QString::fromStdString(s.password()));
        W->edCurDir->setText(QString::fromStdString(folder));
        W->btConnectClick();
    }
    void Trust(const RealSshServer& s)
    {
        std::filesystem::create_directories(TempRoot() + "home/.ssh");
        WriteFile(KnownHosts, s.knownHostsLine());
    }
    Names Folders() const
    {
        Names names;
        for (const auto& row : W->lbDirectory->Items())
            names.push_back(GetFieldStr(TzSepRecord, row, 1));
        std::erase_if(names, [](const std::string& n) { return n == "." || n == ".."; });
        return names;
    }
    std::string RemoteName(int r) const
    {
        const int n = W->lbFiles->Count();
        return GetFieldStr(TzSepSubField,
                           GetFieldStr(TzSepRecord, W->lbFiles->Item(GetIx(r, W->RemotePane->Sort.Down, n)), 2), 1);
    }
    Names Files() const
    {
        Names names;
        for (int r = 0; r < W->lbFiles->Count(); ++r)
            names.push_back(RemoteName(r));
        return names;
    }
    int FileRow(const std::string& name) const
    {
        const Names names = Files();
        const auto it = std::find(names.begin(), names.end(), name);
        return it == names.end() ? -1 : int(it - names.begin());
    }
    void SelectRemote(const Names& names)
    {
        W->lbFiles->SetItemIndex(-1);
        int found = 0;
        for (const auto& name : names) {
            const int r = FileRow(name);
            if (r >= 0) {
                W->lbFiles->SetSelected(r, true);
                ++found;
            }
        }
        ASSERT_EQ(found, int(names.size())) << testing::PrintToString(Files());
    }
    void Pick(const std::string& name)
    {
        const int r = FileRow(name);
        ASSERT_GE(r, 0) << name << " in " << testing::PrintToString(Files());
        W->lbFiles->SetItemIndex(r);
    }
    void SelectLocal(const Names& names)
    {
        W->LocalRefresh();
        TzListBox* lb = W->lbHomeFiles;
        lb->SetItemIndex(-1);
        int found = 0;
        for (int r = 0; r < lb->Count(); ++r) {
            const std::string name = GetFieldStr(TzSepRecord, lb->Item(W->LocalPane->EntryOf(r)), 2);
            if (std::find(names.begin(), names.end(), name) != names.end()) {
                lb->SetSelected(r, true);
                ++found;
            }
        }
        ASSERT_EQ(found, int(names.size()));
    }
    std::string BoxTexts() const
    {
        std::string all;
        for (const auto& b : Boxes)
            all += b.text.toStdString() + "\n";
        return all;
    }
    bool LogHas(const std::string& part) const
    {
        const auto& log = W->DebugListBox->Items();
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }

    std::deque<Button> Answers;
    std::deque<QString> Inputs;
    std::string Local;
    std::string KnownHosts;

private:
    std::optional<TzScopedHandler<TzMessageHandler>> m_messages;
    std::optional<TzScopedHandler<TzInputHandler>> m_inputs;
};

} // namespace

// An unknown key: the dialog names type and fingerprint; "Abbrechen" refuses, "Nur diesmal
// annehmen" connects without writing known_hosts, "Annehmen und merken" writes it and the
// next connect asks nothing. A changed key is refused without a question.
TEST_F(SftpWindow, UnknownKeyIsAskedAboutAndAChangedKeyRefused)
{
    QF_START_REAL_SSH_SERVER(server, RealSshServer::Options());
    ASSERT_TRUE(server->writeHomeFile("a.txt", "a"));
    const std::string fingerprint = server->hostKeyFingerprint();
    ASSERT_FALSE(fingerprint.empty());

    int asked = 0;
    std::optional<Tf_HostKeyDialog::Answer> answer;
    ModalAnswer = [&](QDialog& d) {
        ++asked;
        auto& dlg = dynamic_cast<Tf_HostKeyDialog&>(d);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Unbekannter Server-Schlüssel"));
        const QString text = dlg.lbText->text();
        EXPECT_TRUE(text.contains(QString::fromStdString(fingerprint))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Schlüsseltyp: ssh-ed25519"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("127.0.0.1:%1").arg(server->port()))) << text.toStdString();
        EXPECT_EQ(dlg.bnRemember->text(), QStringLiteral("Annehmen und merken"));
        EXPECT_EQ(dlg.bnOnce->text(), QStringLiteral("Nur diesmal annehmen"));
        EXPECT_EQ(dlg.bnCancel->text(), QStringLiteral("Abbrechen"));
        EXPECT_TRUE(dlg.bnCancel->isDefault());
        switch (*answer) {
        case Tf_HostKeyDialog::Answer::AcceptAndRemember:
            dlg.bnRemember->click();
            break;
        case Tf_HostKeyDialog::Answer::AcceptOnce:
            dlg.bnOnce->click();
            break;
        case Tf_HostKeyDialog::Answer::Cancel:
            dlg.bnCancel->click();
            break;
        }
        return dlg.result();
    };

    answer = Tf_HostKeyDialog::Answer::Cancel;
    Connect(*server, server->homeDir());
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Boxes[0].text.contains(QStringLiteral("nicht angenommen"))) << BoxTexts();
    EXPECT_FALSE(W->RemotePane->LoggedIn());
    EXPECT_FALSE(Exists(KnownHosts));

    Boxes.clear();
    answer = Tf_HostKeyDialog::Answer::AcceptOnce;
    Connect(*server, server->homeDir());
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    EXPECT_EQ(Files(), Names{"a.txt"});
    EXPECT_FALSE(Exists(KnownHosts));
    EXPECT_FALSE(W->IdSFTP1->Connected());
    EXPECT_TRUE(LogHas("(SFTP)")) << "the log tells the protocol";
    // "This time" is this window's: the next command, on a connection of its own, asks nothing.
    W->Tz_FtpChangeDir(server->homeDir());
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    EXPECT_FALSE(Exists(KnownHosts));
    // Another window asks again.
    W.reset();
    W = std::make_unique<Tf_QuenfallMain>();
    W->IdSFTP1->UseAgent = false;

    answer = Tf_HostKeyDialog::Answer::AcceptAndRemember;
    Connect(*server, server->homeDir());
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    EXPECT_EQ(Files(), Names{"a.txt"});
    EXPECT_NE(ReadFile(KnownHosts).find(server->knownHostsLine().substr(server->knownHostsLine().find(' ') + 1, 40)),
              std::string::npos)
        << ReadFile(KnownHosts);

    // Remembered: neither the next connect nor a command asks again.
    Connect(*server, server->homeDir());
    W->Tz_FtpChangeDir(server->homeDir());
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    EXPECT_TRUE(W->RemotePane->LoggedIn());

    // Another key for the same server: a warning naming the file, no dialog.
    WriteFile(KnownHosts, server->otherKnownHostsLine());
    W->lbFiles->Clear();
    Connect(*server, server->homeDir());
    EXPECT_EQ(asked, 3);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(Boxes[0].buttons, QMessageBox::Ok); // nothing to click through
    const QString warning = Boxes[0].text;
    EXPECT_TRUE(warning.contains(QStringLiteral("geändert"))) << warning.toStdString();
    EXPECT_TRUE(warning.contains(QString::fromStdString(KnownHosts))) << warning.toStdString();
    EXPECT_TRUE(warning.contains(QString::fromStdString(fingerprint))) << warning.toStdString();
    EXPECT_EQ(W->lbFiles->Count(), 0);
    EXPECT_EQ(ReadFile(KnownHosts), server->otherKnownHostsLine()); // nothing was replaced
}

// Browsing with folders, a mask and sorting; downloads and uploads byte-exact, a resumed
// download, an abort; names with umlauts and spaces; each command closes its connection.
TEST_F(SftpWindow, BrowseAndTransferBothWays)
{
    QF_START_REAL_SSH_SERVER(server, RealSshServer::Options());
    Trust(*server);
    const std::string bin = RandomBytes(300000, 3);
    const std::string big = RandomBytes(24 << 20, 5);
    ASSERT_TRUE(server->writeHomeFile("Daten/Grüße aus Köln.bin", bin));
    ASSERT_TRUE(server->writeHomeFile("Daten/b.txt", "bbb"));
    ASSERT_TRUE(server->writeHomeFile("Daten/big.bin", big));
    ASSERT_TRUE(server->writeHomeFile("Daten/Unterordner ä/x.txt", "x"));
    const std::string data = server->homeDir() + "/Daten";

    Connect(*server, server->homeDir());
    ASSERT_TRUE(Boxes.empty()) << BoxTexts() << server->logTail();
    EXPECT_EQ(Folders(), Names{"Daten"});
    W->Tz_FtpChangeDir(data);
    EXPECT_EQ(W->edCurDir->text().toStdString(), data);
    EXPECT_EQ(Folders(), Names{"Unterordner ä"});
    EXPECT_EQ(Files(), (Names{"b.txt", "big.bin", "Grüße aus Köln.bin"}));
    EXPECT_FALSE(W->IdSFTP1->Connected());

    // Sizes come from the attributes: sorted by size, the largest is last.
    W->resize(1007, 675);
    W->sgServerFiles->resize(800, W->sgServerFiles->height());
    const int sizeX = 2 + W->sgServerFiles->ColWidth(0) + W->sgServerFiles->ColWidth(1) + 5;
    W->sgServerFilesMouseDown(sizeX, 5);
    EXPECT_EQ(W->RemotePane->Sort.Column, "Größe");
    EXPECT_EQ(Files(), (Names{"b.txt", "Grüße aus Köln.bin", "big.bin"}));
    W->sgServerFilesMouseDown(2, 5); // back to "Name"
    W->edServerFilter->setCurrentText(QStringLiteral("*.txt"));
    W->Tz_FtpChangeDir(data);
    EXPECT_EQ(Files(), Names{"b.txt"});
    W->edServerFilter->setCurrentText(QStringLiteral("*.*"));
    W->Tz_FtpChangeDir(data);

    // The folder's entry is entered with the same listing a user sees.
    W->Tz_FtpChangeDir(data + "/Unterordner ä");
    EXPECT_EQ(Files(), Names{"x.txt"});
    W->bnPrevDirClick();
    EXPECT_EQ(W->edCurDir->text().toStdString(), data);

    // Download byte-exact; a partial local copy is resumed ("Nein").
    W->GotoDir(Local);
    WriteFile(Local + "b.txt", "b");
    Answers = {QMessageBox::No};
    SelectRemote({"Grüße aus Köln.bin", "b.txt"});
    W->bnDownloadClick();
    EXPECT_EQ(Boxes.size(), 1u) << BoxTexts(); // the resume question
    EXPECT_TRUE(ReadFile(Local + "Grüße aus Köln.bin") == bin);
    EXPECT_EQ(ReadFile(Local + "b.txt"), "bbb");

    // "Abbrechen" during a download keeps the part, and resuming completes it.
    Boxes.clear();
    bool clicked = false;
    bool delivered = false;
    const auto onClick = QObject::connect(W->bnAbort, &QPushButton::clicked, W.get(), [&] { delivered = true; });
    TIdRemoteSession& session = W->Runner->Session();
    const auto work = session.OnWork;
    session.OnWork = [&](TIdComponent* sender, TWorkMode mode, int64_t count) {
        work(sender, mode, count);
        if (!clicked && count > (1 << 20)) {
            clicked = true;
            QMetaObject::invokeMethod(
                W->bnAbort, [this] { W->bnAbort->click(); }, Qt::QueuedConnection);
        }
        if (clicked && !delivered)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    SelectRemote({"big.bin"});
    W->bnDownloadClick();
    session.OnWork = work;
    QObject::disconnect(onClick);
    EXPECT_TRUE(clicked);
    // The user's abort is no error: a note in the status bar, the part kept.
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    EXPECT_EQ(W->sb->PanelText(4), QStringLiteral("Download abgebrochen: big.bin"));
    const int64_t part = Tz_GetFileSize(Local + "big.bin");
    EXPECT_GT(part, 1 << 20);
    EXPECT_LT(part, int64_t(big.size()));
    EXPECT_TRUE(ReadFile(Local + "big.bin") == big.substr(0, size_t(part)));
    Boxes.clear();
    Answers = {QMessageBox::No};
    SelectRemote({"big.bin"});
    W->bnDownloadClick();
    EXPECT_EQ(Boxes.size(), 1u) << BoxTexts();
    EXPECT_TRUE(ReadFile(Local + "big.bin") == big);

    // Upload byte-exact, under a name with umlauts and spaces; the list shows it.
    Boxes.clear();
    const std::string up = RandomBytes(200000, 9);
    WriteFile(Local + "Übung mit Leerzeichen.dat", up);
    SelectLocal({"Übung mit Leerzeichen.dat"});
    W->bnUploadClick();
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    EXPECT_TRUE(ReadFile(data + "/Übung mit Leerzeichen.dat") == up);
    EXPECT_GE(FileRow("Übung mit Leerzeichen.dat"), 0);
    EXPECT_FALSE(W->IdSFTP1->Connected());

    // An aborted upload: its note, the local file untouched, the batch goes on.
    Boxes.clear();
    clicked = false;
    WriteFile(Local + "klein.txt", "klein");
    session.OnWork = [&](TIdComponent* sender, TWorkMode mode, int64_t count) {
        work(sender, mode, count);
        if (!clicked && mode == TWorkMode::wmWrite && count > (1 << 20)) {
            clicked = true;
            W->bnAbort->click();
        }
    };
    SelectLocal({"big.bin", "klein.txt"});
    W->bnUploadClick();
    session.OnWork = work;
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    EXPECT_EQ(W->sb->PanelText(4), QStringLiteral("Upload abgebrochen: big.bin"));
    EXPECT_LT(Tz_GetFileSize(data + "/big.bin"), int64_t(big.size()));
    EXPECT_TRUE(ReadFile(Local + "big.bin") == big);
    EXPECT_EQ(ReadFile(data + "/klein.txt"), "klein");

    // A file gone from the server: its box, and the log keeps the server's reason.
    Boxes.clear();
    ASSERT_EQ(::remove((data + "/b.txt").c_str()), 0);
    QDir().mkpath(QString::fromStdString(Local + "leer"));
    W->GotoDir(Local + "leer/");
    SelectRemote({"b.txt"});
    W->bnDownloadClick();
    EXPECT_EQ(BoxTexts(), "Fehler beim Download der Datei: b.txt\n");
    EXPECT_TRUE(LogHas("Fehler beim Download der Datei: b.txt: ")) << "no reason in the log";
    EXPECT_TRUE(LogHas("nicht gefunden")) << "the reason is German";
}

// Rename, delete, folders, permissions and the online editor over SFTP; a refused
// command shows the server's reason in German.
TEST_F(SftpWindow, FileCommandsPermissionsAndTheEditor)
{
    QF_START_REAL_SSH_SERVER(server, RealSshServer::Options());
    Trust(*server);
    ASSERT_TRUE(server->writeHomeFile("w/alt name.txt", "inhalt"));
    ASSERT_TRUE(server->writeHomeFile("w/löschen.txt", "weg"));
    ASSERT_TRUE(server->writeHomeFile("w/run.sh", "#!/bin/sh\n"));
    ASSERT_TRUE(server->writeHomeFile("w/seite.html", "<p>alt</p>\n"));
    ASSERT_TRUE(server->writeHomeFile("fest/drin.txt", "d"));
    const std::string w = server->homeDir() + "/w";
    ASSERT_EQ(::chmod((w + "/run.sh").c_str(), 0750), 0);
    ::setenv("TMPDIR", (TempRoot() + "tmp").c_str(), 1);
    std::filesystem::create_directories(TempRoot() + "tmp");

    Connect(*server, w);
    ASSERT_TRUE(Boxes.empty()) << BoxTexts() << server->logTail();

    // Rename to a name with an umlaut and a space.
    Pick("alt name.txt");
    Inputs = {QStringLiteral("neuer Näme.txt")};
    W->bnRenameClick();
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    EXPECT_EQ(ReadFile(w + "/neuer Näme.txt"), "inhalt");
    EXPECT_FALSE(Exists(w + "/alt name.txt"));
    EXPECT_GE(FileRow("neuer Näme.txt"), 0);

    // Delete.
    Pick("löschen.txt");
    Answers = {QMessageBox::Yes};
    W->btDeleteClick();
    EXPECT_EQ(Boxes.size(), 1u) << BoxTexts(); // the question only
    EXPECT_FALSE(Exists(w + "/löschen.txt"));
    EXPECT_EQ(FileRow("löschen.txt"), -1);

    // Make and remove a folder.
    Boxes.clear();
    Inputs = {QStringLiteral("Neuer Ördner")};
    W->VerzeichnisaufServererstellen1Click();
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    EXPECT_TRUE(std::filesystem::is_directory(w + "/Neuer Ördner"));
    EXPECT_EQ(Folders(), Names{"Neuer Ördner"});
    W->lbDirectory->SetItemIndex(0);
    Answers = {QMessageBox::Yes};
    W->MarkiertesVerzeichnislschen1Click();
    EXPECT_EQ(Boxes.size(), 1u) << BoxTexts();
    EXPECT_FALSE(Exists(w + "/Neuer Ördner"));
    EXPECT_TRUE(Folders().empty());

    // Permissions: the dialog reads the mode from the listing; the change reaches the disk.
    Boxes.clear();
    Pick("run.sh");
    std::string shown;
    ModalAnswer = [&](QDialog& d) {
        auto& dlg = dynamic_cast<TF_FileAttr&>(d);
        for (QCheckBox* b : {dlg.OwnerRead, dlg.OwnerWrite, dlg.OwnerExecute, dlg.GroupRead, dlg.GroupWrite,
                             dlg.GroupExecute, dlg.PublicRead, dlg.PublicWrite, dlg.PublicExecute})
            shown += b->isChecked() ? '1' : '0';
        dlg.OwnerExecute->setChecked(false);
        dlg.GroupExecute->setChecked(false);
        dlg.PublicRead->setChecked(true);
        return int(QDialog::Accepted);
    };
    W->Dateiattribute1Click();
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    EXPECT_EQ(shown, "111101000");
    struct stat st {};
    ASSERT_EQ(::stat((w + "/run.sh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // The online editor: download, edit, save, upload; the transfer type does not matter.
    Pick("seite.html");
    QString loaded;
    ModalAnswer = [&](QDialog& d) {
        auto& ed = dynamic_cast<Tf_EditAscii&>(d);
        loaded = ed.mEdit->toPlainText();
        ed.mEdit->setPlainText(QStringLiteral("<p>neu, mit Ümlaut</p>"));
        ed.bnSave->click();
        return ed.result();
    };
    W->cbTransferType->setCurrentText(QStringLiteral("ASCII"));
    W->OnlinealsTextbearbeiten1Click();
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    EXPECT_EQ(loaded, QStringLiteral("<p>alt</p>"));
    EXPECT_EQ(ReadFile(w + "/seite.html"), "<p>neu, mit Ümlaut</p>\n");
    EXPECT_FALSE(W->IdSFTP1->Connected());

    // "Temporär-Download & öffnen": the file is fetched, then handed to the desktop.
    std::vector<std::string> opened;
    {
        const TzScopedHandler opener(Tz_SetUrlOpener, [&](const QUrl& url) {
            opened.push_back(ReadFile(url.toLocalFile().toStdString()));
            return true;
        });
        Pick("neuer Näme.txt");
        W->emporrDownloadffnen1Click();
    }
    EXPECT_EQ(opened, Names{"inhalt"});
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    ::unsetenv("TMPDIR");

    // A folder the account may not write to: the server's refusal, in German.
    ASSERT_EQ(::chmod((server->homeDir() + "/fest").c_str(), 0555), 0);
    W->Tz_FtpChangeDir(server->homeDir() + "/fest");
    Pick("drin.txt");
    Answers = {QMessageBox::Yes};
    W->btDeleteClick();
    ASSERT_EQ(Boxes.size(), 2u) << BoxTexts();
    EXPECT_EQ(Boxes[1].icon, QMessageBox::Critical);
    EXPECT_TRUE(Boxes[1].text.contains(QStringLiteral("Zugriff verweigert")) ||
                Boxes[1].text.contains(QStringLiteral("Keine Berechtigung")))
        << BoxTexts();
    EXPECT_TRUE(Exists(server->homeDir() + "/fest/drin.txt"));
}

// A wrong password, a proxy in the options, a server without SFTP and a bad port: German
// messages, nothing connected.
TEST_F(SftpWindow, RefusalsExplainThemselvesInGerman)
{
    QF_START_REAL_SSH_SERVER(server, RealSshServer::Options());
    Trust(*server);
    W->edFTPHost->setText(QStringLiteral("sftp://127.0.0.1:%1").arg(server->port()));
    W->edUserID->setText(QString::fromStdString(server->user()));
    W->edPassword->setText(QStringLiteral("falsch"));
    W->edCurDir->setText(QString::fromStdString(server->homeDir()));
    W->btConnectClick();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Boxes[0].text.contains(QStringLiteral("Anmeldung"))) << BoxTexts();
    EXPECT_FALSE(W->IdSFTP1->Connected());

    // The proxy kinds are FTP logins: refused for SFTP with a hint, nothing is asked.
    Boxes.clear();
    W->edPassword->setText(QString::fromStdString(server->password()));
    QfOptions.ProxyType = 1;
    W->btConnectClick();
    QfOptions.ProxyType = 0;
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Boxes[0].text.contains(QStringLiteral("Proxy"))) << BoxTexts();
    EXPECT_TRUE(Boxes[0].text.contains(QStringLiteral("„Ohne“"))) << BoxTexts();
    EXPECT_FALSE(W->IdSFTP1->Connected());
    EXPECT_FALSE(W->RemotePane->LoggedIn());

    // A server without SFTP says so.
    Boxes.clear();
    RealSshServer::Options noSftp;
    noSftp.sftp = false;
    QF_START_REAL_SSH_SERVER(shellOnly, noSftp);
    WriteFile(KnownHosts, shellOnly->knownHostsLine());
    W->edFTPHost->setText(QStringLiteral("sftp://127.0.0.1:%1").arg(shellOnly->port()));
    W->edPassword->setText(QString::fromStdString(shellOnly->password()));
    W->btConnectClick();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Boxes[0].text.contains(QStringLiteral("kein SFTP"))) << BoxTexts();
    EXPECT_FALSE(W->RemotePane->LoggedIn());

    // A bad port in the address is refused before anything is sent.
    Boxes.clear();
    W->edFTPHost->setText(QStringLiteral("sftp://127.0.0.1:99999"));
    W->btConnectClick();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Boxes[0].text.contains(QStringLiteral("1 bis 65535"))) << BoxTexts();
}

// An encrypted key file: its passphrase is asked in a masked field, again after a wrong
// one; the login by key needs no password, and the passphrase is kept nowhere.
TEST_F(SftpWindow, EncryptedKeyAsksForItsPassphrase)
{
    RealSshServer::Options keysOnly;
    keysOnly.password = false;
    QF_START_REAL_SSH_SERVER(server, keysOnly);
    Trust(*server);
    ASSERT_TRUE(server->writeHomeFile("k.txt", "k"));
    W->IdSFTP1->IdentityFiles = {server->encryptedClientKey()};
    std::vector<bool> again;
    ModalAnswer = [&](QDialog& d) {
        auto& dlg = dynamic_cast<Tf_PassphraseDialog&>(d);
        EXPECT_EQ(dlg.edPassphrase->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(dlg.lbText->text().contains(QString::fromStdString(server->encryptedClientKey())));
        again.push_back(dlg.lbText->text().startsWith(QStringLiteral("Die Passphrase war falsch.")));
        dlg.edPassphrase->setText(again.size() == 1 ? QStringLiteral("falsch")
                                                    : QString::fromStdString(server->keyPassphrase()));
        dlg.bnOk->click();
        return dlg.result();
    };
    W->edFTPHost->setText(QStringLiteral("sftp://127.0.0.1:%1").arg(server->port()));
    W->edUserID->setText(QString::fromStdString(server->user()));
    W->edPassword->clear();
    W->edCurDir->setText(QString::fromStdString(server->homeDir()));
    W->btConnectClick();
    EXPECT_TRUE(Boxes.empty()) << BoxTexts() << server->logTail();
    EXPECT_EQ(again, (std::vector<bool>{false, true}));
    EXPECT_EQ(Files(), Names{"k.txt"});

    // "Abbrechen" skips the key: with no other way in, the login is refused.
    ModalAnswer = [](QDialog& d) {
        dynamic_cast<Tf_PassphraseDialog&>(d).bnCancel->click();
        return d.result();
    };
    W->lbFiles->Clear();
    W->btConnectClick();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Boxes[0].text.contains(QStringLiteral("Anmeldung"))) << BoxTexts();
    W.reset(); // the settings are written
    const std::string passphrase = server->keyPassphrase();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(TempRoot())) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(ReadFile(entry.path().string()).find(passphrase), std::string::npos) << entry.path();
        }
    }
}

// A profile keeps the sftp:// address as typed, in the file's usual records, and a
// double click on it connects over SFTP.
TEST_F(SftpWindow, AProfileWithAnSftpAddressConnects)
{
    QF_START_REAL_SSH_SERVER(server, RealSshServer::Options());
    Trust(*server);
    ASSERT_TRUE(server->writeHomeFile("p/profil.txt", "p"));
    const std::string address = "sftp://127.0.0.1:" + std::to_string(server->port());
    const TzHostProfile profile{address, server->user(), server->password(), server->homeDir() + "/p", Local, "*.*",
                                ""};
    std::string error;
    ASSERT_TRUE(Tz_SaveHostRecords({profile.ToRecord()}, &error)) << error;
    const std::string stored = ReadFile(Tz_HostsFilePath());
    std::vector<std::string> records;
    ASSERT_TRUE(Tz_LoadHostRecords(records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(TzHostProfile::FromRecord(records[0]).Host, address);

    W->UpdateHostList();
    ASSERT_EQ(W->lbHosts->Count(), 1);
    W->lbHosts->SetItemIndex(0);
    W->lbHostsClick();
    EXPECT_EQ(W->edFTPHost->text().toStdString(), address);
    W->lbHostsDblClick();
    EXPECT_TRUE(Boxes.empty()) << BoxTexts() << server->logTail();
    EXPECT_EQ(Files(), Names{"profil.txt"});
    EXPECT_EQ(W->Runner->Protocol(), TQfProtocol::Sftp);
    EXPECT_EQ(ReadFile(Tz_HostsFilePath()), stored);
}

// One window, both protocols in turn: after an SFTP session an FTP server gets exactly
// the FTP dialogue it always got, and SFTP works again after it.
TEST_F(SftpWindow, FtpAfterSftpKeepsItsDialogue)
{
    QF_START_REAL_SSH_SERVER(server, RealSshServer::Options());
    Trust(*server);
    ASSERT_TRUE(server->writeHomeFile("s.txt", "s"));
    Connect(*server, server->homeDir());
    ASSERT_EQ(Files(), Names{"s.txt"}) << BoxTexts();

    ScriptedFtpServer srv;
    plainLogin(srv);
    ScriptListing(srv, "/pub", "/pub", "-rw-r--r-- 1 ftp ftp 5 Mar 02 2024 f.txt\r\n");
    srv.on("QUIT", "221 Bye");
    srv.start();
    Fields("127.0.0.1", srv.port(), "bob", "secret", "/pub");
    W->btConnectClick();
    expectScriptOk(srv);
    EXPECT_EQ(srv.received(), (Names{"HOST [127.0.0.1]", "USER bob", "PASS secret", "FEAT", "TYPE A", "SYST", "TYPE A",
                                     "CWD /pub", "PWD", "PASV", "LIST", "QUIT"}));
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    EXPECT_EQ(Files(), Names{"f.txt"});
    EXPECT_EQ(W->Runner->Protocol(), TQfProtocol::Ftp);

    Connect(*server, server->homeDir());
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    EXPECT_EQ(Files(), Names{"s.txt"});
}

// Closing while an SFTP download runs, or while the key question is open: the operation
// ends, nothing is reported, and the window closes by itself.
TEST_F(SftpWindow, CloseDuringADownloadOrTheKeyQuestionClosesByItself)
{
    QF_START_REAL_SSH_SERVER(server, RealSshServer::Options());
    Trust(*server);
    ASSERT_TRUE(server->writeHomeFile("big.bin", RandomBytes(24 << 20, 11)));
    W->GotoDir(Local);
    W->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(W.get()));
    Connect(*server, server->homeDir());
    ASSERT_TRUE(Boxes.empty()) << BoxTexts();
    SelectRemote({"big.bin"});
    bool closed = false, visibleAfterClose = false;
    TIdRemoteSession& session = W->Runner->Session();
    const auto work = session.OnWork;
    session.OnWork = [&](TIdComponent* sender, TWorkMode mode, int64_t count) {
        work(sender, mode, count);
        if (!closed && count > (1 << 20)) {
            closed = true;
            W->close();
            visibleAfterClose = W->isVisible();
        }
    };
    W->bnDownloadClick();
    ASSERT_TRUE(closed);
    EXPECT_TRUE(visibleAfterClose); // not under the running transfer
    QTRY_VERIFY_WITH_TIMEOUT(!W->isVisible(), 5000);
    EXPECT_FALSE(W->IdSFTP1->Connected());
    EXPECT_FALSE(W->Runner->Busy());
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    EXPECT_LT(Tz_GetFileSize(Local + "big.bin"), int64_t(24 << 20));

    // A fresh window, an unknown key: closed while the question is up.
    W.reset();
    ::remove(KnownHosts.c_str());
    W = std::make_unique<Tf_QuenfallMain>();
    W->IdSFTP1->UseAgent = false;
    W->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(W.get()));
    ModalAnswer = [&](QDialog& d) {
        W->close();
        return dynamic_cast<Tf_HostKeyDialog&>(d).result();
    };
    Connect(*server, server->homeDir());
    QTRY_VERIFY_WITH_TIMEOUT(!W->isVisible(), 5000);
    EXPECT_FALSE(W->IdSFTP1->Connected());
    EXPECT_FALSE(W->Runner->Busy());
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    EXPECT_FALSE(Exists(KnownHosts));
}

// "Verbinden" again while the key question is up: the first connect ends without a
// word, the second one asks anew and connects.
TEST_F(SftpWindow, VerbindenDuringTheKeyQuestionStartsOver)
{
    QF_START_REAL_SSH_SERVER(server, RealSshServer::Options());
    ASSERT_TRUE(server->writeHomeFile("v.txt", "v"));
    int asked = 0;
    ModalAnswer = [&](QDialog& d) {
        auto& dlg = dynamic_cast<Tf_HostKeyDialog&>(d);
        if (++asked == 1) {
            W->btConnectClick();     // nested: waits until this connect has unwound
            dlg.bnRemember->click(); // too late: the connect was stopped
        } else {
            dlg.bnOnce->click();
        }
        return dlg.result();
    };
    Connect(*server, server->homeDir());
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    EXPECT_EQ(Files(), Names{"v.txt"});
    EXPECT_FALSE(Exists(KnownHosts)); // the stopped connect remembered nothing
    EXPECT_FALSE(W->Runner->Busy());
}

// The server field's scheme picks the protocol; without one it is FTP as before.
TEST(SftpServerField, SchemePicksTheProtocolAndPort)
{
    const struct {
        const char* text;
        TQfProtocol protocol;
        bool ok;
        const char* host;
        uint16_t port;
        const char* user;
    } cases[] = {
        {"ftp.example.org", TQfProtocol::Ftp, true, "ftp.example.org", 21, ""},
        {"ftp.example.org:2121", TQfProtocol::Ftp, true, "ftp.example.org", 2121, ""},
        {"sftp://host.example", TQfProtocol::Sftp, true, "host.example", 22, ""},
        {"SFTP://host.example:2222", TQfProtocol::Sftp, true, "host.example", 2222, ""},
        {"sftp://anna@host.example/", TQfProtocol::Sftp, true, "host.example", 22, "anna"},
        {"sftp://[::1]:2200", TQfProtocol::Sftp, true, "::1", 2200, ""},
        {"sftp://host.example:0", TQfProtocol::Sftp, false, "", 0, ""},
        {"sftp://", TQfProtocol::Sftp, false, "", 0, ""},
        {"sftp://host/pfad", TQfProtocol::Sftp, false, "", 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Qf_ServerProtocol(c.text), c.protocol) << c.text;
        if (c.protocol != TQfProtocol::Sftp)
            continue;
        TIdSessionLogin login;
        std::string error;
        EXPECT_EQ(Qf_ParseSftpServerField(c.text, login, &error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(login.Host, c.host) << c.text;
            EXPECT_EQ(login.Port, c.port) << c.text;
            EXPECT_EQ(login.User, c.user) << c.text;
        } else {
            EXPECT_NE(error.find("Server"), std::string::npos) << error;
        }
    }
    // A user in the field wins over one in the address.
    TIdSessionLogin login;
    login.User = "bob";
    ASSERT_TRUE(Qf_ParseSftpServerField("sftp://anna@h", login, nullptr));
    EXPECT_EQ(login.User, "bob");
}
