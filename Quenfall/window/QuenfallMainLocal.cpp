// The local pane's handlers of the main window: each forwards to the local pane.
#include "QuenfallMain.h"

#include "LocalPane.h"

// Turns the window's local-side events and calls into calls on LocalPane, passing directory,
// coordinates and key codes through unchanged. Nothing here tests the pointer, so the pane has to
// exist before the first of these methods runs. No result comes back, and the window keeps no
// state of its own here.
void Tf_QuenfallMain::GotoDir(const std::string& dir) { LocalPane->GotoDir(dir); }
void Tf_QuenfallMain::TVDirClick() { LocalPane->TVDirClick(); }
void Tf_QuenfallMain::dir1Change() { LocalPane->dir1Change(); }
void Tf_QuenfallMain::LocalRefresh() { LocalPane->LocalRefresh(); }
void Tf_QuenfallMain::lbHomeFilesClick() { LocalPane->lbHomeFilesClick(); }
void Tf_QuenfallMain::sgHomeFilesMouseDown(int x, int y) { LocalPane->sgHomeFilesMouseDown(x, y); }
void Tf_QuenfallMain::sgHomeFilesMouseUp() { LocalPane->sgHomeFilesMouseUp(); }
void Tf_QuenfallMain::edCompDirKeyUp(int key) { LocalPane->edCompDirKeyUp(key); }
void Tf_QuenfallMain::SpeedButton1Click() { LocalPane->SpeedButton1Click(); }
void Tf_QuenfallMain::edCompFilterClick() { LocalPane->edCompFilterClick(); }
void Tf_QuenfallMain::edCompFilterKeyUp(int key) { LocalPane->edCompFilterKeyUp(key); }
void Tf_QuenfallMain::sAllHomeClick() { LocalPane->sAllHomeClick(); }
void Tf_QuenfallMain::lbHomeFilesKeyUp(int key) { LocalPane->lbHomeFilesKeyUp(key); }
// The four handlers from here on match the PopComp items OpenFile, ffnenmit1, OpenWithNotepad and
// Lschen1, which BuildMenus creates without connecting them.
void Tf_QuenfallMain::OpenFileClick() { LocalPane->OpenFileClick(); }
void Tf_QuenfallMain::ffnenmit1Click() { LocalPane->ffnenmit1Click(); }
void Tf_QuenfallMain::OpenWithNotepadClick() { LocalPane->OpenWithNotepadClick(); }
void Tf_QuenfallMain::Lschen1Click() { LocalPane->Lschen1Click(); }
