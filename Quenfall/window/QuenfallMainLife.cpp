// Start-up and shutdown of the main window: the engine components, the settings read
// at creation and written at destruction, placement, and closing while the engine
// is busy.
#include "QuenfallMain.h"

#include "AboutBox.h"
#include "ConnectionLog.h"
#include "HostList.h"
#include "LocalPane.h"
#include "QfApplication.h"
#include "QfFonts.h"
#include "QfModal.h"
#include "QfProtocolSession.h"
#include "QfQueue.h"
#include "QfSessionRunner.h"
#include "QfSessionState.h"
#include "QuenfallOptions.h"
#include "RemoteOps.h"
#include "RemotePane.h"
#include "Transfers.h"
#include "TzAlignPanel.h"
#include "TzFileListBox.h"
#include "TzHeaderGrid.h"
#include "TzListBox.h"
#include "TzStatusBar.h"
#include "Tz_desktop.h"
#include "Tz_dialogs.h"
#include "Tz_hosts.h"
#include "Tz_ini.h"
#include "Tz_system.h"
#include "Tz_winpos.h"

#include "IdAntiFreeze.h"
#include "IdFTPSession.h"
#include "IdLogEvent.h"
#include "IdSFTPSession.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>

#ifndef QF_BUILD_RES_DIR
#define QF_BUILD_RES_DIR ""
#endif

void Tf_QuenfallMain::CreateEngine()
{
    auto session = std::make_unique<TIdFTPSession>();
    IdFTP1 = &session->Ftp();
    IdFTP1->Name = "IdFTP1";
    IdFTP1->SetIPVersion(TIdIPVersion::Id_IPv4);
    IdFTP1->TransferTimeout = 40000;
    IdFTP1->ReadTimeout = 40000;
    IdFTP1->UseHOST = true;
    IdFTP1->UseMLIS = true;

    // Attached, so the log shows every command and reply (secrets masked). The
    // intercept neither stamps times nor rewrites line ends.
    IdLogEvent1 = std::make_unique<TIdLogEvent>();
    IdLogEvent1->Name = "IdLogEvent1";
    IdLogEvent1->OnReceived = [this](const std::string& line) { IdLogEvent1Received(line); };
    IdLogEvent1->OnSent = [this](const std::string& line) { IdLogEvent1Sent(line); };
    IdLogEvent1->Active = true;
    IdFTP1->Intercept = IdLogEvent1.get();

    IdAntiFreeze1 = std::make_unique<TIdAntiFreeze>();
    IdAntiFreeze1->OnlyWhenIdle = false;
    IdFTP1->AntiFreeze = IdAntiFreeze1.get();

    auto sftp = CreateSftpSession();
    IdSFTP1 = sftp.get();
    Runner = std::make_unique<TQfSessionRunner>(
        std::make_unique<TQfProtocolSession>(std::move(session), std::move(sftp)), QfOptions);
    // On the runner's session, which passes on the events of either protocol.
    TIdRemoteSession& events = Runner->Session();
    events.OnStatus = [this](TIdComponent* s, TIdStatus st, const std::string& text) { IdFTP1Status(s, st, text); };
    events.OnDisconnected = [this](TIdComponent* s) { IdFTP1Disconnected(s); };
    events.OnConnected = [this](TIdComponent* s) { IdFTP1Connected(s); };
    // The runner processes the events inside engine calls and so knows when one waits.
    Runner->HookAntiFreeze(*IdAntiFreeze1);
    Runner->OnError = [this] { ShowOperationError(); };
}

void Tf_QuenfallMain::CreateSessionState()
{
    SessionState = new TQfSessionState(this);
    connect(SessionState, &TQfSessionState::LoggedInChanged, btInterrupt, &QWidget::setEnabled);
    connect(SessionState, &TQfSessionState::OnlineChanged, sb, [this](TQfOnline online) {
        sb->SetPanelText(0, online == TQfOnline::Online    ? QStringLiteral("online")
                            : online == TQfOnline::Offline ? QStringLiteral("offline")
                                                           : QString());
    });
    connect(SessionState, &TQfSessionState::CurrentFolderChanged, edCurDir, [this](const std::string& folder) {
        const QString text = QString::fromStdString(folder);
        if (edCurDir->text() != text)
            edCurDir->setText(text);
    });
    // The user may type a folder: it is the one the next action starts in.
    connect(edCurDir, &QLineEdit::textChanged, SessionState,
            [this](const QString& text) { SessionState->SetCurrentFolder(text.toStdString()); });
    SessionState->SetCurrentFolder(edCurDir->text().toStdString());
}

bool Tf_QuenfallMain::EngineBusy() const { return Runner && Runner->InsideEngineCall(); }

void Tf_QuenfallMain::FormCreate()
{
    try {
        Qf_SetFontSize(this);
        mnuFile->setTitle(QStringLiteral("Ablage"));
        CreateEngine();
        CreateSessionState();
        CreateTls();
        CreateRemotePane();
        CreateTransfers();
        CreateRemoteOps();
        CreateQueue();

        const QFontMetrics fm(sgServerFiles->font());
        sgServerFiles->SetColWidth(3, fm.horizontalAdvance(QStringLiteral(" 22.02.2024 20:13 AA")));
        sgServerFiles->SetColWidth(1, fm.horizontalAdvance(QStringLiteral(" .datei AAA")));
        sgHomeFiles->SetColWidth(1, sgServerFiles->ColWidth(1));
        const char* const captions[] = {"Name", "Typ", "Größe", "Datum"};
        for (int c = 0; c < 4; ++c)
            sgHomeFiles->SetCell(c, captions[c]);
        for (int c = 1; c < 4; ++c)
            sgHomeFiles->SetColWidth(c, sgServerFiles->ColWidth(c));
        for (int c = 0; c < 4; ++c)
            sgServerFiles->SetCell(c, captions[c]);

        // The info text is as wide as its text (never below its designed 83 pixels).
        pnServerFileInfo->resize(
            std::max(83, pnServerFileInfo->fontMetrics().horizontalAdvance(pnServerFileInfo->text()) + 4),
            pnServerFileInfo->height());

        InitData();
        setWindowTitle(QString::fromUtf8(QfMainCaption));
        for (int i = 1; i <= 4; ++i)
            sb->SetPanelText(i, QStringLiteral(" -"));
        ReadSettings();

        edCompDir->setText(QString::fromStdString(flb1->Directory()));
        GotoDir(flb1->Directory());
        Panel7->setVisible(mnu_ConInfo->isChecked());
        UpdateHostList();
        ApplyLabelBuddies();
        ApplyMinimumSize();
        ApplyButtonKeys();
    } catch (...) {
        QfApplication::HandleCurrentException();
    }
}

void Tf_QuenfallMain::InitData()
{
    if (SysProgDataPath.empty())
        Tz_ToolsInit();
    DiskMode = "Fixed";
    Tz_InitFixedPaths();
    Tz_InitResPaths({QF_BUILD_RES_DIR});
}

void Tf_QuenfallMain::ReadSettings()
{
    TzIniFile ini(AppIniName);
    UsePassivMode = ini.ReadBool("Optionen", "UsePassivMode", true);
    SoundIn = ini.ReadBool("Optionen", "SoundIn", true);
    SoundOut = ini.ReadBool("Optionen", "SoundOut", true);
    ProxyType = ini.ReadInteger("Optionen", "ProxyType", 0);
    ProxyHost = ini.ReadString("Optionen", "ProxyHost", "");
    ProxyPassword = UNKRYPT(ini.ReadString("Optionen", "ProxyPassword", ""), Tz_ScrambleKey());
    ProxyPort = ini.ReadString("Optionen", "ProxyPort", "");
    ProxyUserName = ini.ReadString("Optionen", "ProxyUserName", "");
    edCurDir->setText(QString::fromStdString(ini.ReadString("Optionen", "Serverdir", "/")));
    // A remembered folder that is gone leaves the list where it is.
    const std::string compDir = ini.ReadString("Optionen", "Compdir", flb1->Directory());
    if (QFileInfo(QString::fromStdString(compDir)).isDir())
        flb1->SetDirectory(compDir);
    LocalPane->Sort.Down = ini.ReadBool("Optionen", "HomeDownSort", true);
    RemotePane->Sort.Down = ini.ReadBool("Optionen", "ServerDownSort", true);
    InternetQuestion = ini.ReadBool("Optionen", "InternetQuestion", true);
    LocalPane->Sort.Column = ini.ReadString("Optionen", "HomeSuchfilter", "Name");
    RemotePane->Sort.Column = ini.ReadString("Optionen", "ServerSuchfilter", "Name");
    Panel1->resize(ini.ReadInteger("Optionen", "PanelBreite", Panel10->width()), Panel1->height());
    pnServer->Realign();
    Splitter1Moved();
    pnHosts->resize(ini.ReadInteger("Optionen", "pnHosts", pnHosts->width()), pnHosts->height());
    static_cast<TzAlignPanel*>(centralWidget())->Realign();
    mnu_ConInfo->setChecked(ini.ReadBool("Optionen", "TraceInfo", false));
    CheckOnlineStatus = ini.ReadBool("Internet", "CheckOnlineStatus", true);
    DoAskServerUpload = ini.ReadBool("Optionen", "AskServerOverwrite", false);
    TlsWithoutScheme = Qf_TlsChoiceMode(ini.ReadInteger(QfTlsSection, QfTlsKey, 0));
}

void Tf_QuenfallMain::FormShow()
{
    try {
        if (!RestoreWindowPos(this, AppIniName, "FTPMain", true)) {
            if (QScreen* screen = QGuiApplication::primaryScreen())
                move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
        }
    } catch (...) {
        // A placement that cannot be applied leaves the window where it is.
    }
    Panel10->resize(Splitter1->x(), Panel10->height());
    PnComp->Realign();
    AlignTransferBar(Splitter1, 7);
    pnServerTitle->setAutoFillBackground(false);
    lbServerTitle->setAutoFillBackground(false);
}

void Tf_QuenfallMain::showEvent(QShowEvent* event)
{
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    m_settingsSaved = false;
    QMainWindow::showEvent(event);
}

void Tf_QuenfallMain::SaveSettings()
{
    m_settingsSaved = true;
    SaveWindowPos(this, AppIniName, "FTPMain");
    TzIniFile ini(AppIniName);
    ini.WriteString("Optionen", "Serverdir", edCurDir->text().toStdString());
    ini.WriteString("Optionen", "Compdir", flb1->Directory());
    ini.WriteBool("Optionen", "TraceInfo", mnu_ConInfo->isChecked());
    // The sorts as the panes hold them (the defaults when the panes were never made).
    const TQfSortOrder home = LocalPane ? LocalPane->Sort : TQfSortOrder();
    const TQfSortOrder server = RemotePane ? RemotePane->Sort : TQfSortOrder();
    ini.WriteString("Optionen", "HomeSuchfilter", home.Column);
    ini.WriteBool("Optionen", "HomeDownSort", home.Down);
    ini.WriteString("Optionen", "ServerSuchfilter", server.Column);
    ini.WriteBool("Optionen", "ServerDownSort", server.Down);
    ini.WriteInteger("Optionen", "PanelBreite", Panel10->width());
    ini.WriteInteger("Optionen", "pnHosts", pnHosts->width());
    ini.UpdateFile();
}

void Tf_QuenfallMain::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    // Written when the close was accepted, unless the window was destroyed without one.
    if (!m_settingsSaved)
        SaveSettings();
    if (Runner && !Runner->Busy() && Runner->Session().Connected()) {
        DebugListBox->Clear();
        lbDirectory->Clear();
        lbFiles->Clear();
        Runner->CloseForExit();
    }
}

void Tf_QuenfallMain::DetachControllers()
{
    // The controllers filter the widgets' events, draw their rows and answer for them.
    // While the widgets are destroyed one by one, a widget still whole can get an event
    // (a file list's viewport after the other list is gone), so every controller goes
    // first, in the reverse order of creation.
    OnlineTimer->stop();
    delete m_sizeKeeper;
    m_sizeKeeper = nullptr;
    delete Queue; // stops its workers; what is left stays in its file
    Queue = nullptr;
    delete RemoteOps;
    RemoteOps = nullptr;
    delete Transfers;
    Transfers = nullptr;
    delete RemotePane;
    RemotePane = nullptr;
    delete HostList;
    HostList = nullptr;
    delete LocalPane;
    LocalPane = nullptr;
}

Tf_QuenfallMain::~Tf_QuenfallMain()
{
    try {
        FormDestroy();
    } catch (...) {
        // Nothing leaves a destructor; the settings of this run are lost at worst.
    }
    // The runner and its engine outlive the log component and the window's state.
    if (Runner) {
        TIdRemoteSession& session = Runner->Session();
        session.OnStatus = nullptr;
        session.OnDisconnected = nullptr;
        session.OnConnected = nullptr;
        session.OnWorkBegin = nullptr;
        session.OnWork = nullptr;
        session.OnWorkEnd = nullptr;
        IdFTP1->Intercept = nullptr;
        IdFTP1->AntiFreeze = nullptr;
        IdSFTP1->AntiFreeze = nullptr;
        IdSFTP1->OnUnknownHostKey = nullptr;
        IdSFTP1->OnPassphrase = nullptr;
    }
    DetachControllers();
}

void Tf_QuenfallMain::StopEngineForClose()
{
    // The one place that ends a waiting engine call for a close request: the call
    // fails with a connection error, unwinds, and the window closes after it.
    if (Transfers)
        Transfers->AbortRequested = true;
    QfApplication::SetQuietErrors(true);
    if (Runner)
        Runner->StopForClose();
}

void Tf_QuenfallMain::closeEvent(QCloseEvent* event)
{
    // A file on its way is not dropped without asking; once agreed, the retries below
    // do not ask again.
    if (!m_closeAgreed && Transfers && Transfers->FileTransferRunning()) {
        if (Tz_Question(this, {}, QStringLiteral("Eine Übertragung läuft noch. Abbrechen und beenden?")) !=
            QMessageBox::Yes) {
            event->ignore();
            return;
        }
        m_closeAgreed = true;
    }
    // An engine call waits below this event, or an operation is between two of its
    // calls (a question of it open): closing now would free the engine under it. The
    // operation is ended, and the window closes by itself once it has unwound.
    if (EngineBusy() || (Runner && Runner->Busy())) {
        event->ignore();
        // Again at every attempt: work queued behind the interrupted operation (a
        // "Verbinden" pressed meanwhile) may have started a new call.
        StopEngineForClose();
        if (!m_closeRetry) {
            m_closeRetry = true;
            QTimer::singleShot(50, this, [this] {
                m_closeRetry = false;
                close();
            });
        }
        return;
    }
    // On disk before the window goes, so nothing later in the shutdown can lose them.
    m_closeAgreed = false;
    SaveSettings();
    QMainWindow::closeEvent(event);
}

void Tf_QuenfallMain::Beenden1Click() { close(); }

void Tf_QuenfallMain::Optionen2Click()
{
    Tf_QuenfallOptions dlg(this);
    Qf_ExecModal(dlg);
}

void Tf_QuenfallMain::Inhalt2Click()
{
    // The answer may come after the window is gone.
    Tz_ShowHelp("Inhalt.htm", [self = QPointer<Tf_QuenfallMain>(this)](const std::string& why) {
        if (self)
            Tz_MessageBox(
                {self, QMessageBox::Warning, {}, QString::fromStdString(why), QMessageBox::Ok, QMessageBox::Ok});
    });
}

void Tf_QuenfallMain::Info2Click()
{
    Tf_QuenfallInfo dlg(this);
    Qf_ExecModal(dlg);
}
