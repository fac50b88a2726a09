// The transfer queue in the window: folder trees through the folder menus and a drop
// from the file manager, byte-exact against real servers with two connections; the
// queue window's lists, a failed item and its retry, the existing-file question with
// "Überspringen" and "Für alle wiederholen", pause, resume and cancel, the option in the
// settings file, an empty queue that leaves the main window alone, and a stored queue
// offered again (with its password asked once) in a new window; the same over SFTP.
#include "MainWindowTestEnv.h"

#include "CertificateQuestion.h"
#include "HostKeyDialog.h"
#include "IdQueueFile.h"
#include "QfOptionValues.h"
#include "QfQueue.h"
#include "QfQueueDialogs.h"
#include "QfQueueWindow.h"
#include "QfSessionState.h"
#include "QuenfallOptions.h"
#include "RealFtpServerGTest.h"
#include "RealFtpServerTls.h"
#include "RealSshServerGTest.h"
#include "TestScopes.h"
#include "TzFolderTree.h"
#include "TzListBox.h"
#include "Tz_desktop.h"
#include "Tz_system.h"
#include "Tz_text.h"

#include "IdSFTPSession.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <QUrl>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;

// The rows of one of the queue window's lists and the text of a cell, as the view shows them.
int Rows(const QTreeView* list) { return list->model()->rowCount(); }

QString Cell(const QTreeView* list, int row, int column) { return list->model()->index(row, column).data().toString(); }
using Tree = std::map<std::string, std::string>; // relative path -> bytes ("/" for a folder)

std::string Bytes(size_t seed, size_t n)
{
    std::string s(n, '\0');
    uint32_t x = 0x9E3779B9u * uint32_t(seed + 1);
    for (char& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    return s;
}

void WriteFile(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

Tree Snapshot(const fs::path& root)
{
    Tree out;
    if (!fs::is_directory(root))
        return out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), root).string();
        if (it->is_directory()) {
            out[rel] = "/";
        } else {
            std::string bytes;
            Tz_ReadFileBytes(it->path().string(), bytes);
            out[rel] = bytes;
        }
    }
    return out;
}

// The entries that differ, by name and size: empty when the trees are equal.
std::string Diff(const Tree& got, const Tree& want)
{
    std::string out;
    for (const auto& [k, v] : want) {
        auto it = got.find(k);
        if (it == got.end())
            out += "missing " + k + "\n";
        else if (it->second != v)
            out += "differs " + k + " (" + std::to_string(it->second.size()) + " of " + std::to_string(v.size()) +
                   " bytes)\n";
    }
    for (const auto& [k, v] : got)
        if (!want.count(k))
            out += "extra " + k + "\n";
    return out;
}

// A tree with an empty folder, names with spaces and umlauts, a 0-byte file and a few
// dozen files for two connections to share.
void MakeTree(const fs::path& root)
{
    fs::create_directories(root / "leer");
    WriteFile(root / "a.txt", "eins\r\nzwei\n");
    WriteFile(root / "Grüße über alles.txt", Bytes(1, 3000));
    WriteFile(root / "Unter Ordner" / "ö tief" / "b.bin", Bytes(2, 200000));
    WriteFile(root / "Unter Ordner" / "null.bin", "");
    for (int i = 0; i < 24; ++i)
        WriteFile(root / ("Teil " + std::to_string(i / 8)) / ("f" + std::to_string(i) + ".dat"),
                  Bytes(size_t(10 + i), size_t(500 + i * 997)));
}

class QueueWindow : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        SoundIn = false;
        SoundOut = false;
        Local = TempRoot() + "lokal/";
        Local2 = TempRoot() + "ziel/";
        QDir().mkpath(QString::fromStdString(Local));
        QDir().mkpath(QString::fromStdString(Local2));
    }
    void TearDown() override
    {
        W.reset();
        SoundIn = SoundOut = true;
        MainWindowTest::TearDown();
    }
    void Connect(const RealFtpServer& s)
    {
        Fields(s.host(), s.port(), s.user(), s.password(), "/");
        W->btConnectClick();
        ASSERT_TRUE(W->SessionState->LoggedIn()) << s.logTail();
    }
    // Selects the server folder name in the folder list (after reading "/" again).
    void SelectRemoteFolder(const std::string& name)
    {
        W->Tz_FtpChangeDir("/");
        for (int r = 0; r < W->lbDirectory->Count(); ++r)
            if (GetFieldStr(TzSepRecord, W->lbDirectory->Item(r), 1) == name) {
                W->lbDirectory->SetItemIndex(r);
                return;
            }
        FAIL() << "no server folder " << name;
    }
    QString TzFolderTreePath() const
    {
        auto* model = qobject_cast<QStandardItemModel*>(W->TVDir->model());
        return model ? TzFolderTree::PathOf(model->itemFromIndex(W->TVDir->currentIndex())) : QString();
    }
    TQfQueue& Q() { return *W->Queue; }
    Tf_TransferQueue& View() { return *W->Queue->Window(); }
    // Until the batch has ended and the window shows it.
    void WaitFinished(int timeoutMs = 60000)
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return Q().Queue() && Q().Queue()->Totals().Finished() && Rows(View().lvQueue) == 0; }, timeoutMs))
            << "still " << Rows(View().lvQueue) << " in the queue";
    }
    std::string FailedText()
    {
        std::string out;
        for (int i = 0; i < Rows(View().lvFailed); ++i)
            out += Cell(View().lvFailed, i, 0).toStdString() + ": " + Cell(View().lvFailed, i, 2).toStdString() + "\n";
        return out;
    }

    std::string Local, Local2;
};

class QueueWindowReal : public QueueWindow, public ::testing::WithParamInterface<RealFtpServer::Kind> {};

// The sound player is found on the search path; a stand-in records what would play.
struct FakeSoundPlayer {
    explicit FakeSoundPlayer(const std::string& root)
        : bin(root + "bin"),
          path(std::getenv("PATH") ? std::getenv("PATH") : ""),
          starter(Tz_SetProcessStarter, [this](const QString&, const QStringList& a) {
              played << a.value(0);
              return true;
          })
    {
        QDir().mkpath(QString::fromStdString(bin));
        WriteFile(bin + "/paplay", "#!/bin/sh\nexit 0\n");
        ::chmod((bin + "/paplay").c_str(), 0755);
        ::setenv("PATH", bin.c_str(), 1);
    }
    ~FakeSoundPlayer() { ::setenv("PATH", path.c_str(), 1); }
    std::string bin, path;
    QStringList played;
    TzScopedHandler<TzProcessStarter> starter;
};

} // namespace

TEST_P(QueueWindowReal, FolderTreeUpAndDownThroughTheMenusByteExact)
{
    QF_START_REAL_FTP_SERVER(server, GetParam());
    const std::string name = "Baum Ä mit Leerzeichen";
    MakeTree(Local + name);
    const Tree tree = Snapshot(Local + name);
    FakeSoundPlayer player(TempRoot());
    SoundIn = SoundOut = true;
    Connect(*server);
    EXPECT_EQ(QfOptions.QueueConnections, 2);

    // Up: the local tree's menu entry on the folder the tree shows.
    W->GotoDir(Local + name);
    ASSERT_EQ(QDir(TzFolderTreePath()).absolutePath(), QDir(QString::fromStdString(Local + name)).absolutePath());
    W->VerzeichnisHochladen1->trigger();
    ASSERT_TRUE(View().isVisible());
    WaitFinished();
    EXPECT_EQ(FailedText(), "");
    EXPECT_EQ(Q().Queue()->Totals().Connections, 2);
    EXPECT_EQ(Diff(Snapshot(server->homeDir() + "/" + name), tree), "");
    // Every file and folder is listed as done: 28 files and 7 folders (the batch's own among them).
    EXPECT_EQ(Rows(View().lvDone), 35);
    EXPECT_EQ(Rows(View().lvFailed), 0);
    EXPECT_TRUE(player.played.contains(QString::fromStdString(ChkPath(AppPath) + "SoundOut.wav")))
        << player.played.join(",").toStdString();
    EXPECT_TRUE(View().bnClearDone->isEnabled());
    View().bnClearDone->click();
    EXPECT_EQ(Rows(View().lvDone), 0);

    // Down: the server folder list's menu entry into the local folder shown.
    W->GotoDir(Local2);
    SelectRemoteFolder(name);
    player.played.clear();
    W->VerzeichnisHerunterladen1->trigger();
    WaitFinished();
    EXPECT_EQ(FailedText(), "");
    EXPECT_EQ(Diff(Snapshot(Local2 + name), tree), "");
    EXPECT_TRUE(player.played.contains(QString::fromStdString(ChkPath(AppPath) + "SoundIn.wav")))
        << player.played.join(",").toStdString();

    // A folder dropped from the file manager onto the server's file list goes up as well.
    MakeTree(Local + "Zweiter");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(Local + "Zweiter"))});
    QWidget* vp = W->lbFiles->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &drop);
    ASSERT_TRUE(drop.isAccepted());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const TIdQueueItem& item : Q().Queue()->Items())
                if (item.Local == Local + "Zweiter" && item.Direction == TIdQueueDirection::Upload)
                    return true;
            return false;
        },
        10000));
    WaitFinished();
    EXPECT_EQ(FailedText(), "");
    EXPECT_EQ(Diff(Snapshot(server->homeDir() + "/Zweiter"), Snapshot(Local + "Zweiter")), "");
}

INSTANTIATE_TEST_SUITE_P(Servers, QueueWindowReal, ::testing::Values(RealFtpServer::PyFtpdLib, RealFtpServer::Vsftpd),
                         [](const auto& info) { return std::string(RealFtpServer::KindName(info.param)); });

namespace {

// Server files of a batch that takes a moment: many small files and a big one.
bool MakeSlowServerTree(RealFtpServer& server, Tree& want)
{
    if (!server.makeHomeDir("Gross"))
        return false;
    for (int i = 0; i < 60; ++i) {
        const std::string rel = "f" + std::to_string(i) + ".dat";
        want[rel] = Bytes(size_t(100 + i), 40000);
        if (!server.writeHomeFile("Gross/" + rel, want[rel]))
            return false;
    }
    want["gross.bin"] = Bytes(7, 24u << 20);
    return server.writeHomeFile("Gross/gross.bin", want["gross.bin"]);
}

} // namespace

// A file that cannot be written lands in "Fehlgeschlagen" with the system's reason, the
// rest goes on; "Fehlgeschlagene wiederholen" gets it once the cause is gone. The
// existing-file question: "Überspringen" leaves a file there alone, "Für alle
// wiederholen" keeps the answer for the next batch.
TEST_F(QueueWindow, FailedItemRetryAndTheExistingFileQuestion)
{
    QF_START_REAL_FTP_SERVER(server, RealFtpServer::PyFtpdLib);
    ASSERT_TRUE(server->makeHomeDir("Quelle"));
    for (const char* n : {"eins.txt", "zwei.txt", "drei.txt"})
        ASSERT_TRUE(server->writeHomeFile(std::string("Quelle/") + n, std::string("neu: ") + n));
    fs::create_directories(Local2 + "Quelle/zwei.txt"); // a folder where the file goes
    WriteFile(Local2 + "Quelle/eins.txt", "alt");
    Connect(*server);
    W->GotoDir(Local2);
    SelectRemoteFolder("Quelle");

    std::vector<std::string> asked;
    std::function<void(Tf_QueueExisting&)> answer = [](Tf_QueueExisting& q) { q.bnSkip->click(); };
    ModalAnswer = [&](QDialog& d) {
        auto* q = qobject_cast<Tf_QueueExisting*>(&d);
        if (!q) {
            ADD_FAILURE() << "unexpected dialog " << d.objectName().toStdString();
            return int(QDialog::Rejected);
        }
        asked.push_back(q->findChild<QLabel*>(QStringLiteral("lbQuestion"))->text().toStdString());
        answer(*q);
        return q->result();
    };
    W->VerzeichnisHerunterladen1->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("Quelle"), std::string::npos) << asked[0];
    WaitFinished();
    EXPECT_EQ(Snapshot(Local2 + "Quelle")["eins.txt"], "alt"); // skipped
    EXPECT_EQ(Snapshot(Local2 + "Quelle")["drei.txt"], "neu: drei.txt");
    ASSERT_EQ(Rows(View().lvFailed), 1) << FailedText();
    EXPECT_EQ(Cell(View().lvFailed, 0, 0).toStdString(), "/Quelle/zwei.txt");
    EXPECT_EQ(Cell(View().lvFailed, 0, 1).toStdString(), "Download");
    const std::string reason = Cell(View().lvFailed, 0, 2).toStdString();
    EXPECT_FALSE(reason.empty());
    EXPECT_NE(reason.find("zwei.txt"), std::string::npos) << reason;
    EXPECT_TRUE(View().bnRetry->isEnabled());

    fs::remove(Local2 + "Quelle/zwei.txt");
    View().bnRetry->click();
    WaitFinished();
    EXPECT_EQ(FailedText(), "");
    EXPECT_EQ(Snapshot(Local2 + "Quelle")["zwei.txt"], "neu: zwei.txt");
    EXPECT_FALSE(View().bnRetry->isEnabled());

    // "Überschreiben" with "Für alle wiederholen": asked this once more, then not again.
    View().bnClearDone->click();
    answer = [](Tf_QueueExisting& q) {
        q.cbRepeat->setChecked(true);
        q.bnOverwrite->click();
    };
    W->VerzeichnisHerunterladen1->trigger();
    EXPECT_EQ(asked.size(), 2u);
    WaitFinished();
    EXPECT_EQ(Snapshot(Local2 + "Quelle")["eins.txt"], "neu: eins.txt");
    View().bnClearDone->click();
    W->VerzeichnisHerunterladen1->trigger();
    EXPECT_EQ(asked.size(), 2u);
    WaitFinished();
    EXPECT_EQ(FailedText(), "");
}

TEST_F(QueueWindow, PauseResumeAndCancel)
{
    QF_START_REAL_FTP_SERVER(server, RealFtpServer::PyFtpdLib);
    Tree want;
    ASSERT_TRUE(MakeSlowServerTree(*server, want));
    ASSERT_TRUE(server->writeHomeFile("Klein/k.txt", "klein"));
    FakeSoundPlayer player(TempRoot());
    SoundIn = true;
    Connect(*server);
    W->GotoDir(Local2);
    SelectRemoteFolder("Gross");

    W->VerzeichnisHerunterladen1->trigger();
    View().bnPause->click();
    // A folder added meanwhile waits with the rest.
    SelectRemoteFolder("Klein");
    W->VerzeichnisHerunterladen1->trigger();
    EXPECT_TRUE(Q().Queue()->Totals().Paused);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto t = Q().Queue()->Totals();
            return t.Paused && t.Running == 0 && View().lbTotals->text().contains(QStringLiteral("angehalten"));
        },
        20000));
    EXPECT_GT(Q().Queue()->Totals().Waiting, 0u);
    EXPECT_GT(Rows(View().lvQueue), 0);
    EXPECT_FALSE(View().bnPause->isEnabled());
    EXPECT_TRUE(View().bnResume->isEnabled());
    View().bnResume->click();
    WaitFinished();
    EXPECT_EQ(FailedText(), "");
    EXPECT_EQ(Diff(Snapshot(Local2 + "Gross"), want), "");
    EXPECT_EQ(Snapshot(Local2 + "Klein")["k.txt"], "klein");
    EXPECT_EQ(player.played.size(), 1) << player.played.join(",").toStdString();
    player.played.clear();

    // Cancel: one selected item, then all; what was cancelled never arrives whole.
    View().bnClearDone->click();
    fs::remove_all(Local2 + "Gross");
    SelectRemoteFolder("Gross");
    W->VerzeichnisHerunterladen1->trigger();
    View().bnPause->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Q().Queue()->Totals().Running == 0; }, 20000));
    Q().Poll();
    const int rows = Rows(View().lvQueue);
    ASSERT_GT(rows, 0);
    View().lvQueue->selectionModel()->select(View().lvQueue->model()->index(rows - 1, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    View().bnCancel->click();
    EXPECT_EQ(Rows(View().lvQueue), rows - 1);
    View().bnCancelAll->click();
    EXPECT_EQ(Rows(View().lvQueue), 0);
    EXPECT_TRUE(Q().Queue()->Totals().Finished());
    EXPECT_NE(Diff(Snapshot(Local2 + "Gross"), want), "");
    Q().Poll();
    EXPECT_TRUE(player.played.isEmpty()) << "a cancelled batch sounds: " << player.played.join(",").toStdString();
    EXPECT_FALSE(View().bnCancelAll->isEnabled());
}

TEST_F(QueueWindow, ConcurrentTransfersOptionRoundTripsThroughTheSettingsFile)
{
    EXPECT_EQ(Ini("Optionen", QfQueueConnectionsKey), "<none>");
    int shown = -1;
    ModalAnswer = [&](QDialog& d) {
        auto* o = qobject_cast<Tf_QuenfallOptions*>(&d);
        if (!o)
            return int(QDialog::Rejected);
        shown = o->seQueueConnections->value();
        EXPECT_EQ(o->seQueueConnections->minimum(), 1);
        EXPECT_EQ(o->seQueueConnections->maximum(), 10);
        o->seQueueConnections->setValue(7);
        o->bnOK->click();
        return o->result();
    };
    W->Optionen2Click();
    EXPECT_EQ(shown, 2); // the default
    EXPECT_EQ(Ini("Optionen", QfQueueConnectionsKey), "7");
    EXPECT_EQ(QfOptions.QueueConnections, 7);
    // The other keys keep their names and values.
    EXPECT_EQ(Ini("Optionen", "UsePassivMode"), "1");

    // A new window reads it; a number out of range is held to 1..10.
    W.reset();
    WriteIni("Optionen", QfQueueConnectionsKey, "42");
    W = std::make_unique<Tf_QuenfallMain>();
    EXPECT_EQ(QfOptions.QueueConnections, 10);
    W->Optionen2Click();
    EXPECT_EQ(shown, 10);
    QfOptions.QueueConnections = 2;
}

TEST_F(QueueWindow, AnEmptyQueueLeavesTheMainWindowAsDesigned)
{
    W->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(W.get()));
    QTest::qWait(50);
    EXPECT_FALSE(View().isVisible());
    EXPECT_TRUE(View().isWindow());
    EXPECT_EQ(Q().Queue(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(TQfQueue::StateFileName())));
    // Nothing of the queue inside the main window's frame.
    EXPECT_EQ(W->centralWidget()->findChild<QTreeView*>(QStringLiteral("lvQueue")), nullptr);
}

// The queue kept at closing is offered by the next window; its password is asked (again
// after the server refused it), and the batch finishes byte-exact.
TEST_F(QueueWindow, AStoredQueueIsOfferedAgainInANewWindow)
{
    QF_START_REAL_FTP_SERVER(server, RealFtpServer::PyFtpdLib);
    Tree want;
    ASSERT_TRUE(MakeSlowServerTree(*server, want));
    Connect(*server);
    W->GotoDir(Local2);
    SelectRemoteFolder("Gross");
    W->VerzeichnisHerunterladen1->trigger();
    View().bnPause->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Q().Queue()->Totals().Running == 0; }, 20000));
    W.reset();

    const std::string file = TQfQueue::StateFileName();
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string stored;
    ASSERT_TRUE(Tz_ReadFileBytes(file, stored));
    EXPECT_EQ(stored.find(server->password()), std::string::npos);
    EXPECT_NE(stored.find(server->user()), std::string::npos);

    int asked = 0;
    std::string typed = "falsch";
    ModalAnswer = [&](QDialog& d) {
        auto* p = qobject_cast<Tf_QueuePassword*>(&d);
        if (!p)
            return int(QDialog::Rejected);
        ++asked;
        p->edPassword->setText(QString::fromStdString(typed));
        return int(QDialog::Accepted);
    };
    W = std::make_unique<Tf_QuenfallMain>();
    W->IdFTP1->ReadTimeout = 8000;
    W->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return View().isVisible(); }, 5000));
    EXPECT_GT(Rows(View().lvQueue), 0);
    EXPECT_TRUE(View().lbNote->isVisible());
    EXPECT_NE(View().lbNote->text().toStdString().find(server->user()), std::string::npos);
    EXPECT_TRUE(View().bnResume->isEnabled());
    EXPECT_FALSE(View().bnPause->isEnabled());
    View().bnResume->click();
    EXPECT_EQ(asked, 1);
    // A wrong password: the server's refusal (pyftpdlib's words) is the reason, and the retry asks again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Q().Queue()->Totals().Finished(); }, 60000));
    Q().Poll();
    ASSERT_GT(Rows(View().lvFailed), 0);
    EXPECT_TRUE(Cell(View().lvFailed, 0, 2).contains(QStringLiteral("Authentication failed"))) << FailedText();
    typed = server->password();
    View().bnRetry->click();
    EXPECT_EQ(asked, 2);
    WaitFinished();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(FailedText(), "");
    EXPECT_EQ(Diff(Snapshot(Local2 + "Gross"), want), "");
}

// A stored queue that cannot be read is shown with the reason and kept as it is.
TEST_F(QueueWindow, AnUnreadableStoredQueueIsKept)
{
    W.reset();
    const std::string file = TQfQueue::StateFileName();
    WriteFile(file, "kein Warteschlangenformat\n\x01\x02");
    W = std::make_unique<Tf_QuenfallMain>();
    W->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return View().isVisible(); }, 5000));
    EXPECT_TRUE(View().lbNote->text().contains(QStringLiteral("kann nicht gelesen werden")))
        << View().lbNote->text().toStdString();
    W.reset();
    std::string kept;
    ASSERT_TRUE(Tz_ReadFileBytes(file, kept));
    EXPECT_EQ(kept, "kein Warteschlangenformat\n\x01\x02");
}

// A stored queue bigger than the window shows in one turn of its event loop: every row
// arrives, in the order of the changes (the removals of "Alle abbrechen" after the rows
// they remove), and no row is shown twice.
TEST_F(QueueWindow, AStoredQueueOfThousandsOfItemsIsShownWholeAndCancelledWhole)
{
    W.reset();
    const int n = 4500;
    {
        TIdQueueOptions o;
        o.StateFile = TQfQueue::StateFileName();
        TIdTransferQueue stored([] { return std::unique_ptr<TIdRemoteSession>(); }, o);
        TIdSessionLogin login;
        login.Host = "127.0.0.1";
        login.Port = 2121;
        login.User = "qftest";
        stored.SetBatchInfo(TQfQueue::BatchInfoOf(login, TIdTlsMode::Plain, TQfProtocol::Ftp));
        for (int i = 0; i < n; ++i)
            stored.AddDownload("/viele/f" + std::to_string(i), Local2 + "viele/f" + std::to_string(i), false, 10);
        std::string why;
        ASSERT_TRUE(stored.Save(&why)) << why;
    }
    W = std::make_unique<Tf_QuenfallMain>();
    W->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rows(View().lvQueue) == n; }, 10000)) << Rows(View().lvQueue);
    for (int i = 0; i < 10; ++i) // more than enough turns for whatever is left to show
        Q().Poll();
    EXPECT_EQ(Rows(View().lvQueue), n);
    std::set<QString> names;
    for (int i = 0; i < n; ++i)
        names.insert(Cell(View().lvQueue, i, 0));
    EXPECT_EQ(names.size(), size_t(n));
    EXPECT_TRUE(names.count(QStringLiteral("/viele/f0")) && names.count(QString("/viele/f%1").arg(n - 1)));

    View().bnCancelAll->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rows(View().lvQueue) == 0; }, 10000));
    for (int i = 0; i < 10; ++i)
        Q().Poll();
    EXPECT_EQ(Rows(View().lvQueue), 0);
    EXPECT_TRUE(Q().Queue()->Totals().Finished());
}

// FTP over TLS: the queue's workers never ask about a certificate. They trust what the
// window was told ("Diesmal vertrauen" here); after a restart that answer is gone, so a
// resumed batch fails with a reason that says what to do, and a retry after trusting
// the certificate in the window again finishes it.
TEST_F(QueueWindow, WorkersUseTheWindowsCertificateAnswersAndNeverAsk)
{
    std::string why;
    const TlsTestCerts* certs = TlsTestCerts::Get(&why);
    ASSERT_TRUE(certs) << why;
    RealFtpServer::Options o;
    TlsServerSetup setup;
    ASSERT_TRUE(TlsServerOptions(RealFtpServer::Vsftpd, *certs, setup, o, &why)) << why;
    QF_START_REAL_FTP_SERVER_WITH(server, RealFtpServer::Vsftpd, o);
    Tree want;
    ASSERT_TRUE(MakeSlowServerTree(*server, want));
    ASSERT_TRUE(server->adoptHomeFiles());

    int certQuestions = 0, passwordQuestions = 0;
    ModalAnswer = [&](QDialog& d) {
        if (auto* q = qobject_cast<Tf_CertificateQuestion*>(&d)) {
            ++certQuestions;
            q->bnOnce->click();
            return q->result();
        }
        if (auto* p = qobject_cast<Tf_QueuePassword*>(&d)) {
            ++passwordQuestions;
            p->edPassword->setText(QString::fromStdString(server->password()));
            return int(QDialog::Accepted);
        }
        ADD_FAILURE() << "unexpected dialog " << d.objectName().toStdString();
        return int(QDialog::Rejected);
    };
    const std::string host = "ftpes://127.0.0.1";
    Fields(host, server->port(), server->user(), server->password(), "/");
    W->btConnectClick();
    ASSERT_TRUE(W->SessionState->LoggedIn()) << server->logTail();
    EXPECT_EQ(certQuestions, 1);

    // An upload with two workers: no further question.
    MakeTree(Local + "Hoch");
    W->GotoDir(Local + "Hoch");
    W->VerzeichnisHochladen1->trigger();
    WaitFinished();
    EXPECT_EQ(FailedText(), "");
    EXPECT_EQ(certQuestions, 1);
    EXPECT_EQ(Diff(Snapshot(server->homeDir() + "/Hoch"), Snapshot(Local + "Hoch")), "");

    // A download kept at closing and resumed in the next run.
    W->GotoDir(Local2);
    SelectRemoteFolder("Gross");
    W->VerzeichnisHerunterladen1->trigger();
    View().bnPause->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Q().Queue()->Totals().Running == 0; }, 20000));
    W.reset();
    W = std::make_unique<Tf_QuenfallMain>();
    W->IdFTP1->ReadTimeout = 8000;
    W->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return View().isVisible(); }, 5000));
    const int asked = certQuestions; // the window asks again on each of its own connects
    View().bnResume->click();
    EXPECT_EQ(passwordQuestions, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Q().Queue()->Totals().Finished(); }, 60000));
    Q().Poll();
    ASSERT_GT(Rows(View().lvFailed), 0);
    for (int i = 0; i < Rows(View().lvFailed); ++i)
        EXPECT_TRUE(Cell(View().lvFailed, i, 2).contains(QStringLiteral("Zertifikat"))) << FailedText();
    EXPECT_EQ(certQuestions, asked); // the workers asked nothing

    // Trusted in the window this once more: the retry goes through.
    Fields(host, server->port(), server->user(), server->password(), "/");
    W->btConnectClick();
    ASSERT_TRUE(W->SessionState->LoggedIn());
    EXPECT_EQ(certQuestions, asked + 1);
    View().bnRetry->click();
    WaitFinished();
    EXPECT_EQ(FailedText(), "");
    EXPECT_EQ(Diff(Snapshot(Local2 + "Gross"), want), "");
    EXPECT_EQ(passwordQuestions, 1);
}

namespace {

// Sends a drag of data onto the list's viewport as a drop; false when it was refused.
bool DropOn(QAbstractScrollArea* list, QMimeData& data)
{
    QWidget* vp = list->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &drop);
    return drop.isAccepted();
}

} // namespace

// Folders dragged between the panes: the server's selected folder onto the local list
// comes down, a local folder onto the server's folder list goes up; "Abbrechen" in the
// existing-file question adds nothing.
TEST_F(QueueWindow, FoldersDraggedBetweenThePanes)
{
    QF_START_REAL_FTP_SERVER(server, RealFtpServer::PyFtpdLib);
    MakeTree(Local + "Oben");
    const Tree tree = Snapshot(Local + "Oben");
    Connect(*server);

    QMimeData up;
    up.setData(QStringLiteral("application/x-quenfall-local-folder"), QByteArray::fromStdString(Local + "Oben"));
    ASSERT_TRUE(DropOn(W->lbDirectory, up));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Q().Queue() != nullptr; }, 5000));
    WaitFinished();
    EXPECT_EQ(FailedText(), "");
    EXPECT_EQ(Diff(Snapshot(server->homeDir() + "/Oben"), tree), "");

    W->GotoDir(Local2);
    SelectRemoteFolder("Oben");
    QMimeData down;
    down.setData(QStringLiteral("application/x-quenfall-remote-folder"), QByteArray("1"));
    // Rows of a file list are not a folder: the local list refuses a drag of itself.
    QMimeData rows;
    rows.setData(QStringLiteral("application/x-quenfall-local-rows"), QByteArray());
    EXPECT_FALSE(DropOn(W->lbHomeFiles, rows));
    ASSERT_TRUE(DropOn(W->lbHomeFiles, down));
    // The upload's batch has ended: the download gets a queue of its own.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto items = Q().Queue()->Items();
            return !items.empty() && items.front().Direction == TIdQueueDirection::Download;
        },
        5000));
    WaitFinished();
    EXPECT_EQ(FailedText(), "");
    EXPECT_EQ(Diff(Snapshot(Local2 + "Oben"), tree), "");

    // Again onto the folder that is there now: "Abbrechen" queues nothing.
    int asked = 0;
    ModalAnswer = [&](QDialog& d) {
        ++asked;
        auto* q = qobject_cast<Tf_QueueExisting*>(&d);
        EXPECT_TRUE(q);
        if (q)
            q->bnCancel->click();
        return d.result();
    };
    View().bnClearDone->click();
    ASSERT_TRUE(DropOn(W->lbHomeFiles, down));
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked == 1; }, 5000));
    QTest::qWait(0);
    EXPECT_TRUE(Q().Queue()->Items().empty());
}

// Closing the window while transfers run ends them at once and keeps what is left.
TEST_F(QueueWindow, ClosingWhileTransfersRunKeepsTheQueue)
{
    QF_START_REAL_FTP_SERVER(server, RealFtpServer::PyFtpdLib);
    Tree want;
    ASSERT_TRUE(MakeSlowServerTree(*server, want));
    Connect(*server);
    W->GotoDir(Local2);
    SelectRemoteFolder("Gross");
    W->VerzeichnisHerunterladen1->trigger();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Q().Queue()->Totals().Running > 0 && Q().Queue()->Totals().Done > 0; }, 20000));
    W.reset();
    TIdQueueFileContents stored;
    std::string why;
    ASSERT_TRUE(IdReadQueueFile(TQfQueue::StateFileName(), stored, &why)) << why;
    const auto waiting = std::count_if(stored.Items.begin(), stored.Items.end(),
                                       [](const TIdQueueItem& item) { return item.State == TIdQueueState::Waiting; });
    EXPECT_GT(waiting, 0);
    EXPECT_TRUE(std::none_of(stored.Items.begin(), stored.Items.end(),
                             [](const TIdQueueItem& item) { return item.State == TIdQueueState::Running; }));
}

namespace {

// The window logged in over sftp://, its host-key question answered by Key.
class QueueSftp : public QueueWindow {
protected:
    void SetUp() override
    {
        QueueWindow::SetUp();
        Prepare();
        ModalAnswer = [this](QDialog& d) {
            if (auto* k = dynamic_cast<Tf_HostKeyDialog*>(&d)) {
                ++KeyQuestions;
                (Key == Tf_HostKeyDialog::Answer::AcceptAndRemember ? k->bnRemember : k->bnOnce)->click();
                return k->result();
            }
            if (auto* p = qobject_cast<Tf_QueuePassword*>(&d)) {
                ++PasswordQuestions;
                p->edPassword->setText(QString::fromStdString(Password));
                return int(QDialog::Accepted);
            }
            ADD_FAILURE() << "unexpected dialog " << d.objectName().toStdString();
            return int(QDialog::Rejected);
        };
    }
    // Only the password logs in: no agent of the machine running the tests.
    void Prepare()
    {
        W->IdSFTP1->UseAgent = false;
        W->IdSFTP1->ReadTimeout = 8000;
        W->IdSFTP1->ConnectTimeout = 8000;
    }
    void Connect(const RealSshServer& s)
    {
        Password = s.password();
        Fields("sftp://127.0.0.1", s.port(), s.user(), s.password(), s.homeDir());
        W->btConnectClick();
        ASSERT_TRUE(W->SessionState->LoggedIn()) << s.logTail();
    }
    void SelectServerFolder(const RealSshServer& s, const std::string& name)
    {
        W->Tz_FtpChangeDir(s.homeDir());
        for (int r = 0; r < W->lbDirectory->Count(); ++r)
            if (GetFieldStr(TzSepRecord, W->lbDirectory->Item(r), 1) == name) {
                W->lbDirectory->SetItemIndex(r);
                return;
            }
        FAIL() << "no server folder " << name;
    }

    Tf_HostKeyDialog::Answer Key = Tf_HostKeyDialog::Answer::AcceptAndRemember;
    int KeyQuestions = 0, PasswordQuestions = 0;
    std::string Password;
};

} // namespace

// The stored queue tells SFTP from FTP on the same host and port.
TEST(QueueBatchInfo, KeepsTheProtocol)
{
    TIdSessionLogin login;
    login.Host = "127.0.0.1";
    login.Port = 2222;
    login.User = "a|b";
    for (const TQfProtocol protocol : {TQfProtocol::Ftp, TQfProtocol::Sftp}) {
        const std::string info = TQfQueue::BatchInfoOf(login, TIdTlsMode::Plain, protocol);
        TIdSessionLogin back;
        TIdTlsMode mode = TIdTlsMode::Implicit;
        TQfProtocol got = protocol == TQfProtocol::Ftp ? TQfProtocol::Sftp : TQfProtocol::Ftp;
        ASSERT_TRUE(TQfQueue::ParseBatchInfo(info, back, mode, got)) << info;
        EXPECT_EQ(got, protocol) << info;
        EXPECT_EQ(mode, TIdTlsMode::Plain);
        EXPECT_EQ(back.Host + ":" + std::to_string(back.Port) + " " + back.User, "127.0.0.1:2222 a|b");
    }
    EXPECT_NE(TQfQueue::BatchInfoOf(login, TIdTlsMode::Plain, TQfProtocol::Ftp),
              TQfQueue::BatchInfoOf(login, TIdTlsMode::Plain, TQfProtocol::Sftp));
    TIdSessionLogin l;
    TIdTlsMode m;
    TQfProtocol p;
    EXPECT_FALSE(TQfQueue::ParseBatchInfo("scp|0|22|h|u", l, m, p));
}

// Up and down over SFTP with two connections, byte-exact; a download interrupted by
// closing goes on in a new window over SFTP again (the password asked once).
TEST_F(QueueSftp, FolderTreeBothWaysAndAStoredQueueOverSftp)
{
    QF_START_REAL_SSH_SERVER(server, RealSshServer::Options());
    const std::string name = "Baum Ä mit Leerzeichen";
    MakeTree(Local + name);
    const Tree tree = Snapshot(Local + name);
    Connect(*server);
    EXPECT_EQ(KeyQuestions, 1);

    W->GotoDir(Local + name);
    W->VerzeichnisHochladen1->trigger();
    WaitFinished();
    EXPECT_EQ(FailedText(), "");
    EXPECT_EQ(Q().Queue()->Totals().Connections, 2);
    EXPECT_EQ(Q().Queue()->BatchInfo().rfind("sftp|", 0), 0u) << Q().Queue()->BatchInfo();
    EXPECT_EQ(Diff(Snapshot(server->homeDir() + "/" + name), tree), "");
    EXPECT_EQ(Rows(View().lvDone), 35);

    W->GotoDir(Local2);
    SelectServerFolder(*server, name);
    W->VerzeichnisHerunterladen1->trigger();
    WaitFinished();
    EXPECT_EQ(FailedText(), "");
    EXPECT_EQ(Diff(Snapshot(Local2 + name), tree), "");
    EXPECT_EQ(KeyQuestions, 1);

    // A bigger folder paused at once, the window closed and a new one resumes it.
    Tree want;
    for (int i = 0; i < 40; ++i) {
        const std::string rel = "f" + std::to_string(i) + ".dat";
        want[rel] = Bytes(size_t(100 + i), 40000);
        ASSERT_TRUE(server->writeHomeFile("Gross/" + rel, want[rel]));
    }
    want["gross.bin"] = Bytes(7, 16u << 20);
    ASSERT_TRUE(server->writeHomeFile("Gross/gross.bin", want["gross.bin"]));
    SelectServerFolder(*server, "Gross");
    W->VerzeichnisHerunterladen1->trigger();
    View().bnPause->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Q().Queue()->Totals().Running == 0; }, 20000));
    W.reset();
    W = std::make_unique<Tf_QuenfallMain>();
    Prepare();
    W->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return View().isVisible(); }, 5000));
    View().bnResume->click();
    EXPECT_EQ(PasswordQuestions, 1);
    WaitFinished();
    EXPECT_EQ(FailedText(), "");
    EXPECT_EQ(Diff(Snapshot(Local2 + "Gross"), want), "");
    EXPECT_EQ(KeyQuestions, 1);
}

// A worker never asks about a server key: one known_hosts no longer holds fails every
// item with what to do; accepted "Nur diesmal" in the window, the retry goes through.
TEST_F(QueueSftp, AWorkerRefusesAKeyTheWindowHasNotAccepted)
{
    QF_START_REAL_SSH_SERVER(server, RealSshServer::Options());
    MakeTree(Local + "Hoch");
    Connect(*server);
    ASSERT_EQ(KeyQuestions, 1);
    const std::string knownHosts = TempRoot() + "home/.ssh/known_hosts";
    ASSERT_TRUE(fs::exists(knownHosts));
    WriteFile(knownHosts, "");

    W->GotoDir(Local + "Hoch");
    W->VerzeichnisHochladen1->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Q().Queue()->Totals().Finished(); }, 60000));
    Q().Poll();
    EXPECT_EQ(KeyQuestions, 1);
    ASSERT_GT(Rows(View().lvFailed), 0);
    EXPECT_EQ(Rows(View().lvDone), 0);
    for (int i = 0; i < Rows(View().lvFailed); ++i) {
        const QString why = Cell(View().lvFailed, i, 2);
        EXPECT_TRUE(why.contains(QStringLiteral("nicht bekannt")) && why.contains(QStringLiteral("Hauptfenster")) &&
                    why.contains(QStringLiteral("Fehlgeschlagene wiederholen")))
            << why.toStdString();
    }
    EXPECT_EQ(fs::file_size(knownHosts), 0u);

    Key = Tf_HostKeyDialog::Answer::AcceptOnce;
    Connect(*server);
    EXPECT_EQ(KeyQuestions, 2);
    View().bnRetry->click();
    WaitFinished();
    EXPECT_EQ(FailedText(), "");
    EXPECT_EQ(Diff(Snapshot(server->homeDir() + "/Hoch"), Snapshot(Local + "Hoch")), "");
    EXPECT_EQ(KeyQuestions, 2);
    EXPECT_EQ(fs::file_size(knownHosts), 0u);
}
