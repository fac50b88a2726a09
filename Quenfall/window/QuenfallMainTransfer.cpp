// The transfer handlers of the main window: each forwards to TQfTransfers.
#include "QuenfallMain.h"

#include "QfSessionRunner.h"
#include "QfSessionState.h"
#include "Transfers.h"

// Creates the transfer object and routes upload, download, progress and abort calls to it.
// CreateTransfers needs Runner and SessionState to be set and must itself run before the other
// methods, except PlaySoundLnx. The object shares both with the remote pane, so they act on one
// session.
void Tf_QuenfallMain::CreateTransfers() { Transfers = new TQfTransfers(*this, *Runner, *SessionState); }

void Tf_QuenfallMain::bnUploadClick() { Transfers->bnUploadClick(); }
void Tf_QuenfallMain::btUploadClick() { Transfers->btUploadClick(); }
void Tf_QuenfallMain::UploadThisfile(const std::string& file) { Transfers->UploadThisfile(file); }
bool Tf_QuenfallMain::FileExistsOnServer(const std::string& name) const { return Transfers->FileExistsOnServer(name); }
void Tf_QuenfallMain::bnDownloadClick() { Transfers->bnDownloadClick(); }
void Tf_QuenfallMain::btDownloadClick() { Transfers->btDownloadClick(); }
void Tf_QuenfallMain::IdFTP1WorkBegin(TWorkMode mode, int64_t countMax) { Transfers->IdFTP1WorkBegin(mode, countMax); }
void Tf_QuenfallMain::IdFTP1Work(TWorkMode mode, int64_t count) { Transfers->IdFTP1Work(mode, count); }
void Tf_QuenfallMain::IdFTP1WorkEnd(TWorkMode mode) { Transfers->IdFTP1WorkEnd(mode); }
void Tf_QuenfallMain::bnAbortClick() { Transfers->bnAbortClick(); }
// Calls a static method, so it works without a Transfers object; the window is passed along
// explicitly.
bool Tf_QuenfallMain::PlaySoundLnx(const std::string& fileName) { return TQfTransfers::PlaySoundLnx(fileName, this); }
