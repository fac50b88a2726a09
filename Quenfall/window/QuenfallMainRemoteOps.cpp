// The main window's handlers of the remote file operations: each forwards to
// TQfRemoteOps, which holds the logic.
#include "QuenfallMain.h"

#include "RemoteOps.h"

// Passes the file and folder commands for the server on to RemoteOps, which CreateRemotePane must
// have set before. The calls carry no arguments and return nothing, so an operation's target has
// to come from elsewhere, such as the window or session state given to its constructor.
void Tf_QuenfallMain::btDeleteClick() { RemoteOps->btDeleteClick(); }
void Tf_QuenfallMain::bnRenameClick() { RemoteOps->bnRenameClick(); }
void Tf_QuenfallMain::VerzeichnisaufServererstellen1Click() { RemoteOps->VerzeichnisaufServererstellen1Click(); }
void Tf_QuenfallMain::Verzeichnisumbenennen1Click() { RemoteOps->Verzeichnisumbenennen1Click(); }
void Tf_QuenfallMain::MarkiertesVerzeichnislschen1Click() { RemoteOps->MarkiertesVerzeichnislschen1Click(); }
void Tf_QuenfallMain::Dateiattribute1Click() { RemoteOps->Dateiattribute1Click(); }
void Tf_QuenfallMain::kopieren1Click() { RemoteOps->kopieren1Click(); }
void Tf_QuenfallMain::OnlinealsTextbearbeiten1Click() { RemoteOps->OnlinealsTextbearbeiten1Click(); }
void Tf_QuenfallMain::emporrDownloadffnen1Click() { RemoteOps->emporrDownloadffnen1Click(); }
