// The local pane's and the host list's controllers: built with the controls they work
// on and wired to the rest of the window; the handlers the tests call forward to them.
#include "QuenfallMain.h"

#include "HostList.h"
#include "LocalPane.h"

// Hands the window's controls to two controllers and passes calls on to them. Each Create method
// copies control pointers into a struct for the constructor, so the controls, and PopComp from
// BuildMenus, must exist beforehand. In the wiring here the host list reaches the local pane
// through the window: its signals run GotoDir and dir1Change, which go on to LocalPane. The
// forwarders dereference LocalPane and HostList unchecked, so both Create methods must have run
// before the first click or signal arrives.
void Tf_QuenfallMain::CreateLocalPane()
{
    TQfLocalPaneWidgets widgets;
    widgets.Window = this;
    widgets.TVDir = TVDir;
    widgets.flb1 = flb1;
    widgets.lbHomeFiles = lbHomeFiles;
    widgets.sgHomeFiles = sgHomeFiles;
    widgets.edCompDir = edCompDir;
    widgets.bnGetFolder = bnGetFolder;
    widgets.edCompFilter = edCompFilter;
    widgets.sAllHome = sAllHome;
    widgets.PopComp = PopComp;
    widgets.pnCompFileInfo = pnCompFileInfo;
    // Passed by address: the pane works with the window's own image list, which has to outlive its
    // use there.
    widgets.Images = &ImList1;
    LocalPane = new TQfLocalPane(this, widgets);
}

void Tf_QuenfallMain::CreateHostList()
{
    TQfHostListWidgets widgets;
    widgets.Window = this;
    widgets.lbHosts = lbHosts;
    widgets.bnSelect = bnSelect;
    widgets.edFTPHost = edFTPHost;
    widgets.edUserID = edUserID;
    widgets.edPassword = edPassword;
    widgets.edCurDir = edCurDir;
    widgets.edCompDir = edCompDir;
    widgets.edServerFilter = edServerFilter;
    widgets.edCompFilter = edCompFilter;
    widgets.flb1 = flb1;
    HostList = new TQfHostList(this, widgets);
    // In the window's name: the tests take the connect and disconnect requests over.
    connect(HostList, &TQfHostList::connectRequested, this, &Tf_QuenfallMain::btConnectClick);
    connect(HostList, &TQfHostList::disconnectRequested, this, &Tf_QuenfallMain::btInterruptClick);
    // The signal carries a QString and GotoDir takes a std::string, so a lambda converts it (to
    // UTF-8). With the window as context object the connection ends when the window is destroyed.
    connect(HostList, &TQfHostList::gotoLocalDir, this,
            [this](const QString& folder) { GotoDir(folder.toStdString()); });
    connect(HostList, &TQfHostList::localListChanged, this, &Tf_QuenfallMain::dir1Change);
}

void Tf_QuenfallMain::GotoDir(const std::string& dir) { LocalPane->GotoDir(dir); }
void Tf_QuenfallMain::dir1Change() { LocalPane->dir1Change(); }
void Tf_QuenfallMain::LocalRefresh() { LocalPane->LocalRefresh(); }
void Tf_QuenfallMain::SpeedButton1Click() { LocalPane->SpeedButton1Click(); }
void Tf_QuenfallMain::edCompFilterClick() { LocalPane->edCompFilterClick(); }
void Tf_QuenfallMain::edCompFilterKeyUp(int key) { LocalPane->edCompFilterKeyUp(key); }
void Tf_QuenfallMain::OpenFileClick() { LocalPane->OpenFileClick(); }
void Tf_QuenfallMain::OpenWithNotepadClick() { LocalPane->OpenWithNotepadClick(); }
void Tf_QuenfallMain::Lschen1Click() { LocalPane->Lschen1Click(); }

void Tf_QuenfallMain::UpdateHostList() { HostList->UpdateHostList(); }
void Tf_QuenfallMain::lbHostsClick() { HostList->lbHostsClick(); }
void Tf_QuenfallMain::lbHostsDblClick() { HostList->lbHostsDblClick(); }
