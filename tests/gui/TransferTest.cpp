// Transfers in the window: upload and download batches with every answer of their
// questions, a failing file in the middle of a batch, the abort button during a large
// download and its resume, the progress texts, server names that would leave the
// target folder, and the sound player's argument. Against pyftpdlib and vsftpd on
// 127.0.0.1 and against the scripted server.
#include "MainWindowTestEnv.h"

#include "LocalPane.h"
#include "QfOptionValues.h"
#include "QfSessionRunner.h"
#include "QuenfallMain.h"
#include "RealFtpServerGTest.h"
#include "RemotePane.h"
#include "ScriptedDialogue.h"
#include "TestScopes.h"
#include "Transfers.h"
#include "TzListBox.h"
#include "TzProgressBar.h"
#include "TzStatusBar.h"
#include "Tz_desktop.h"
#include "Tz_system.h"
#include "Tz_text.h"

#include "IdFTP.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QPaintEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>

#include <deque>
#include <fstream>
#include <memory>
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

class Transfer : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        SoundIn = false;
        SoundOut = false;
        DoAskServerUpload = false;
        // Questions are answered from the queue in order; an unplanned one gets OK.
        Tz_SetMessageHandler([this](const TzMessageRequest& r) {
            Boxes.push_back(r);
            if (Answers.empty())
                return QMessageBox::Ok;
            const Button b = Answers.front();
            Answers.pop_front();
            return b;
        });
        Local = TempRoot() + "local/";
        QDir().mkpath(QString::fromStdString(Local));
    }
    void TearDown() override
    {
        W.reset();
        SoundIn = SoundOut = true;
        DoAskServerUpload = false;
        MainWindowTest::TearDown();
    }
    void Connect(const std::string& host, uint16_t port, const std::string& user, const std::string& password,
                 const std::string& folder)
    {
        Fields(host, port, user, password, folder);
        W->btConnectClick();
    }
    void Connect(const RealFtpServer& s, const std::string& folder)
    {
        Connect(s.host(), s.port(), s.user(), s.password(), folder);
    }
    // Selects exactly the named rows of the local list (re-read first).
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
    void SelectRemote(const Names& names)
    {
        TzListBox* lb = W->lbFiles;
        lb->SetItemIndex(-1);
        int found = 0;
        const int n = lb->Count();
        for (int r = 0; r < n; ++r) {
            const std::string row = lb->Item(GetIx(r, W->RemotePane->Sort.Down, n));
            const std::string name = GetFieldStr(TzSepSubField, GetFieldStr(TzSepRecord, row, 2), 1);
            if (std::find(names.begin(), names.end(), name) != names.end()) {
                lb->SetSelected(r, true);
                ++found;
            }
        }
        ASSERT_EQ(found, int(names.size()));
    }
    std::string CurrentRemoteName() const
    {
        const int r = W->lbFiles->ItemIndex();
        if (r < 0)
            return {};
        const int n = W->lbFiles->Count();
        return GetFieldStr(TzSepSubField,
                           GetFieldStr(TzSepRecord, W->lbFiles->Item(GetIx(r, W->RemotePane->Sort.Down, n)), 2), 1);
    }
    Names BoxTexts() const
    {
        Names out;
        for (const auto& b : Boxes)
            out.push_back(b.text.toStdString());
        return out;
    }

    std::deque<Button> Answers;
    std::string Local;
};

const std::string kUploadQuestion(const std::string& name)
{
    return "Die Datei " + name +
           " existiert bereits auf dem Server!!\r\n\r\nTrotzdem \xC3\xBC"
           "berschreiben?";
}

const char* const kDownloadQuestion =
    "Datei existiert bereits auf Ihrem Computer. Soll die Datei \xC3\xBC"
    "berschrieben werden?\r Dr\xC3\xBC"
    "cken Sie \"Ja\" f\xC3\xBCr fortf\xC3\xBChren und \"Nein\" falls Sie einen unterbrochenen Download fortf\xC3\xBC"
    "hren m\xC3\xB6"
    "chten und  Abbruch, wenn Sie die Datei gar nicht laden wollen.";

class TransferReal : public Transfer, public ::testing::WithParamInterface<RealFtpServer::Kind> {};

} // namespace

TEST(TransferTexts, RemainingTimeAndSpeed)
{
    const struct {
        double speed;
        int64_t total, done;
        const char* want;
    } times[] = {
        {1.0, 65 * 1024, 0, "Zeit noch:  0: 1: 5"},
        {1.0, 70000LL * 1024, 0, "Zeit noch: 19:26:40"},   // past 65535 seconds
        {1.0, 400000LL * 1024, 0, "Zeit noch: 111: 6:40"}, // more than four days
        {10.0, 250000, 102400, "Zeit noch:  0: 0:14"},
        {0.0, 1000, 0, ""}, // speed unknown
        {5.0, 0, 4096, ""}, // more than expected (a listing)
    };
    for (const auto& t : times)
        EXPECT_EQ(Qf_RemainingTimeText(t.speed, t.total, t.done).toStdString(), t.want) << t.total << " " << t.done;

    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(Qf_SpeedText(12.345).toStdString(), "12.35 KB/s");
    EXPECT_EQ(Qf_SpeedText(0).toStdString(), "0.00 KB/s");
    EXPECT_EQ(Qf_SpeedText(123456.7).toStdString(), "123456.70 KB/s");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(Qf_SpeedText(12.345).toStdString(), "12,35 KB/s");
    EXPECT_EQ(Qf_SpeedText(1234.5).toStdString(), "1234,50 KB/s");
    QLocale::setDefault(saved);
}

TEST_F(Transfer, WorkEventsDriveBarsTextsAndButtons)
{
    QLocale::setDefault(QLocale::c());
    W->bnUpload->setEnabled(true);
    W->bnDownload->setEnabled(true);
    W->Transfers->CurrentTransferName = "big.bin";
    W->Transfers->TransferTotalBytes = 250000;
    W->IdFTP1WorkBegin(TWorkMode::wmRead, 0); // no count from the engine: the expected size
    EXPECT_TRUE(W->Transfers->TransferActive);
    EXPECT_TRUE(W->bnAbort->isEnabled());
    EXPECT_FALSE(W->bnUpload->isEnabled());
    EXPECT_FALSE(W->bnDownload->isEnabled());
    EXPECT_EQ(W->pb1->maximum(), 250);

    // Ten seconds into the transfer, 100 KiB have arrived: the values follow at once.
    W->Transfers->TransferStartTime -= 10.0 / 86400.0;
    W->IdFTP1Work(TWorkMode::wmRead, 102400);
    EXPECT_EQ(W->sb->PanelText(1).toStdString(), GetSizeStr(102400) + " von " + GetSizeStr(250000));
    EXPECT_EQ(W->sb->PanelText(2), QStringLiteral("Zeit noch:  0: 0:14"));
    EXPECT_EQ(W->sb->PanelText(3), QStringLiteral("10.00 KB/s"));
    EXPECT_EQ(W->sb->PanelText(4), QStringLiteral("Download: big.bin"));
    EXPECT_EQ(W->pb1->Position(), 102);
    EXPECT_NEAR(AverageSpeed, 10.0, 0.01);
    // The screen shows them once the window processes its events.
    W->Runner->ProcessEvents();
    EXPECT_EQ(W->sb->Panel(3)->text(), QStringLiteral("10.00 KB/s"));
    EXPECT_EQ(W->sb->Panel(4)->text(), QStringLiteral("Download: big.bin"));
    EXPECT_EQ(W->pb1->value(), 102);

    // The next event inside the paint interval counts, but waits for its frame.
    W->Transfers->PaintIntervalMs = 60 * 60 * 1000;
    W->IdFTP1Work(TWorkMode::wmRead, 204800);
    EXPECT_EQ(W->pb1->Position(), 204);
    EXPECT_EQ(W->sb->PanelText(1).toStdString(), GetSizeStr(204800) + " von " + GetSizeStr(250000));
    W->Runner->ProcessEvents();
    EXPECT_EQ(W->pb1->value(), 102);
    EXPECT_EQ(W->sb->Panel(1)->text().toStdString(), GetSizeStr(102400) + " von " + GetSizeStr(250000));
    W->Transfers->PaintIntervalMs = 0;
    W->Runner->ProcessEvents();
    EXPECT_EQ(W->pb1->value(), 204);
    EXPECT_EQ(W->sb->Panel(1)->text().toStdString(), GetSizeStr(204800) + " von " + GetSizeStr(250000));

    // The end shows at once, and a frame still owed does not bring the progress back.
    W->Transfers->PaintIntervalMs = 60 * 60 * 1000;
    W->IdFTP1Work(TWorkMode::wmRead, 250000);
    W->IdFTP1WorkEnd(TWorkMode::wmRead);
    W->Transfers->PaintIntervalMs = 0;
    W->Runner->ProcessEvents();
    EXPECT_FALSE(W->Transfers->TransferActive);
    EXPECT_FALSE(W->bnAbort->isEnabled());
    EXPECT_TRUE(W->bnUpload->isEnabled());
    EXPECT_EQ(W->Transfers->TransferTotalBytes, 0);
    EXPECT_EQ(W->pb1->value(), 0);
    EXPECT_EQ(W->pb1->Position(), 0);
    EXPECT_EQ(W->sb->PanelText(4), QStringLiteral("Übertragung beendet."));
    EXPECT_EQ(W->sb->Panel(4)->text(), QStringLiteral("Übertragung beendet."));
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(W->sb->PanelText(i), QStringLiteral(" -"));
        EXPECT_EQ(W->sb->Panel(i)->text(), QStringLiteral(" -"));
    }

    // An upload with the engine's own count; more than expected leaves the time empty.
    W->Transfers->CurrentTransferName = "up.txt";
    W->IdFTP1WorkBegin(TWorkMode::wmWrite, 5000);
    EXPECT_EQ(W->pb1->maximum(), 5);
    W->Transfers->TransferStartTime -= 1.0 / 86400.0;
    W->IdFTP1Work(TWorkMode::wmWrite, 6000);
    EXPECT_EQ(W->sb->PanelText(2), QString());
    EXPECT_EQ(W->sb->PanelText(4), QStringLiteral("Upload: up.txt"));
    W->IdFTP1WorkEnd(TWorkMode::wmWrite);

    // Unknown size and no name (a listing): the bytes alone, and a bar that is empty, not busy.
    W->Transfers->CurrentTransferName.clear();
    W->IdFTP1WorkBegin(TWorkMode::wmRead, 0);
    W->IdFTP1Work(TWorkMode::wmRead, 4096);
    EXPECT_EQ(W->sb->PanelText(1).toStdString(), GetSizeStr(4096));
    EXPECT_EQ(W->sb->PanelText(4), QStringLiteral("Verzeichnis wird gelesen..."));
    W->IdFTP1WorkEnd(TWorkMode::wmRead);
    EXPECT_GT(W->pb1->maximum(), W->pb1->minimum());
    EXPECT_EQ(W->pb1->value(), 0);
    QLocale::setDefault(QLocale::system());
}

// A frame draws the bar and the panels whose text changed, nothing else, and does not
// lay out the status bar again: a fast transfer shows many frames a second.
TEST_F(Transfer, AFrameDrawsOnlyWhatChanged)
{
    W->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(W.get()));
    W->Transfers->CurrentTransferName = "big.bin";
    W->Transfers->TransferTotalBytes = 10000000;
    W->IdFTP1WorkBegin(TWorkMode::wmRead, 0);
    W->Transfers->TransferStartTime -= 10.0 / 86400.0;
    W->Transfers->PaintIntervalMs = 0;
    W->IdFTP1Work(TWorkMode::wmRead, 1000000);
    W->Runner->ProcessEvents();
    {
        // The first frame's new file name may lay out the bar once: let the window settle
        // until a round of its events draws and lays out nothing.
        struct Activity : QObject {
            int events = 0;
            bool eventFilter(QObject*, QEvent* e) override
            {
                const auto t = e->type();
                events += t == QEvent::Paint || t == QEvent::LayoutRequest || t == QEvent::UpdateRequest;
                return false;
            }
        } activity;
        qApp->installEventFilter(&activity);
        const bool settled = QTest::qWaitFor(
            [&] {
                activity.events = 0;
                QCoreApplication::processEvents();
                return activity.events == 0;
            },
            5000);
        qApp->removeEventFilter(&activity);
        ASSERT_TRUE(settled);
    }

    struct Recorder : QObject {
        QWidget* window = nullptr;
        QWidget* bar = nullptr;
        QRegion painted;
        int layouts = 0;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && o->isWidgetType()) {
                auto* w = static_cast<QWidget*>(o);
                if (w == window || window->isAncestorOf(w))
                    painted += static_cast<QPaintEvent*>(e)->region().translated(w->mapTo(window, QPoint(0, 0)));
            }
            if (e->type() == QEvent::LayoutRequest && o == bar)
                ++layouts;
            return false;
        }
    } recorder;
    recorder.window = W.get();
    recorder.bar = W->sb;
    qApp->installEventFilter(&recorder);
    W->IdFTP1Work(TWorkMode::wmRead, 5000000);
    W->Runner->ProcessEvents();
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&recorder);

    const auto at = [&](QWidget* w) { return QRegion(QRect(w->mapTo(W.get(), QPoint(0, 0)), w->size())); };
    QRegion allowed = at(W->pb1);
    for (int i = 1; i <= 3; ++i)
        allowed += at(W->sb->Panel(i));
    EXPECT_TRUE(recorder.painted.intersects(at(W->pb1)));
    EXPECT_TRUE(recorder.painted.intersects(at(W->sb->Panel(1))));
    EXPECT_TRUE((recorder.painted - allowed).isEmpty())
        << "drawn beyond: " << (recorder.painted - allowed).boundingRect().x() << ","
        << (recorder.painted - allowed).boundingRect().y() << " " << (recorder.painted - allowed).boundingRect().width()
        << "x" << (recorder.painted - allowed).boundingRect().height();
    EXPECT_EQ(recorder.layouts, 0);
    W->IdFTP1WorkEnd(TWorkMode::wmRead);
}

TEST_F(Transfer, SoundPlayerGetsTheFileAsOneArgument)
{
    const std::string bin = TempRoot() + "bin dir";
    QDir().mkpath(QString::fromStdString(bin));
    WriteFile(bin + "/paplay", "#!/bin/sh\nexit 0\n");
    ::chmod((bin + "/paplay").c_str(), 0755);
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    ::setenv("PATH", bin.c_str(), 1);

    QString program;
    QStringList args;
    const TzScopedHandler starter(Tz_SetProcessStarter, [&](const QString& p, const QStringList& a) {
        program = p;
        args = a;
        return true;
    });
    const std::string sound = TempRoot() + "my sounds/Sound \"In\"; rm -rf x.wav";
    EXPECT_TRUE(W->PlaySoundLnx(sound));
    EXPECT_EQ(program.toStdString(), bin + "/paplay");
    EXPECT_EQ(args, QStringList{QString::fromStdString(sound)});
    EXPECT_TRUE(Boxes.empty());

    // No player on the search path: a message, nothing started.
    program.clear();
    ::setenv("PATH", (TempRoot() + "empty").c_str(), 1);
    EXPECT_FALSE(W->PlaySoundLnx(sound));
    EXPECT_TRUE(program.isEmpty());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Boxes[0].text.startsWith(QStringLiteral("EProcess error raised, with message : ")))
        << Boxes[0].text.toStdString();
    ::setenv("PATH", savedPath.c_str(), 1);
}

// Names that would leave the local folder are refused one by one; the batch goes on.
TEST_F(Transfer, ServerNamesOutsideTheFolderAreRefused)
{
    const std::string listing = "-rw-r--r-- 1 ftp ftp 5 Mar 02 2024 ../x.txt\r\n"
                                "-rw-r--r-- 1 ftp ftp 5 Mar 02 2024 a/b.txt\r\n"
                                "-rw-r--r-- 1 ftp ftp 5 Mar 02 2024 ok.txt\r\n";
    ScriptedFtpServer srv;
    plainLogin(srv);
    ScriptListing(srv, "/pub", "/pub", listing).on("QUIT", "221 Bye").acceptAgain();
    plainLogin(srv);
    srv.on("CWD /pub", "250 OK")
        .on("TYPE I", "200 Type set to I")
        .pasv()
        .expect("RETR ok.txt")
        .send("150 Here it comes")
        .dataAccept()
        .dataSend("hello")
        .dataClose()
        .send("226 Done");
    srv.start();
    Connect("127.0.0.1", srv.port(), "bob", "secret", "/pub");
    ASSERT_EQ(W->lbFiles->Count(), 3) << testing::PrintToString(BoxTexts());
    const std::string sub = Local + "in/";
    QDir().mkpath(QString::fromStdString(sub + "a"));
    W->GotoDir(sub);
    SelectRemote({"../x.txt", "a/b.txt", "ok.txt"});
    W->bnDownloadClick();
    EXPECT_EQ(BoxTexts(),
              (Names{"Fehler beim Download der Datei: ../x.txt", "Fehler beim Download der Datei: a/b.txt"}));
    EXPECT_EQ(ReadFile(sub + "ok.txt"), "hello");
    EXPECT_EQ(ReadFile(Local + "x.txt"), "<missing>");
    EXPECT_EQ(ReadFile(sub + "a/b.txt"), "<missing>");
    EXPECT_TRUE(W->IdFTP1->Connected()); // a download leaves the connection open
    W->IdFTP1->Disconnect(false);
    srv.finish();
    const auto sent = srv.received();
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const std::string& s) { return s.rfind("RETR", 0) == 0; }), 1);
}

TEST_P(TransferReal, UploadBatchWithEveryAnswer)
{
    QF_START_REAL_FTP_SERVER(server, GetParam());
    for (const char* n : {"a", "b", "c"})
        ASSERT_TRUE(server->writeHomeFile(std::string("up/") + n + ".txt", std::string("old ") + n));
    ASSERT_TRUE(server->adoptHomeFiles());
    const std::string up = server->homeDir() + "/up/";
    for (const char* n : {"a", "b", "c", "d"})
        WriteFile(Local + n + ".txt", std::string("new ") + n);
    Connect(*server, "/up");
    ASSERT_TRUE(Boxes.empty()) << testing::PrintToString(BoxTexts()) << server->logTail();
    W->GotoDir(Local);

    // Off: no question, existing files are replaced.
    SelectLocal({"a.txt"});
    W->bnUploadClick();
    EXPECT_TRUE(Boxes.empty()) << testing::PrintToString(BoxTexts());
    EXPECT_EQ(ReadFile(up + "a.txt"), "new a");
    WriteFile(up + "a.txt", "old a");

    // No on a, Yes to All on b: c goes without a question, d is new.
    DoAskServerUpload = true;
    W->Tz_FtpChangeDir("/up");
    Answers = {QMessageBox::No, QMessageBox::YesToAll};
    SelectLocal({"a.txt", "b.txt", "c.txt", "d.txt"});
    W->bnUploadClick();
    EXPECT_EQ(BoxTexts(), (Names{kUploadQuestion("a.txt"), kUploadQuestion("b.txt")}));
    EXPECT_EQ(Boxes[0].icon, QMessageBox::Question);
    EXPECT_EQ(Boxes[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::YesToAll);
    EXPECT_EQ(ReadFile(up + "a.txt"), "old a");
    for (const char* n : {"b", "c", "d"})
        EXPECT_EQ(ReadFile(up + n + ".txt"), std::string("new ") + n);
    EXPECT_EQ(W->pb2->value(), 0);
    EXPECT_EQ(W->pb2->maximum(), 4);
    EXPECT_FALSE(W->IdFTP1->Connected());
    EXPECT_EQ(CurrentRemoteName(), "d.txt"); // the re-read list shows and selects it

    // Cancel on the first: nothing is sent, the folder is still re-read.
    Boxes.clear();
    WriteFile(Local + "b.txt", "newer b");
    Answers = {QMessageBox::Cancel};
    SelectLocal({"a.txt", "b.txt"});
    W->bnUploadClick();
    EXPECT_EQ(BoxTexts(), (Names{kUploadQuestion("a.txt")}));
    EXPECT_EQ(ReadFile(up + "a.txt"), "old a");
    EXPECT_EQ(ReadFile(up + "b.txt"), "new b");
    EXPECT_FALSE(W->IdFTP1->Connected());

    // With another mask the server is asked (SIZE); Yes replaces.
    Boxes.clear();
    W->edServerFilter->setCurrentText(QStringLiteral("*.html"));
    W->Tz_FtpChangeDir("/up");
    EXPECT_EQ(W->lbFiles->Count(), 0);
    Answers = {QMessageBox::Yes};
    SelectLocal({"a.txt"});
    W->bnUploadClick();
    EXPECT_EQ(BoxTexts(), (Names{kUploadQuestion("a.txt")}));
    EXPECT_EQ(ReadFile(up + "a.txt"), "new a");

    // A file that vanished locally fails alone; the others go; the local file is intact.
    Boxes.clear();
    DoAskServerUpload = false;
    for (const char* n : {"u1", "u2", "u3"})
        WriteFile(Local + n + ".txt", std::string("data ") + n);
    SelectLocal({"u1.txt", "u2.txt", "u3.txt"});
    ::remove((Local + "u2.txt").c_str());
    W->bnUploadClick();
    EXPECT_EQ(BoxTexts(), (Names{"Fehler beim Upload der Datei: " + Local + "u2.txt"}));
    EXPECT_EQ(ReadFile(up + "u1.txt"), "data u1");
    EXPECT_EQ(ReadFile(up + "u2.txt"), "<missing>");
    EXPECT_EQ(ReadFile(up + "u3.txt"), "data u3");
    EXPECT_EQ(ReadFile(Local + "u1.txt"), "data u1");
}

TEST_P(TransferReal, DownloadBatchReplaceResumeCancelAndAFailingFile)
{
    QF_START_REAL_FTP_SERVER(server, GetParam());
    const std::string x = RandomBytes(300000, 1);
    std::string y;
    for (int i = 0; i < 2000; ++i)
        y += "0123456789";
    ASSERT_TRUE(server->writeHomeFile("dl/x.bin", x));
    ASSERT_TRUE(server->writeHomeFile("dl/y.txt", y));
    ASSERT_TRUE(server->writeHomeFile("dl/z.txt", "server z"));
    ASSERT_TRUE(server->adoptHomeFiles());
    WriteFile(Local + "y.txt", y.substr(0, 3000));
    WriteFile(Local + "z.txt", "local z");
    Connect(*server, "/dl");
    ASSERT_TRUE(Boxes.empty()) << testing::PrintToString(BoxTexts()) << server->logTail();
    W->GotoDir(Local);

    // x is new; y is resumed ("Nein"); z is replaced ("Ja").
    Answers = {QMessageBox::No, QMessageBox::Yes};
    SelectRemote({"x.bin", "y.txt", "z.txt"});
    W->bnDownloadClick();
    EXPECT_EQ(BoxTexts(), (Names{kDownloadQuestion, kDownloadQuestion}));
    EXPECT_EQ(Boxes[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(ReadFile(Local + "x.bin"), x);
    EXPECT_EQ(ReadFile(Local + "y.txt"), y);
    EXPECT_EQ(ReadFile(Local + "z.txt"), "server z");
    EXPECT_TRUE(W->IdFTP1->Connected()); // left open for the next operation
    EXPECT_EQ(W->pb2->value(), 0);
    EXPECT_EQ(W->pb2->maximum(), 3);
    EXPECT_NE(W->LocalPane->RowText(0).find("x.bin"), std::string::npos); // the list was re-read

    // Cancel on the first existing file ends the command: nothing changes.
    Boxes.clear();
    WriteFile(Local + "z.txt", "local again");
    Answers = {QMessageBox::Cancel};
    SelectRemote({"x.bin", "y.txt", "z.txt"});
    W->bnDownloadClick();
    EXPECT_EQ(BoxTexts(), (Names{kDownloadQuestion}));
    EXPECT_EQ(ReadFile(Local + "z.txt"), "local again");
    EXPECT_EQ(W->pb2->value(), 1); // keeps its position

    // The middle file vanished on the server: its message alone, the others arrive.
    Boxes.clear();
    const std::string sub = Local + "fail/";
    QDir().mkpath(QString::fromStdString(sub));
    W->GotoDir(sub);
    ASSERT_EQ(::remove((server->homeDir() + "/dl/y.txt").c_str()), 0);
    SelectRemote({"x.bin", "y.txt", "z.txt"});
    W->bnDownloadClick();
    EXPECT_EQ(BoxTexts(), (Names{"Fehler beim Download der Datei: y.txt"}));
    // The box keeps its fixed text; the connection log keeps the server's reason.
    const auto& log = W->DebugListBox->Items();
    const std::string logged = "Fehler beim Download der Datei: y.txt: ";
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
        return line.size() > logged.size() && line.compare(0, logged.size(), logged) == 0;
    })) << "no cause in the log";
    EXPECT_EQ(ReadFile(sub + "x.bin"), x);
    EXPECT_EQ(ReadFile(sub + "z.txt"), "server z");
    EXPECT_EQ(W->pb2->value(), 0);

    // "Download nach Verzeichnis...": a failed file is reported now; a good one is
    // saved where the dialog says and its folder is opened.
    Boxes.clear();
    const std::string chosen = TempRoot() + "chosen/";
    QDir().mkpath(QString::fromStdString(chosen));
    QStringList proposed;
    ModalAnswer = [&](QDialog& d) {
        auto& fd = dynamic_cast<QFileDialog&>(d);
        proposed << fd.windowTitle();
        fd.setDirectory(QString::fromStdString(chosen));
        fd.selectFile(QString::fromStdString(chosen + "saved-" + std::to_string(proposed.size())));
        return int(QDialog::Accepted);
    };
    QUrl opened;
    {
        const TzScopedHandler opener(Tz_SetUrlOpener, [&](const QUrl& u) {
            opened = u;
            return true;
        });
        WriteFile(chosen + "saved-1", "keep me"); // a refused download replaces nothing
        SelectRemote({"y.txt", "z.txt"});
        W->btDownloadClick();
    }
    EXPECT_EQ(BoxTexts(), (Names{"Fehler beim Download der Datei: y.txt"}));
    ASSERT_EQ(proposed.size(), 2);
    EXPECT_EQ(proposed[0], QStringLiteral("Auf lokalem Computer sichern als..."));
    EXPECT_EQ(ReadFile(chosen + "saved-1"), "keep me");
    EXPECT_EQ(ReadFile(chosen + "saved-2"), "server z");
    EXPECT_EQ(opened.toLocalFile().toStdString(), chosen);
}

// "Abbrechen" during a large download: the part that arrived stays, the status bar says
// it was aborted (no error box), and "Nein" at the next download resumes it to the full file.
TEST_P(TransferReal, AbortKeepsThePartAndResumeCompletesIt)
{
    QF_START_REAL_FTP_SERVER(server, GetParam());
    const std::string big = RandomBytes(24 << 20, 7);
    ASSERT_TRUE(server->writeHomeFile("big.bin", big));
    ASSERT_TRUE(server->adoptHomeFiles());
    Connect(*server, "/");
    ASSERT_TRUE(Boxes.empty()) << testing::PrintToString(BoxTexts()) << server->logTail();
    W->GotoDir(Local);

    // The click reaches the window among its events while the data flows, as a user's
    // would; by then a frame shows the progress.
    bool clicked = false;
    bool delivered = false;
    bool abortEnabled = false;
    QString shownAtClick;
    int barAtClick = -1;
    const auto onClick = QObject::connect(W->bnAbort, &QPushButton::clicked, W.get(), [&] {
        delivered = true;
        shownAtClick = W->sb->Panel(1)->text();
        barAtClick = W->pb1->value();
    });
    W->IdFTP1->OnWork = [&](TIdComponent*, TWorkMode mode, int64_t count) {
        W->IdFTP1Work(mode, count);
        if (!clicked && count > (1 << 20)) {
            clicked = true;
            abortEnabled = W->bnAbort->isEnabled();
            // Posted as a user's click is: it reaches the button with the window's next events.
            QMetaObject::invokeMethod(
                W->bnAbort, [this] { W->bnAbort->click(); }, Qt::QueuedConnection);
        }
        // Until the click has arrived, each block is held a moment, so the rest of the file
        // cannot arrive before the window looks at its events, however busy the machine.
        if (clicked && !delivered)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    SelectRemote({"big.bin"});
    W->bnDownloadClick();
    QObject::disconnect(onClick);
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(abortEnabled);
    EXPECT_TRUE(shownAtClick.contains(QLatin1String(" von "))) << shownAtClick.toStdString();
    EXPECT_GT(barAtClick, 0);
    EXPECT_TRUE(Boxes.empty()) << testing::PrintToString(BoxTexts());
    const int64_t part = Tz_GetFileSize(Local + "big.bin");
    EXPECT_GT(part, 1 << 20);
    EXPECT_LT(part, int64_t(big.size()));
    EXPECT_EQ(ReadFile(Local + "big.bin"), big.substr(0, size_t(part)));
    EXPECT_FALSE(W->Transfers->TransferActive);
    EXPECT_FALSE(W->bnAbort->isEnabled());
    EXPECT_TRUE(W->bnDownload->isEnabled());
    EXPECT_EQ(W->sb->PanelText(4), QStringLiteral("Download abgebrochen: big.bin"));
    EXPECT_EQ(W->DebugListBox->Items().back(), "Download abgebrochen: big.bin");

    // The texts follow every block: at the end they hold the last byte, whenever the
    // last frame was drawn.
    W->IdFTP1->OnWork = [&](TIdComponent*, TWorkMode mode, int64_t count) { W->IdFTP1Work(mode, count); };
    const auto workEnd = W->IdFTP1->OnWorkEnd;
    QString atEnd;
    W->IdFTP1->OnWorkEnd = [&](TIdComponent* sender, TWorkMode mode) {
        atEnd = W->sb->PanelText(1);
        workEnd(sender, mode);
    };
    Boxes.clear();
    Answers = {QMessageBox::No};
    SelectRemote({"big.bin"});
    W->bnDownloadClick();
    W->IdFTP1->OnWorkEnd = workEnd;
    EXPECT_EQ(BoxTexts(), (Names{kDownloadQuestion}));
    EXPECT_TRUE(ReadFile(Local + "big.bin") == big);
    const int64_t rest = int64_t(big.size()) - part;
    EXPECT_EQ(atEnd.toStdString(), GetSizeStr(rest) + " von " + GetSizeStr(rest / 1000 * 1000));

    // An aborted upload: said in the status bar, the local file untouched, the batch goes on.
    Boxes.clear();
    clicked = false;
    WriteFile(Local + "small.txt", "small");
    W->IdFTP1->OnWork = [&](TIdComponent*, TWorkMode mode, int64_t count) {
        W->IdFTP1Work(mode, count);
        if (!clicked && mode == TWorkMode::wmWrite && count > (1 << 20)) {
            clicked = true;
            W->bnAbort->click();
        }
    };
    ::rename((Local + "big.bin").c_str(), (Local + "a-big.bin").c_str());
    SelectLocal({"a-big.bin", "small.txt"});
    W->bnUploadClick();
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(Boxes.empty()) << testing::PrintToString(BoxTexts());
    // Still said once the folder has been read again.
    EXPECT_EQ(W->sb->PanelText(4), QStringLiteral("Upload abgebrochen: a-big.bin"));
    EXPECT_LT(Tz_GetFileSize(server->homeDir() + "/a-big.bin"), int64_t(big.size()));
    EXPECT_TRUE(ReadFile(Local + "a-big.bin") == big);
    EXPECT_EQ(ReadFile(server->homeDir() + "/small.txt"), "small");
}

// A write that fails half-way (here: the file size limit, as a full disk would) is
// reported for that file; what was written stays; the batch goes on.
TEST_P(TransferReal, WriteFailureReportsTheFileAndTheBatchGoesOn)
{
    QF_START_REAL_FTP_SERVER(server, GetParam());
    const std::string big = RandomBytes(3 << 20, 3);
    ASSERT_TRUE(server->writeHomeFile("w/a-big.bin", big));
    ASSERT_TRUE(server->writeHomeFile("w/b.txt", "small b"));
    ASSERT_TRUE(server->adoptHomeFiles());
    Connect(*server, "/w");
    ASSERT_TRUE(Boxes.empty()) << testing::PrintToString(BoxTexts()) << server->logTail();
    W->GotoDir(Local);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN); // the write fails instead
    rlimit small = saved;
    small.rlim_cur = 1 << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    SelectRemote({"a-big.bin", "b.txt"});
    W->bnDownloadClick();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(BoxTexts(), (Names{"Fehler beim Download der Datei: a-big.bin"}));
    const std::string part = ReadFile(Local + "a-big.bin");
    EXPECT_LE(part.size(), size_t(1 << 20));
    EXPECT_TRUE(part == big.substr(0, part.size()));
    EXPECT_EQ(ReadFile(Local + "b.txt"), "small b");
}

namespace {

// Drops data onto list and waits until the command the drop starts (once the drop has
// ended) has run through the runner.
void Drop(TQfSessionRunner& runner, QWidget* list, QMimeData* data)
{
    int ended = 0;
    const auto before = runner.OnBusyChanged;
    const qf_test::ScopedValue<std::function<void(bool)>> busy(runner.OnBusyChanged, [&](bool isBusy) {
        if (before)
            before(isBusy);
        ended += !isBusy;
    });
    QWidget* vp = static_cast<QAbstractScrollArea*>(list)->viewport();
    const QPointF at(vp->width() / 2.0, 5);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &drop);
    ASSERT_TRUE(drop.isAccepted());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended > 0; }, 20000)) << "the dropped rows started nothing";
}

} // namespace

// Rows dragged from one list onto the other start "Upload" and "Download"; files
// from the desktop dropped onto the remote list are uploaded.
TEST_P(TransferReal, DropsStartTheTransferCommands)
{
    QF_START_REAL_FTP_SERVER(server, GetParam());
    ASSERT_TRUE(server->writeHomeFile("r.txt", "remote r"));
    ASSERT_TRUE(server->adoptHomeFiles());
    WriteFile(Local + "l.txt", "local l");
    const std::string outside = TempRoot() + "desk top/";
    QDir().mkpath(QString::fromStdString(outside));
    WriteFile(outside + "ext one.txt", "from the desktop");
    Connect(*server, "/");
    ASSERT_TRUE(Boxes.empty()) << testing::PrintToString(BoxTexts()) << server->logTail();
    W->GotoDir(Local);

    SelectLocal({"l.txt"});
    auto* local = new QMimeData;
    local->setData(QString::fromLatin1(TQfTransfers::LocalRowsMime), QByteArray());
    Drop(*W->Runner, W->lbFiles, local);
    EXPECT_EQ(ReadFile(server->homeDir() + "/l.txt"), "local l");

    SelectRemote({"r.txt"});
    auto* remote = new QMimeData;
    remote->setData(QString::fromLatin1(TQfTransfers::RemoteRowsMime), QByteArray());
    Drop(*W->Runner, W->lbHomeFiles, remote);
    EXPECT_EQ(ReadFile(Local + "r.txt"), "remote r");

    auto* desktop = new QMimeData;
    desktop->setUrls({QUrl::fromLocalFile(QString::fromStdString(outside + "ext one.txt"))});
    Drop(*W->Runner, W->lbFiles, desktop);
    EXPECT_EQ(ReadFile(server->homeDir() + "/ext one.txt"), "from the desktop");
    EXPECT_TRUE(Boxes.empty()) << testing::PrintToString(BoxTexts());

    // Remote rows are not dropped onto the remote list, web addresses not at all.
    auto* web = new QMimeData;
    web->setUrls({QUrl(QStringLiteral("https://example.org/x.txt"))});
    for (QMimeData* d : {remote, web}) {
        QWidget* vp = W->lbFiles->viewport();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, d, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &enter);
        EXPECT_FALSE(enter.isAccepted());
    }
    delete local;
    delete remote;
    delete desktop;
    delete web;
}

INSTANTIATE_TEST_SUITE_P(Servers, TransferReal, ::testing::Values(RealFtpServer::PyFtpdLib, RealFtpServer::Vsftpd),
                         [](const auto& info) { return std::string(RealFtpServer::KindName(info.param)); });

// While a folder is listed the status bar shows the bytes that came, with no size that
// nobody knows ("von 0,00 kb") and no "Download:" without a name.
TEST_F(Transfer, ListingShowsItsBytesWithoutATotalOrAName)
{
    std::string listing;
    for (int i = 0; i < 4000; ++i)
        listing += "-rw-r--r-- 1 ftp ftp 100 Mar 02 2024 file" + std::to_string(10000 + i) + ".txt\r\n";
    ScriptedFtpServer srv;
    plainLogin(srv);
    ScriptListing(srv, "/pub", "/pub", listing).on("QUIT", "221 Bye");
    srv.start();
    QStringList sizes, notes;
    W->IdFTP1->OnWork = [&](TIdComponent*, TWorkMode mode, int64_t count) {
        W->IdFTP1Work(mode, count);
        sizes << W->sb->PanelText(1);
        notes << W->sb->PanelText(4);
    };
    Fields("127.0.0.1", srv.port(), "bob", "secret", "/pub");
    W->btConnectClick();
    expectScriptOk(srv);
    ASSERT_EQ(W->lbFiles->Count(), 4000) << testing::PrintToString(BoxTexts());
    ASSERT_FALSE(sizes.isEmpty());
    for (const QString& s : sizes)
        EXPECT_FALSE(s.contains(QLatin1String("von"))) << s.toStdString();
    for (const QString& n : notes)
        EXPECT_EQ(n, QStringLiteral("Verzeichnis wird gelesen..."));
}

namespace {

// A data connection whose server has not yet taken the last 200,000 bytes written, as a
// socket's send buffer holds them on a fast link.
class QueueingData : public TIdTransport {
public:
    explicit QueueingData(std::unique_ptr<TIdTransport> inner) : m_inner(std::move(inner)) {}
    void Connect(const std::string& ip, uint16_t port, int timeoutMs) override
    {
        m_inner->Connect(ip, port, timeoutMs);
    }
    bool IsOpen() const override { return m_inner->IsOpen(); }
    size_t Buffered() const override { return m_inner->Buffered(); }
    bool WaitReadable(int timeoutMs) override { return m_inner->WaitReadable(timeoutMs); }
    size_t Read(char* buf, size_t len, int timeoutMs, bool& timedOut) override
    {
        return m_inner->Read(buf, len, timeoutMs, timedOut);
    }
    bool PeerClosed(std::string& pending) override { return m_inner->PeerClosed(pending); }
    void Write(const char* data, size_t len, int timeoutMs) override
    {
        m_inner->Write(data, len, timeoutMs);
        m_written += len;
    }
    size_t Unsent() const override { return std::min<size_t>(m_written, 200000); }
    void Shutdown() override { m_inner->Shutdown(); }
    void Close() override { m_inner->Close(); }
    std::string LocalAddress() const override { return m_inner->LocalAddress(); }
    uint16_t LocalPort() const override { return m_inner->LocalPort(); }
    std::string PeerAddress() const override { return m_inner->PeerAddress(); }
    uint16_t PeerPort() const override { return m_inner->PeerPort(); }

private:
    std::unique_ptr<TIdTransport> m_inner;
    size_t m_written = 0;
};

struct QueueingDataFactory : TIdTransportFactory {
    std::unique_ptr<TIdTransport> NewTransport(TIdConnectionRole role, const TIdWaits& waits) override
    {
        auto inner = TIdTcpTransportFactory::Instance().NewTransport(role, waits);
        if (role == TIdConnectionRole::Control)
            return inner;
        return std::make_unique<QueueingData>(std::move(inner));
    }
    std::unique_ptr<TIdListener> Listen(const std::string& ip, uint16_t portMin, uint16_t portMax,
                                        const TIdWaits& waits) override
    {
        return TIdTcpTransportFactory::Instance().Listen(ip, portMin, portMax, waits);
    }
};

} // namespace

// An upload's progress and speed count what the server has taken, not what waits in
// the send queue: the bar and "von" follow the server.
TEST_F(Transfer, UploadProgressCountsWhatTheServerTook)
{
    WriteFile(Local + "up.bin", std::string(1 << 20, 'u'));
    ScriptedFtpServer srv;
    plainLogin(srv);
    ScriptListing(srv, "/pub", "/pub", "").on("QUIT", "221 Bye").acceptAgain();
    plainLogin(srv);
    srv.on("CWD /pub", "250 OK")
        .on("TYPE I", "200 Type set to I")
        .pasv()
        .expect("STOR up.bin")
        .dataAccept()
        .send("150 go ahead")
        .dataReceive()
        .dataClose()
        .send("226 stored")
        .on("CWD /pub", "250 OK")
        .on("TYPE A", "200 Type set to A")
        .on("PWD", "257 \"/pub\" is the current directory")
        .pasv()
        .expect("LIST")
        .send("150 Here it comes")
        .dataAccept()
        .dataSend("-rw-r--r-- 1 ftp ftp 1048576 Mar 02 2024 up.bin\r\n")
        .dataClose()
        .send("226 Done")
        .on("QUIT", "221 Bye");
    srv.start();
    Fields("127.0.0.1", srv.port(), "bob", "secret", "/pub");
    W->btConnectClick();
    ASSERT_TRUE(Boxes.empty()) << testing::PrintToString(BoxTexts());
    W->IdFTP1->Transports = std::make_shared<QueueingDataFactory>();
    W->GotoDir(Local);
    SelectLocal({"up.bin"});
    std::vector<std::pair<int64_t, int>> seen; // work count, bar position
    const auto onWork = W->IdFTP1->OnWork;
    W->IdFTP1->OnWork = [&](TIdComponent* sender, TWorkMode mode, int64_t count) {
        onWork(sender, mode, count);
        if (mode == TWorkMode::wmWrite)
            seen.emplace_back(count, W->pb1->Position());
    };
    W->bnUploadClick();
    expectScriptOk(srv);
    EXPECT_TRUE(Boxes.empty()) << testing::PrintToString(BoxTexts());
    ASSERT_FALSE(seen.empty());
    for (const auto& [count, bar] : seen)
        EXPECT_EQ(bar, int((count - std::min<int64_t>(count, 200000)) / 1000)) << count;
}

// A server's receive buffer takes tens of megabytes of an upload at once; after that the
// count grows as fast as the server reads. The speed is that of the last five seconds,
// so a 10 MB/s server shows 10 MB/s, not twice that.
TEST_F(Transfer, UploadSpeedFollowsTheServerAfterTheFirstBurst)
{
    QLocale::setDefault(QLocale::c());
    W->Transfers->CurrentTransferName = "big.bin";
    W->Transfers->TransferTotalBytes = int64_t(3) << 30;
    W->IdFTP1WorkBegin(TWorkMode::wmWrite, W->Transfers->TransferTotalBytes);
    const int64_t mb = 1024 * 1024;
    W->Transfers->TransferStartTime -= 0.1 / 86400.0;
    W->IdFTP1Work(TWorkMode::wmWrite, 36 * mb); // the buffers fill at once
    W->Transfers->TransferStartTime -= 6.0 / 86400.0;
    W->IdFTP1Work(TWorkMode::wmWrite, 96 * mb); // then 10 MB/s for six seconds
    EXPECT_NEAR(AverageSpeed, 10240.0, 50.0);   // a millisecond of the test's own time aside
    EXPECT_TRUE(W->sb->PanelText(3).startsWith(QLatin1String("102"))) << W->sb->PanelText(3).toStdString();
    W->IdFTP1WorkEnd(TWorkMode::wmWrite);
    // Downloads keep the average since the start: what arrived is what the server sent.
    W->Transfers->CurrentTransferName = "down.bin";
    W->IdFTP1WorkBegin(TWorkMode::wmRead, 100 * mb);
    W->Transfers->TransferStartTime -= 0.1 / 86400.0;
    W->IdFTP1Work(TWorkMode::wmRead, 36 * mb);
    W->Transfers->TransferStartTime -= 3.0 / 86400.0;
    W->IdFTP1Work(TWorkMode::wmRead, 66 * mb);
    EXPECT_NEAR(AverageSpeed, 66.0 * 1024 / 3.1, 50.0); // 66 MB in 3.1 s
    W->IdFTP1WorkEnd(TWorkMode::wmRead);
    QLocale::setDefault(QLocale::system());
}
