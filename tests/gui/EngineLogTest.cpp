// The connection log fed by the engine (status texts, commands and replies with
// secrets masked, the closing note) and closing the window while the engine waits.
// The scripted server listens on 127.0.0.1 only.
#include "GuiTestEnv.h"

#include "ConnectionLog.h"
#include "QuenfallMain.h"
#include "QuenfallOptions.h"
#include "ScriptedDialogue.h"
#include "StateWait.h"
#include "TzAlignPanel.h"
#include "TzListBox.h"
#include "TzStatusBar.h"

#include "IdFTP.h"
#include "IdLogEvent.h"

#include <QAction>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

namespace {

std::string Joined(const TzListBox* lb)
{
    std::string all;
    for (const auto& row : lb->Items())
        all += row + "\n";
    return all;
}

void Configure(TIdFTP& ftp, uint16_t port)
{
    ftp.Host = "127.0.0.1";
    ftp.Port = port;
    ftp.Username = "bob";
    ftp.Password = "secret";
}

} // namespace

using ConnectionLog = GuiTest;

TEST_F(ConnectionLog, ShowsStatusCommandsRepliesAndTheClosingNote)
{
    Tf_QuenfallMain w;
    ScriptedFtpServer srv;
    plainLogin(srv).on("QUIT", "221 Bye");
    srv.start();
    Configure(*w.IdFTP1, srv.port());
    w.IdFTP1->Connect();
    w.IdFTP1->Disconnect();
    expectScriptOk(srv);

    const std::string log = Joined(w.DebugListBox);
    for (const char* line : {"Befehl: USER bob\n", "Befehl: PASS ****\n", "Antwort: 230 Logged in\n",
                             "Antwort: 220 Scripted server ready\n", "Befehl: QUIT\n", "Connected.\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;
    // The disconnect event comes between the engine's two closing texts.
    const auto& rows = w.DebugListBox->Items();
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[rows.size() - 3], "Disconnecting.");
    EXPECT_EQ(rows[rows.size() - 2], "Verbindung wurde getrennt.");
    EXPECT_EQ(rows[rows.size() - 1], "Disconnected.");
    // Status lines become the current line; with the log hidden the note goes to the status bar.
    EXPECT_EQ(w.DebugListBox->ItemIndex(), int(rows.size()) - 1);
    EXPECT_EQ(w.sb->PanelText(4), QStringLiteral("Verbindung wurde getrennt."));
}

TEST_F(ConnectionLog, NoteStaysOutOfTheStatusBarWhileTheLogIsShown)
{
    Tf_QuenfallMain w;
    w.mnu_ConInfoClick();
    w.IdFTP1Disconnected(w.IdFTP1);
    EXPECT_EQ(w.sb->PanelText(4), QStringLiteral(" -"));
    EXPECT_EQ(w.DebugListBox->Items().back(), "Verbindung wurde getrennt.");
    // The note is added without becoming the current line.
    EXPECT_EQ(w.DebugListBox->ItemIndex(), -1);
}

TEST_F(ConnectionLog, ProxyPasswordIsMaskedWhereverItIsSent)
{
    Tf_QuenfallMain w;
    ProxyPassword = "pxsecret";
    w.IdFTP1->ProxySettings.Password = "pxsecret";
    const std::pair<const char*, const char*> cases[] = {
        {"PASS user@pxsecret", "Befehl: PASS ****"},
        {"ACCT pxsecret", "Befehl: ACCT ****"},
        {"USER me@pxsecret@ftp.host", "Befehl: USER me@****@ftp.host"},
        {"CWD /pub", "Befehl: CWD /pub"},
    };
    for (const auto& [sent, shown] : cases) {
        w.IdLogEvent1->LogSent(sent);
        EXPECT_EQ(w.DebugListBox->Items().back(), shown);
    }
    w.IdLogEvent1->LogReceived("331 Password required for pxuser");
    EXPECT_EQ(w.DebugListBox->Items().back(), "Antwort: 331 Password required for pxuser");
    ProxyPassword.clear();
}

TEST_F(ConnectionLog, ClosingWhileTheEngineWaitsEndsTheCallFirst)
{
    Tf_QuenfallMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ScriptedFtpServer srv;
    // The server greets, then keeps the client waiting for the HOST reply.
    srv.send("220 ready").expect("HOST [127.0.0.1]").mark("HOST").pause(3000);
    srv.start();
    Configure(*w.IdFTP1, srv.port());
    w.IdFTP1->ReadTimeout = 30000;

    bool busyAtClose = false, visibleAfterClose = false;
    const qf_test::WhenState waiting(
        &w, [&] { return srv.reached("HOST"); },
        [&] {
            busyAtClose = w.EngineBusy();
            w.close();
            visibleAfterClose = w.isVisible();
        });
    EXPECT_THROW(w.IdFTP1->Connect(), EIdException);
    EXPECT_TRUE(waiting.done());
    EXPECT_TRUE(busyAtClose);
    EXPECT_TRUE(visibleAfterClose); // refused while the call was still running
    EXPECT_FALSE(w.IdFTP1->Connected());
    // Once the call has unwound, the window closes by itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, 10000));
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(Boxes.empty());
}

// The log can be made taller or lower by dragging the bar above it, which shows only
// with the log, and its lines can be copied: the chosen ones with Ctrl+C, or all.
TEST_F(ConnectionLog, CanBeResizedAndCopied)
{
    Tf_QuenfallMain w;
    w.resize(1007, 675);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* bar = w.findChild<QWidget*>(QStringLiteral("Splitter3"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());
    w.mnu_ConInfoClick();
    ASSERT_TRUE(w.Panel7->isVisible());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->geometry().bottom() + 1, w.Panel7->geometry().top());

    const int before = w.Panel7->height();
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(100, 2));
    QMouseEvent move(QEvent::MouseMove, QPointF(100, -98), bar->mapToGlobal(QPointF(100, -98)), Qt::NoButton,
                     Qt::LeftButton, {});
    QCoreApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(100, -98));
    EXPECT_EQ(w.Panel7->height(), before + 100);
    EXPECT_EQ(bar->geometry().bottom() + 1, w.Panel7->geometry().top());

    for (const char* line : {"Befehl: USER bob", "Antwort: 331 Password required", "Befehl: PASS ****"})
        w.Log->AddLogLine(QString::fromUtf8(line), false);
    w.DebugListBox->SetSelected(0, true);
    w.DebugListBox->SetSelected(2, true);
    w.DebugListBox->setFocus();
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(w.DebugListBox, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Befehl: USER bob\nBefehl: PASS ****"));
    ASSERT_NE(w.DebugListBox->PopupMenu, nullptr);
    auto* all = w.DebugListBox->PopupMenu->findChild<QAction*>(QStringLiteral("LogAllesKopieren"));
    ASSERT_NE(all, nullptr);
    all->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("Befehl: USER bob\nAntwort: 331 Password required\nBefehl: PASS ****"));

    w.mnu_ConInfoClick();
    EXPECT_FALSE(bar->isVisible());
}
