// The transfers' controller, built with the controls it works on; the handlers the
// tests call forward to it.
#include "QuenfallMain.h"

#include "ConnectionLog.h"
#include "QfSessionRunner.h"
#include "QfSessionState.h"
#include "RemotePane.h"
#include "Transfers.h"

// Call this once per window, after the controls and after Runner, SessionState, Log, RemotePane
// and LocalPane exist: the struct takes the controls as they stand at this moment, and the five
// objects are dereferenced on the spot.
void Tf_QuenfallMain::CreateTransfers()
{
    TQfTransfersWidgets transfers;
    transfers.Window = this;
    transfers.bnUpload = bnUpload;
    transfers.bnDownload = bnDownload;
    transfers.bnAbort = bnAbort;
    transfers.UploadausVerzeichnis1 = UploadausVerzeichnis1;
    transfers.DownloadnachVerzeichnis1 = DownloadnachVerzeichnis1;
    transfers.cbTransferType = cbTransferType;
    transfers.pb1 = pb1;
    transfers.pb2 = pb2;
    transfers.sb = sb;
    transfers.OpenDialog1 = OpenDialog1;
    transfers.SaveDialog1 = SaveDialog1;
    transfers.lbFiles = lbFiles;
    transfers.lbHomeFiles = lbHomeFiles;
    transfers.edServerFilter = edServerFilter;
    transfers.flb1 = flb1;
    Transfers = new TQfTransfers(this, transfers, *Runner, *SessionState, *Log, *RemotePane, *LocalPane);
}

// This and the handlers after it, up to IdFTP1WorkEnd, go through Transfers without a check, so
// none of them may run before CreateTransfers().
void Tf_QuenfallMain::bnUploadClick() { Transfers->bnUploadClick(); }
void Tf_QuenfallMain::bnDownloadClick() { Transfers->bnDownloadClick(); }
void Tf_QuenfallMain::btDownloadClick() { Transfers->btDownloadClick(); }
void Tf_QuenfallMain::IdFTP1WorkBegin(TWorkMode mode, int64_t countMax) { Transfers->IdFTP1WorkBegin(mode, countMax); }
void Tf_QuenfallMain::IdFTP1Work(TWorkMode mode, int64_t count) { Transfers->IdFTP1Work(mode, count); }
void Tf_QuenfallMain::IdFTP1WorkEnd(TWorkMode mode) { Transfers->IdFTP1WorkEnd(mode); }
// This call needs no Transfers object: it goes to the class itself and hands over the window, so
// it does not depend on CreateTransfers().
bool Tf_QuenfallMain::PlaySoundLnx(const std::string& fileName) { return TQfTransfers::PlaySoundLnx(fileName, this); }
