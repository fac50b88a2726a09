// The remote file operations' controller, built with the controls it works on; the
// handlers the tests call forward to it.
#include "QuenfallMain.h"

#include "ConnectionLog.h"
#include "QfSessionRunner.h"
#include "QfSessionState.h"
#include "RemoteOps.h"
#include "RemotePane.h"
#include "Transfers.h"

// Gives the remote file operations their controls, menus and partner objects, and forwards the
// window's handlers to them. It comes late in the construction order: BuildMenus must have made
// the actions and context menus, and RemotePane and Transfers must exist, because both are
// dereferenced for the constructor. The forwarders use RemoteOps unchecked and may run only
// afterwards.
void Tf_QuenfallMain::CreateRemoteOps()
{
    TQfRemoteOpsWidgets ops;
    ops.Window = this;
    ops.lbFiles = lbFiles;
    ops.lbDirectory = lbDirectory;
    ops.edFTPHost = edFTPHost;
    ops.cbTransferType = cbTransferType;
    ops.pb1 = pb1;
    ops.mnu_DelFileOnServer = mnu_DelFileOnServer;
    ops.mnu_RenFileOnServer = mnu_RenFileOnServer;
    ops.VerzeichnisaufServererstellen1 = VerzeichnisaufServererstellen1;
    ops.MarkiertesVerzeichnislschen1 = MarkiertesVerzeichnislschen1;
    // The two context menus are passed whole, since BuildMenus keeps no member for their items; an
    // item can be found in its menu by object name.
    ops.PopServer = PopServer;
    ops.popServerDir = popServerDir;
    RemoteOps = new TQfRemoteOps(this, ops, *Runner, *SessionState, *Log, *RemotePane, *Transfers);
}

void Tf_QuenfallMain::btDeleteClick() { RemoteOps->btDeleteClick(); }
void Tf_QuenfallMain::bnRenameClick() { RemoteOps->bnRenameClick(); }
void Tf_QuenfallMain::VerzeichnisaufServererstellen1Click() { RemoteOps->VerzeichnisaufServererstellen1Click(); }
void Tf_QuenfallMain::Verzeichnisumbenennen1Click() { RemoteOps->Verzeichnisumbenennen1Click(); }
void Tf_QuenfallMain::MarkiertesVerzeichnislschen1Click() { RemoteOps->MarkiertesVerzeichnislschen1Click(); }
void Tf_QuenfallMain::Dateiattribute1Click() { RemoteOps->Dateiattribute1Click(); }
void Tf_QuenfallMain::kopieren1Click() { RemoteOps->kopieren1Click(); }
void Tf_QuenfallMain::OnlinealsTextbearbeiten1Click() { RemoteOps->OnlinealsTextbearbeiten1Click(); }
void Tf_QuenfallMain::emporrDownloadffnen1Click() { RemoteOps->emporrDownloadffnen1Click(); }
