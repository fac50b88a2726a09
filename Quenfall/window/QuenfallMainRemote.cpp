// The remote pane's handlers of the main window: each forwards to TQfRemotePane, which
// holds the logic, so the window only composes.
#include "QuenfallMain.h"

#include "QfApplication.h"
#include "QfSessionRunner.h"
#include "QfSessionState.h"
#include "QuenfallOptions.h"
#include "RemoteOps.h"
#include "RemotePane.h"
#include "TzListBox.h"

#include "IdAntiFreeze.h"
#include "IdText.h"

#include <QPainter>

#include <algorithm>
#include <cctype>
#include <string_view>

// Creates the two objects behind the window's remote side and passes the window's events on to the
// first of them. Runner and SessionState are dereferenced for both constructors, so they must be
// set before CreateRemotePane runs, and it must run before any handler that uses RemotePane or
// RemoteOps. Both objects work on the same runner and session state. Choosing a file's icon is the
// one piece of logic done here instead of in the pane.
void Tf_QuenfallMain::CreateRemotePane()
{
    RemotePane = new TQfRemotePane(*this, *Runner, *SessionState);
    RemoteOps = new TQfRemoteOps(*this, *Runner, *SessionState);
}

void Tf_QuenfallMain::btConnectClick() { RemotePane->btConnectClick(); }
void Tf_QuenfallMain::btInterruptClick() { RemotePane->btInterruptClick(); }
// The sending component is dropped, since the pane's method takes no argument.
void Tf_QuenfallMain::IdFTP1Connected(TIdComponent*) { RemotePane->IdFTP1Connected(); }
void Tf_QuenfallMain::OnlineTimerTimer() { RemotePane->OnlineTimerTimer(); }
void Tf_QuenfallMain::Tz_FtpChangeDir(const std::string& folder) { RemotePane->Tz_FtpChangeDir(folder); }
void Tf_QuenfallMain::lvDirectoryDblClick() { RemotePane->lvDirectoryDblClick(); }
void Tf_QuenfallMain::bnPrevDirClick() { RemotePane->bnPrevDirClick(); }
void Tf_QuenfallMain::edServerFilterKeyUp(int key) { RemotePane->edServerFilterKeyUp(key); }
void Tf_QuenfallMain::edServerFilterClick() { RemotePane->edServerFilterClick(); }
void Tf_QuenfallMain::sAllServerClick() { RemotePane->sAllServerClick(); }
void Tf_QuenfallMain::sgServerFilesMouseDown(int x, int y) { RemotePane->sgServerFilesMouseDown(x, y); }
void Tf_QuenfallMain::sgServerFilesMouseUp() { RemotePane->sgServerFilesMouseUp(); }
void Tf_QuenfallMain::lbFilesClick() { RemotePane->lbFilesClick(); }

void Tf_QuenfallMain::lbFilesDrawItem(TzListBox* list, QPainter& painter, int index, const QRect& rect,
                                      const TzDrawState& state)
{
    RemotePane->lbFilesDrawItem(list, painter, index, rect, state);
}

void Tf_QuenfallMain::lbDirectoryDrawItem(TzListBox* list, QPainter& painter, int index, const QRect& rect,
                                          const TzDrawState& state)
{
    RemotePane->lbDirectoryDrawItem(list, painter, index, rect, state);
}

void Tf_QuenfallMain::sgServerFilesDrawCell(TzHeaderGrid* grid, QPainter& painter, int col, int row, const QRect& rect)
{
    RemotePane->sgServerFilesDrawCell(grid, painter, col, row, rect);
}

// Picks the icon from the file name alone; the file itself is not opened, and the list argument is
// unused.
void Tf_QuenfallMain::DrawFileIcon(TzListBox*, QPainter& painter, const QRect& rect, const std::string& fileName)
{
    // The literals below are lower case and begin with a dot, so the extension has to arrive in
    // that form to match.
    const std::string ext = IdLower(Qf_FileExt(fileName));
    // Stays in force for names without an extension and for extensions that no branch knows.
    int picture = picBlank;
    // The branch for pictures searches one joined string. An empty extension would be found there
    // at position 0, which is why it is ruled out first.
    if (ext == ".txt")
        picture = picText;
    else if (ext == ".exe")
        picture = picProgram;
    else if (ext == ".zip")
        picture = picArchive;
    else if (!ext.empty() &&
             std::string_view(".bmp.jpg.jpeg.png.ico.psd.pixpd.gif").find(ext) != std::string_view::npos)
        picture = picPicture;
    else if (ext == ".pdf")
        picture = picPdf;
    // The icon sits two pixels in from the top left corner: a rectangle starting at 10, 40 puts it
    // at 12, 42. The rectangle's size is not consulted, so a low row does not shrink the icon.
    ImList1.Draw(painter, rect.left() + 2, rect.top() + 2, picture, true);
}
