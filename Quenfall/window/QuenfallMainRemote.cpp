// The remote pane's controller, built with the controls it works on; the handlers the
// tests call forward to it.
#include "QuenfallMain.h"

#include "ConnectionLog.h"
#include "QfSessionRunner.h"
#include "QfSessionState.h"
#include "RemotePane.h"

// Collects the remote pane's controls in a struct, builds the pane from it and forwards the
// window's handlers to it. The struct holds copies of the pointers, so the controls must exist
// first. The handlers use RemotePane unchecked and are not limited to this pane's own buttons: the
// host list's connect and disconnect requests also arrive through btConnectClick and
// btInterruptClick.
void Tf_QuenfallMain::CreateRemotePane()
{
    TQfRemotePaneWidgets pane;
    pane.Window = this;
    pane.btConnect = btConnect;
    pane.btInterrupt = btInterrupt;
    pane.edFTPHost = edFTPHost;
    pane.edUserID = edUserID;
    pane.edPassword = edPassword;
    pane.OnlineTimer = OnlineTimer;
    pane.edCurDir = edCurDir;
    pane.bnPrevDir = bnPrevDir;
    pane.edServerFilter = edServerFilter;
    pane.sAllServer = sAllServer;
    pane.lbDirectory = lbDirectory;
    pane.sgServerFiles = sgServerFiles;
    pane.lbFiles = lbFiles;
    pane.bnUpload = bnUpload;
    pane.bnDownload = bnDownload;
    pane.bnAbort = bnAbort;
    pane.pnServerFileInfo = pnServerFileInfo;
    pane.sb = sb;
    pane.iHome = iHome;
    pane.IServer = IServer;
    pane.iCompGrey = iCompGrey;
    pane.iCompBlue = iCompBlue;
    pane.ErdeGrau = ErdeGrau;
    pane.ErdeBlau = ErdeBlau;
    pane.Images = &ImList1;
    // Runner, SessionState, Log and LocalPane are dereferenced here, so CreateLocalPane has to
    // come first. CreateRemoteOps in turn needs the RemotePane set here.
    RemotePane = new TQfRemotePane(this, pane, *Runner, *SessionState, *Log, *LocalPane);
}

void Tf_QuenfallMain::btConnectClick() { RemotePane->btConnectClick(); }
void Tf_QuenfallMain::btInterruptClick() { RemotePane->btInterruptClick(); }
void Tf_QuenfallMain::Tz_FtpChangeDir(const std::string& folder) { RemotePane->Tz_FtpChangeDir(folder); }
void Tf_QuenfallMain::lvDirectoryDblClick() { RemotePane->lvDirectoryDblClick(); }
void Tf_QuenfallMain::bnPrevDirClick() { RemotePane->bnPrevDirClick(); }
void Tf_QuenfallMain::edServerFilterKeyUp(int key) { RemotePane->edServerFilterKeyUp(key); }
void Tf_QuenfallMain::sAllServerClick() { RemotePane->sAllServerClick(); }
void Tf_QuenfallMain::sgServerFilesMouseDown(int x, int y) { RemotePane->sgServerFilesMouseDown(x, y); }
void Tf_QuenfallMain::lbFilesClick() { RemotePane->lbFilesClick(); }
