// Closing and destroying the main window: nothing of a pane runs on a widget that is
// already gone, the settings are on disk once a close is accepted, and a close that
// comes while a server operation runs (a transfer, a question of it) ends that
// operation and closes the window without being asked again.
#include "MainWindowTestEnv.h"

#include "QfSessionRunner.h"
#include "RemotePane.h"
#include "ScriptedDialogue.h"
#include "TzListBox.h"
#include "Tz_handler.h"
#include "Tz_hosts.h"
#include "Tz_text.h"

#include "IdFTP.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <regex>
#include <vector>

namespace {

const char* const kListing = "drwxr-xr-x 2 ftp ftp 4096 Mar 01 2024 incoming\r\n"
                             "drwxr-xr-x 2 ftp ftp 4096 Mar 01 2024 pub\r\n"
                             "-rw-r--r-- 1 ftp ftp 100 Mar 02 2024 a.txt\r\n"
                             "-rw-r--r-- 1 ftp ftp 2000 Mar 03 2024 b.zip\r\n"
                             "-rw-r--r-- 1 ftp ftp 30 Mar 04 2024 README\r\n";

// What the window writes at exit, besides its placement.
const char* const kExitKeys[] = {"Serverdir",        "Compdir",        "TraceInfo",   "HomeSuchfilter", "HomeDownSort",
                                 "ServerSuchfilter", "ServerDownSort", "PanelBreite", "pnHosts"};

// While the window's widgets are destroyed one by one, sends every widget of the
// window that is still whole the events a window system or Qt may deliver then: the
// pointer leaving and entering, a move, a key let go, a size change.
class TeardownProbe : public QObject {
public:
    explicit TeardownProbe(Tf_QuenfallMain& w) : m_remoteList(w.lbFiles), m_localView(w.lbHomeFiles->viewport())
    {
        for (QWidget* c : w.findChildren<QWidget*>()) {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(c))
                m_targets.emplace_back(area->viewport());
            if (auto* box = qobject_cast<QComboBox*>(c); box && box->lineEdit())
                m_targets.emplace_back(box->lineEdit());
            if (!c->objectName().isEmpty())
                m_targets.emplace_back(c);
        }
        for (const QPointer<QWidget>& t : m_targets)
            connect(t, &QObject::destroyed, this, [this] { Deliver(); });
    }
    int Delivered() const { return m_delivered; }
    // Events the local file list's viewport got after the remote file list was gone.
    int LocalViewAfterRemoteList() const { return m_localAfterRemote; }

private:
    void Deliver()
    {
        if (m_delivering)
            return; // a size change may end in a widget's destruction
        m_delivering = true;
        for (const QPointer<QWidget>& t : m_targets) {
            QWidget* target = t.data();
            if (!target)
                continue;
            QEvent leave(QEvent::Leave);
            QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
            QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QKeyEvent key(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
            QResizeEvent resize(target->size(), target->size());
            for (QEvent* e : std::initializer_list<QEvent*>{&leave, &enter, &move, &key, &resize}) {
                QCoreApplication::sendEvent(target, e);
                ++m_delivered;
                if (!m_remoteList && target == m_localView)
                    ++m_localAfterRemote;
            }
        }
        m_delivering = false;
    }

    std::vector<QPointer<QWidget>> m_targets;
    QPointer<QWidget> m_remoteList;
    const QWidget* m_localView;
    int m_delivered = 0;
    int m_localAfterRemote = 0;
    bool m_delivering = false;
};

class Shutdown : public MainWindowTest {
protected:
    // Adds the remote file row of that name to the selection.
    void SelectRemote(const std::string& name)
    {
        const int n = W->lbFiles->Count();
        for (int r = 0; r < n; ++r) {
            const std::string row = W->lbFiles->Item(GetIx(r, W->RemotePane->Sort.Down, n));
            if (GetFieldStr(TzSepSubField, GetFieldStr(TzSepRecord, row, 2), 1) == name) {
                W->lbFiles->SetSelected(r, true);
                return;
            }
        }
        ADD_FAILURE() << "no row " << name;
    }
    std::string BoxTexts() const
    {
        std::string all;
        for (const auto& b : Boxes)
            all += b.text.toStdString() + "\n";
        return all;
    }
    // The exit keys and the placement are in the settings file, the remote folder as given.
    void ExpectExitSettings(const std::string& serverDir)
    {
        EXPECT_EQ(Ini("Optionen", "Serverdir"), serverDir);
        for (const char* key : kExitKeys)
            EXPECT_NE(Ini("Optionen", key), "<none>") << key;
        EXPECT_TRUE(std::regex_match(Ini("WinPos", "FTPMain"), std::regex(R"((-?\d+\^){4}[13]\^)")))
            << Ini("WinPos", "FTPMain");
    }
};

} // namespace

// The window is built and destroyed again and again, its lists filled, shown or not,
// closed first or not, the focus and the pointer in a file list; while its widgets go,
// events keep arriving at those still whole. No pane may read a list that is gone.
TEST_F(Shutdown, WidgetsGoWhileEventsArriveAndNoPaneReadsAGoneOne)
{
    W.reset();
    const std::string local = TempRoot() + "local/";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(local + "sub")));
    for (int i = 0; i < 40; ++i)
        std::ofstream(local + "file" + std::to_string(i) + ".txt") << std::string(size_t(i), 'x');
    std::vector<std::string> hosts;
    for (const char* host : {"ftp.example.org", "files.example.net", "127.0.0.1"})
        hosts.push_back(TzHostProfile{host, "bob", "secret", "/pub", local, "*.*", "*.*"}.ToRecord());
    ASSERT_TRUE(Tz_SaveHostRecords(hosts));

    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        WriteIni("Optionen", "TraceInfo", round % 3 == 0 ? "1" : "0"); // the log shown and filled too
        W = std::make_unique<Tf_QuenfallMain>();
        W->GotoDir(local);
        if (round % 4 != 2) {
            W->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(W.get()));
        }
        {
            ScriptedFtpServer srv;
            plainLogin(srv);
            ScriptListing(srv, "/pub", "/pub", kListing).on("QUIT", "221 Bye");
            srv.start();
            Fields("127.0.0.1", srv.port(), "bob", "secret", "/pub");
            W->btConnectClick();
            expectScriptOk(srv);
        }
        ASSERT_EQ(W->lbFiles->Count(), 2) << BoxTexts(); // "*.*" leaves README out
        ASSERT_EQ(W->lbDirectory->Count(), 2);
        ASSERT_GE(W->lbHomeFiles->Count(), 40);
        ASSERT_EQ(W->lbHosts->Count(), 3);
        W->lbFiles->SetSelected(1, true);
        W->lbHomeFiles->SetSelected(2, true);
        const std::string serverDir = "/runde-" + std::to_string(round);
        W->edCurDir->setText(QString::fromStdString(serverDir));
        if (round % 4 == 0 || round % 4 == 3) {
            TzListBox* focused = round % 4 == 0 ? W->lbHomeFiles : W->lbFiles;
            focused->setFocus();
            QTest::mouseMove(focused->viewport(), QPoint(20, 25));
        }
        if (round % 4 == 1) {
            W->close();
            ASSERT_FALSE(W->isVisible());
        }

        TeardownProbe probe(*W);
        W.reset();
        EXPECT_GT(probe.LocalViewAfterRemoteList(), 0);
        ExpectExitSettings(serverDir);
        EXPECT_TRUE(Boxes.empty()) << BoxTexts();
    }
}

// A close the window accepts puts the settings on disk at once, before anything of
// the window is destroyed.
TEST_F(Shutdown, AnAcceptedCloseWritesTheSettingsAtOnce)
{
    W->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(W.get()));
    W->edCurDir->setText(QStringLiteral("/vor dem Ende"));
    W->RemotePane->Sort.Column = "Datum";
    W->close();
    EXPECT_FALSE(W->isVisible());
    ExpectExitSettings("/vor dem Ende");
    EXPECT_EQ(Ini("Optionen", "ServerSuchfilter"), "Datum");
    EXPECT_TRUE(Boxes.empty()) << BoxTexts();
}

// Closing while a download runs: once the question is answered with "Ja", the window
// waits for the transfer, ends it, and closes by itself; nothing else is reported and
// the settings are written.
TEST_F(Shutdown, CloseDuringATransferEndsItAndClosesByItself)
{
    ScriptedFtpServer srv;
    plainLogin(srv);
    ScriptListing(srv, "/pub", "/pub", kListing).on("QUIT", "221 Bye").acceptAgain();
    plainLogin(srv);
    srv.on("CWD /pub", "250 OK")
        .on("TYPE I", "200 Type set to I")
        .pasv()
        .expect("RETR b.zip")
        .send("150 Here it comes")
        .dataAccept()
        .dataSend(std::string(1000, 'z'))
        .pause(2000);
    srv.start();
    W->GotoDir(TempRoot());
    W->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(W.get()));
    Fields("127.0.0.1", srv.port(), "bob", "secret", "/pub");
    W->btConnectClick();
    SelectRemote("b.zip");

    // Closed as soon as the data flows.
    bool closed = false, visibleAfterClose = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!closed && W->IdFTP1->TransferRunning()) {
            closed = true;
            W->close();
            visibleAfterClose = W->isVisible();
        }
    });
    watch.start(10);
    BoxAnswer = QMessageBox::Yes;
    W->bnDownloadClick();
    watch.stop();
    ASSERT_TRUE(closed);
    EXPECT_TRUE(visibleAfterClose); // not under the running transfer
    QTRY_VERIFY_WITH_TIMEOUT(!W->isVisible(), 5000);
    EXPECT_FALSE(W->IdFTP1->Connected());
    EXPECT_FALSE(W->Runner->Busy());
    EXPECT_EQ(BoxTexts(), "Eine Übertragung läuft noch. Abbrechen und beenden?\n");
    ExpectExitSettings("/pub");
}

// Closing while a file is on its way asks first: "Nein" keeps the window and the
// transfer; "Ja" ends the transfer, keeps what arrived for resuming, and closes.
TEST_F(Shutdown, CloseDuringATransferAsksFirst)
{
    ScriptedFtpServer srv;
    plainLogin(srv);
    ScriptListing(srv, "/pub", "/pub", kListing).on("QUIT", "221 Bye").acceptAgain();
    plainLogin(srv);
    srv.on("CWD /pub", "250 OK")
        .on("TYPE I", "200 Type set to I")
        .pasv()
        .expect("RETR b.zip")
        .send("150 Here it comes")
        .dataAccept()
        .dataSend(std::string(100000, 'z'))
        .pause(3000);
    srv.start();
    const std::string local = TempRoot() + "local/";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(local)));
    W->GotoDir(local);
    W->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(W.get()));
    Fields("127.0.0.1", srv.port(), "bob", "secret", "/pub");
    W->btConnectClick();
    ASSERT_TRUE(Boxes.empty()) << BoxTexts();
    W->lbFiles->SetItemIndex(-1);
    SelectRemote("b.zip");

    std::vector<QMessageBox::StandardButton> answers = {QMessageBox::No, QMessageBox::Yes};
    bool keptAfterNo = false;
    TzScopedHandler<TzMessageHandler> answer(Tz_SetMessageHandler, [&](const TzMessageRequest& r) {
        Boxes.push_back(r);
        const auto a = answers.empty() ? QMessageBox::Cancel : answers.front();
        if (!answers.empty())
            answers.erase(answers.begin());
        return a;
    });
    int closes = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (closes < 2 && W->IdFTP1->TransferRunning()) {
            W->close();
            if (++closes == 1)
                keptAfterNo = W->isVisible() && W->IdFTP1->TransferRunning();
        }
    });
    watch.start(200); // the data arrives within the first period
    W->bnDownloadClick();
    watch.stop();
    EXPECT_EQ(closes, 2);
    EXPECT_TRUE(keptAfterNo);
    QTRY_VERIFY_WITH_TIMEOUT(!W->isVisible(), 5000);
    EXPECT_FALSE(W->Runner->Busy());
    ASSERT_EQ(Boxes.size(), 2u) << BoxTexts();
    for (const auto& b : Boxes)
        EXPECT_EQ(b.text, QStringLiteral("Eine Übertragung läuft noch. Abbrechen und beenden?"));
    // What arrived stays for resuming.
    EXPECT_EQ(Tz_GetFileSize(local + "b.zip"), 100000);
}

// Closing while a question of a running download is open: the answer no longer
// starts anything, the other files are not asked about, and the window closes by
// itself once the download has unwound.
TEST_F(Shutdown, CloseDuringAQuestionOfAnOperationEndsItAndClosesByItself)
{
    ScriptedFtpServer srv;
    plainLogin(srv);
    ScriptListing(srv, "/pub", "/pub", kListing).on("QUIT", "221 Bye").acceptAgain();
    plainLogin(srv);
    srv.on("CWD /pub", "250 OK").on("TYPE I", "200 Type set to I");
    srv.start();
    const std::string local = TempRoot() + "local/";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(local)));
    for (const char* name : {"a.txt", "b.zip"})
        std::ofstream(local + name) << "kept";
    W->GotoDir(local);
    W->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(W.get()));
    Fields("127.0.0.1", srv.port(), "bob", "secret", "/pub");
    W->btConnectClick();
    SelectRemote("a.txt");
    SelectRemote("b.zip");

    int questions = 0;
    bool visibleAfterClose = false;
    TzScopedHandler<TzMessageHandler> answer(Tz_SetMessageHandler, [&](const TzMessageRequest& r) {
        Boxes.push_back(r);
        if (++questions == 1) {
            W->close();
            visibleAfterClose = W->isVisible();
        }
        return QMessageBox::Yes; // replace the local file
    });
    W->bnDownloadClick();
    EXPECT_EQ(questions, 1) << BoxTexts();
    EXPECT_TRUE(visibleAfterClose); // not while the download still runs
    QTRY_VERIFY_WITH_TIMEOUT(!W->isVisible(), 5000);
    EXPECT_FALSE(W->Runner->Busy());
    EXPECT_FALSE(W->IdFTP1->Connected());
    for (const char* name : {"a.txt", "b.zip"}) {
        std::ifstream in(local + name);
        std::string text;
        std::getline(in, text);
        EXPECT_EQ(text, "kept") << name;
    }
    ExpectExitSettings("/pub");
}
