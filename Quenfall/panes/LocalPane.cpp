/*
 * Shows one local folder as a tree selection, a path field and a sorted file list, and runs the
 * commands on the current file. A folder change goes from GotoDir or a tree click to TVDirClick,
 * on to ApplyDirectory, and ends in dir1Change, which rebuilds the list from flb1. Each list entry
 * is one text record: sort key, name, size, date. Reversing the sort leaves the entries in place,
 * so a visible row is not an entry index and has to pass through EntryOf before the record is
 * read.
 */
#include "LocalPane.h"

#include "QfApplication.h"
#include "QfModal.h"
#include "RemotePane.h"
#include "TzFileListBox.h"
#include "TzFolderTree.h"
#include "TzHeaderGrid.h"
#include "TzListBox.h"
#include "Tz_desktop.h"
#include "Tz_dialogs.h"
#include "Tz_text.h"
#include "Tz_winpos.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

bool IsFolder(const std::string& dir) { return !dir.empty() && QFileInfo(QString::fromStdString(dir)).isDir(); }

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Writes text with its top left corner at (x, y), cut at maxRight.
void TextAt(QPainter& p, int x, int y, int maxRight, int bottom, const QString& text)
{
    p.drawText(QRect(x, y, std::max(0, maxRight - x), std::max(0, bottom - y + 1)), Qt::AlignLeft | Qt::AlignTop, text);
}

} // namespace

// m_tree is made in the initializer list, before Wire connects the signals whose handlers use it.
TQfLocalPane::TQfLocalPane(QObject* owner, const TQfLocalPaneWidgets& widgets)
    : QObject(owner), w(widgets), m_tree(new TzFolderTree(widgets.TVDir))
{
    Wire();
}

TQfLocalPane::~TQfLocalPane()
{
    // The three hooks capture this object, so they are removed while the list and grid still
    // exist; a later repaint would otherwise call a destroyed pane.
    w.lbHomeFiles->OnDrawItem = nullptr;
    w.lbHomeFiles->OnAccessibleText = nullptr;
    w.sgHomeFiles->OnDrawCell = nullptr;
}

void TQfLocalPane::Wire()
{
    connect(w.TVDir, &QTreeView::clicked, this, [this] { TVDirClick(); });
    connect(w.TVDir, &QTreeView::activated, this, [this] { TVDirClick(); });
    // Before the first GotoDir (settings being read) the list waits for that one.
    connect(w.flb1, &TzFileListBox::Change, this, [this] {
        // Tells ApplyDirectory and ApplyMask that the change was reported, so they don't rebuild a
        // second time. Before the first folder the flag is set without a rebuild, which leaves the
        // list waiting.
        m_changed = true;
        if (m_started)
            dir1Change();
    });

    w.TVDir->setAccessibleName(QStringLiteral("Verzeichnisse auf lokalem Computer"));
    TzListBox* lb = w.lbHomeFiles;
    lb->setAccessibleName(QStringLiteral("Dateien auf lokalem Computer"));
    lb->OnDrawItem = [this](TzListBox* list, QPainter& p, int row, const QRect& r, const TzDrawState& st) {
        lbHomeFilesDrawItem(list, p, row, r, st);
    };
    lb->OnAccessibleText = [this](int row) { return QString::fromStdString(RowText(row)); };
    connect(lb, &TzListBox::Click, this, [this] { lbHomeFilesClick(); });
    // Catches moves of the current row by keyboard, which send no click. While dir1Change refills
    // the list the signal is ignored, as count and total don't fit together yet.
    connect(lb->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!m_rebuilding)
            lbHomeFilesClick();
    });
    connect(lb, &TzListBox::DblClick, this, [this] { OpenFileClick(); });
    connect(lb, &TzListBox::KeyUp, this, [this](int key, Qt::KeyboardModifiers) { lbHomeFilesKeyUp(key); });

    w.sgHomeFiles->OnDrawCell = [this](TzHeaderGrid* g, QPainter& p, int col, int row, const QRect& r) {
        sgHomeFilesDrawCell(g, p, col, row, r);
    };
    connect(w.sgHomeFiles, &TzHeaderGrid::MouseDown, this,
            [this](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) { sgHomeFilesMouseDown(x, y); });
    connect(w.sgHomeFiles, &TzHeaderGrid::MouseUp, this, [this] { sgHomeFilesMouseUp(); });

    // returnPressed carries no key, so Key_Return is passed to satisfy the handler's IsEnter test.
    connect(w.edCompDir, &QLineEdit::returnPressed, this, [this] { edCompDirKeyUp(Qt::Key_Return); });
    connect(w.bnGetFolder, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(w.edCompFilter, &QComboBox::activated, this, [this] { edCompFilterClick(); });
    // A combo box that is not editable has no line edit and returns null here.
    if (QLineEdit* le = w.edCompFilter->lineEdit())
        connect(le, &QLineEdit::returnPressed, this, [this] { edCompFilterKeyUp(Qt::Key_Return); });
    connect(w.sAllHome, &QToolButton::clicked, this, [this] { sAllHomeClick(); });

    // Pairs the object names of the menu's actions with their handlers. The names must match those
    // given where the menu is built; an action not found is skipped silently.
    const struct {
        const char* name;
        void (TQfLocalPane::*handler)();
    } items[] = {{"OpenFile", &TQfLocalPane::OpenFileClick},
                 {"ffnenmit1", &TQfLocalPane::ffnenmit1Click},
                 {"OpenWithNotepad", &TQfLocalPane::OpenWithNotepadClick},
                 {"Lschen1", &TQfLocalPane::Lschen1Click}};
    for (const auto& item : items)
        if (auto* a = w.PopComp->findChild<QAction*>(QLatin1String(item.name)))
            connect(a, &QAction::triggered, this, [this, h = item.handler] { (this->*h)(); });
}

// --- going to a folder ---

void TQfLocalPane::GotoDir(const std::string& dir)
{
    if (!IsFolder(dir))
        return;
    m_started = true;
    m_tree->Select(Q(dir));
    TVDirClick();
}

void TQfLocalPane::TVDirClick()
{
    // Takes the path from the tree, not from GotoDir's argument: if the tree could not select the
    // folder asked for, what it has selected counts, and nothing happens when that is no folder.
    const std::string path = m_tree->SelectedPath().toStdString();
    if (!IsFolder(path))
        return;
    m_started = true;
    ApplyDirectory(path);
    ReportReadError();
    // Lets waiting events such as repaints run before returning. Other handlers can run inside
    // this call, so a caller must not assume the pane is unchanged afterwards.
    QCoreApplication::processEvents();
}

void TQfLocalPane::edCompDirKeyUp(int key)
{
    if (!IsEnter(key))
        return;
    // A folder that does not exist is ignored without a word.
    GotoDir(w.edCompDir->text().toStdString());
}

void TQfLocalPane::SpeedButton1Click()
{
    QFileDialog dlg(w.Window, QStringLiteral("Verzeichnis wählen:"), w.edCompDir->text());
    dlg.setObjectName(QStringLiteral("dlgChooseFolder"));
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    if (Qf_ExecModal(dlg) != QDialog::Accepted)
        return;
    const QString folder = dlg.selectedFiles().value(0);
    if (folder.isEmpty() || !IsFolder(folder.toStdString()))
        return;
    // Only provisional: after a successful change dir1Change writes the folder as flb1 names it.
    w.edCompDir->setText(folder);
    GotoDir(folder.toStdString());
}

// Makes a path count that was typed without Enter. The comparison is by text, so another spelling
// of the current folder is read again; a path that is no folder is left in the field.
void TQfLocalPane::TakeTypedFolder()
{
    const QString folder = w.edCompDir->text();
    if (folder.toStdString() != w.flb1->Directory() && QFileInfo(folder).isDir())
        GotoDir(folder.toStdString());
}

void TQfLocalPane::ApplyDirectory(const std::string& dir)
{
    // Cleared first so that it shows whether this SetDirectory call reported a change. If it did,
    // the Change handler has rebuilt the list already; if not, as can happen with an unchanged
    // folder, the rebuild is done below. Either way it happens once.
    m_changed = false;
    try {
        w.flb1->SetDirectory(dir);
    } catch (const std::exception&) {
        return; // gone since it was checked: nothing happens
    }
    if (!m_changed)
        dir1Change();
}

void TQfLocalPane::ApplyMask(const std::string& mask)
{
    // Same pattern as in ApplyDirectory. Before the first folder a reported change only sets the
    // flag, so setting a mask then does not fill the list.
    m_changed = false;
    w.flb1->SetMask(mask);
    if (!m_changed)
        dir1Change();
    ReportReadError();
}

// Call it after the list has been rebuilt: the box is modal, and the window behind it then already
// shows the folder it names.
void TQfLocalPane::ReportReadError()
{
    const std::string& err = w.flb1->ReadError();
    if (err.empty())
        return;
    Tz_MessageBox({w.Window,
                   QMessageBox::Warning,
                   {},
                   Q("Das Verzeichnis " + w.flb1->Directory() + " kann nicht angezeigt werden.\n\n" + err),
                   QMessageBox::Ok,
                   QMessageBox::Ok});
}

// --- the list ---

void TQfLocalPane::dir1Change()
{
    TzListBox* lb = w.lbHomeFiles;
    // The sort column is held as its caption, so these texts must equal the header's cells. The
    // choice is made once here instead of comparing strings for every file.
    const std::string& col = Sort.Column;
    enum {
        ByName,
        ByType,
        BySize,
        ByDate,
        ByPrevious
    } by = col == "Name"    ? ByName
           : col == "Typ"   ? ByType
           : col == "Größe" ? BySize
           : col == "Datum" ? ByDate
                            : ByPrevious;
    // Set before Clear, which can already move the current row and so trigger the info line.
    m_rebuilding = true;
    lb->Clear();
    lb->BeginUpdate();
    int64_t total = 0;
    std::string key, row;
    char sizeText[24], dateText[80], dateKey[80]; // room for any year a file system returns
    for (const TzLocalFile& f : w.flb1->Files()) {
        const time_t t = time_t(f.mtime);
        // Zeroed so that a time localtime_r cannot convert does not format indeterminate values.
        tm lt{};
        localtime_r(&t, &lt);
        // tm_mon counts from 0 and tm_year from 1900, hence the additions: month 2 and year 124
        // give 03 and 2024.
        std::snprintf(dateText, sizeof dateText, "%02d.%02d.%04d  %02d:%02d", lt.tm_mday, lt.tm_mon + 1,
                      lt.tm_year + 1900, lt.tm_hour, lt.tm_min);
        std::snprintf(sizeText, sizeof sizeText, "%lld", static_cast<long long>(f.size));
        switch (by) {
        case ByName:
            key = f.name;
            break;
        case ByType:
            key = Qf_FileExt(f.name);
            break;
        case BySize:
            // Zero padding makes text order equal size order: 950 becomes 00000000950 and sorts
            // before 00000001200, while plain "1200" would come before "950". It holds up to 11
            // digits.
            std::snprintf(dateKey, sizeof dateKey, "%011lld", static_cast<long long>(f.size));
            key = dateKey;
            break;
        case ByDate:
            // Largest unit first, so text order is time order: 5 March 2024, 14:07 becomes
            // 2024030514:07. Seconds are left out, so files of the same minute share a key.
            std::snprintf(dateKey, sizeof dateKey, "%04d%02d%02d%02d:%02d", lt.tm_year + 1900, lt.tm_mon + 1,
                          lt.tm_mday, lt.tm_hour, lt.tm_min);
            key = dateKey;
            break;
        case ByPrevious:
            // An unknown column never assigns the key, so it stays empty for every row and the
            // record begins with the separator.
            break; // the key of the row before
        }
        // The key comes first and the name is repeated after it, so the name is field 2, the size
        // field 3 and the date field 4 whatever the sort. The readers below depend on these
        // positions.
        row.assign(key).append(1, TzSepRecord).append(f.name).append(1, TzSepRecord).append(sizeText);
        row.append(1, TzSepRecord).append(dateText);
        lb->Add(row);
        total += f.size;
    }
    lb->EndUpdate();
    m_rebuilding = false;
    // Has to be set before lbHomeFilesClick, which shows it.
    TotalSizeText = GetSizeStr(total);
    w.edCompDir->setText(Q(w.flb1->Directory()));
    if (lb->Count() > 0) {
        lb->SetItemIndex(0);
        // Called directly as well, since currentChanged is sent only when the current row really
        // changes.
        lbHomeFilesClick();
    }
}

void TQfLocalPane::LocalRefresh()
{
    // The rebuild follows without the m_changed test, and it makes row 0 current; a caller that
    // wants to keep its row must restore it.
    w.flb1->UpdateFileList();
    dir1Change();
    ReportReadError();
}

void TQfLocalPane::lbHomeFilesClick()
{
    const TzListBox* lb = w.lbHomeFiles;
    // ItemIndex counts from 0, the text from 1: index 2 of 12 reads "Datei 3 von 12".
    w.pnCompFileInfo->setText(
        QStringLiteral("Datei %1 von %2 ( Alle: %3)").arg(lb->ItemIndex() + 1).arg(lb->Count()).arg(Q(TotalSizeText)));
}

// Translates a visible row into the index of its entry under the current sort direction. Returns
// -1 for a row outside the list, including the -1 of no current row, and callers test for that
// before reading an item.
int TQfLocalPane::EntryOf(int row) const
{
    const int count = w.lbHomeFiles->Count();
    if (row < 0 || row >= count)
        return -1;
    return GetIx(row, Sort.Down, count);
}

// An empty result means no current file; the file commands then do nothing.
std::string TQfLocalPane::CurrentFilePath() const
{
    const int entry = EntryOf(w.lbHomeFiles->ItemIndex());
    if (entry < 0)
        return {};
    return ChkPath(w.flb1->Directory()) + GetFieldStr(TzSepRecord, w.lbHomeFiles->Item(entry), 2);
}

std::string TQfLocalPane::RowText(int row) const
{
    // Goes through EntryOf like the drawing, so a screen reader is told the same file that is seen
    // in the row. A missing extension is given as "-" to keep four parts.
    const int entry = EntryOf(row);
    if (entry < 0)
        return {};
    const std::string& item = w.lbHomeFiles->Item(entry);
    const std::string name = GetFieldStr(TzSepRecord, item, 2);
    const std::string ext = Qf_FileExt(name);
    return name + ", " + (ext.empty() ? std::string("-") : ext) + ", " +
           GetSizeStr(std::strtoll(GetFieldStr(TzSepRecord, item, 3).c_str(), nullptr, 10)) + ", " +
           GetFieldStr(TzSepRecord, item, 4);
}

void TQfLocalPane::lbHomeFilesDrawItem(TzListBox* list, QPainter& p, int row, const QRect& r, const TzDrawState&)
{
    const int entry = EntryOf(row);
    // Filled before the test, so a row without an entry still gets its background.
    p.fillRect(r, p.brush());
    if (entry < 0)
        return;
    const std::string& item = list->Item(entry);
    const TzHeaderGrid* g = w.sgHomeFiles;
    // Read from the header on every draw, which keeps the list's columns under the header's after
    // a width changes.
    const int w0 = g->ColWidth(0), w1 = g->ColWidth(1), w2 = g->ColWidth(2), w3 = g->ColWidth(3);
    const QFontMetrics fm(p.font());

    const std::string name = GetFieldStr(TzSepRecord, item, 2);
    // The name starts 22 pixels in, leaving the icon its place, and is shortened to end 3 before
    // the column does: at width 200 it may take 175 and stops at 197.
    TextAt(p, r.left() + 22, r.top() + 2, r.left() + w0, r.bottom(), Q(FitStrLen(w0 - 25, fm, name)));
    DrawFileIcon(*w.Images, p, r, name);
    TextAt(p, r.left() + w0 + 2, r.top() + 2, r.left() + w0 + w1, r.bottom(), Q(Qf_FileExt(name)));

    const QRect sizeRect(r.left() + w0 + w1, r.top() + 2, w2, r.height() - 2);
    p.fillRect(sizeRect, p.brush());
    const int64_t size = std::strtoll(GetFieldStr(TzSepRecord, item, 3).c_str(), nullptr, 10);
    p.drawText(sizeRect, Qt::AlignRight | Qt::AlignTop, Q(GetSizeStr(size) + "  "));

    // QRect's right() is the last pixel inside, so 1 is added: a size column from 250 with width
    // 80 ends at 329 and the date starts at 330.
    const QRect dateRect(sizeRect.right() + 1, r.top() + 2, w3, r.height() - 2);
    p.fillRect(dateRect, p.brush());
    TextAt(p, dateRect.left(), dateRect.top(), r.right() + 1, r.bottom(), Q(" " + GetFieldStr(TzSepRecord, item, 4)));
}

void TQfLocalPane::lbHomeFilesKeyUp(int key)
{
    if (key == Qt::Key_Delete)
        Lschen1Click();
}

// --- header ---

void TQfLocalPane::sgHomeFilesDrawCell(TzHeaderGrid* grid, QPainter& p, int col, int, const QRect& r)
{
    p.fillRect(r, grid->Color());
    const std::string caption = grid->Cell(col);
    const bool sortCol = caption == Sort.Column;
    QFont f = grid->font();
    // Set for both cases on a fresh copy of the grid's font, so bold does not carry over from
    // another cell.
    f.setBold(sortCol);
    p.setFont(f);
    p.setPen(Qt::black);
    TextAt(p, r.left() + 4, r.top() + 2, r.right() + 1, r.bottom(), Q(caption));
    if (sortCol)
        TextAt(p, r.right() + 1 - 13, r.top() + 4, r.right() + 1, r.bottom(),
               Sort.Down ? QStringLiteral("v") : QStringLiteral("^"));
}

void TQfLocalPane::sgHomeFilesMouseDown(int x, int)
{
    TzHeaderGrid* g = w.sgHomeFiles;
    int col = g->ColumnAt(x);
    if (col < 0)
        col = 2;
    const std::string caption = g->Cell(col);
    TzListBox* lb = w.lbHomeFiles;
    if (caption == Sort.Column) {
        // Reversing needs no rebuild: the entries stay where they are and the repaint maps each
        // row anew through EntryOf. Row 0 then stands for a different file, so it is made current
        // again.
        Sort.Down = !Sort.Down;
        lb->viewport()->update();
        m_rebuilding = true; // the info line follows below
        lb->SetItemIndex(0);
        m_rebuilding = false;
        lb->scrollToTop();
    } else {
        // The direction is kept when the column changes; only a second press on the same header
        // turns it.
        Sort.Column = caption;
        dir1Change();
        lb->viewport()->update();
    }
    lbHomeFilesClick();
    // Moves the bold caption and the arrow to the sort column.
    g->viewport()->update();
}

void TQfLocalPane::sgHomeFilesMouseUp() { w.lbHomeFiles->setFocus(); }

// --- masks ---

void TQfLocalPane::edCompFilterClick() { ApplyMask(w.edCompFilter->currentText().toStdString()); }

void TQfLocalPane::edCompFilterKeyUp(int key)
{
    if (IsEnter(key))
        ApplyMask(w.edCompFilter->currentText().toStdString());
}

void TQfLocalPane::sAllHomeClick()
{
    w.edCompFilter->setCurrentText(QStringLiteral("*.*"));
    // setCurrentText does not send activated, so the mask has to be applied explicitly.
    ApplyMask("*.*");
}

// --- file commands ---

void TQfLocalPane::OpenFileClick()
{
    const std::string path = CurrentFilePath();
    // The callback goes along because the answer may come later; it holds its own copy of the path
    // and a QPointer that turns null with the window.
    if (!path.empty())
        OpenDocument(path, NoApplicationNote(path));
}

std::function<void()> TQfLocalPane::NoApplicationNote(const std::string& path) const
{
    // The answer may come after the window is gone.
    return [window = QPointer<QWidget>(w.Window), path] {
        if (window)
            Tz_ShowMessage(QString::fromStdString(Tz_NoApplicationText(path)), window);
    };
}

void TQfLocalPane::OpenWithNotepadClick()
{
    const std::string path = CurrentFilePath();
    if (path.empty())
        return;
    try {
        // The path is quoted into the command line and started without a shell, so
        // blanks and shell characters in it reach the editor unchanged.
        const std::string command = Tz_TextEditorCommand(path);
        // An empty command means there is no text editor to start, so the file opens like a
        // double-clicked one.
        if (command.empty())
            OpenDocument(path, NoApplicationNote(path));
        else
            ExecACommand(command);
    } catch (...) {
        // Handled here because an exception must not leave a slot and pass through Qt's event
        // loop.
        QfApplication::HandleCurrentException();
    }
}

void TQfLocalPane::Lschen1Click()
{
    TzListBox* lb = w.lbHomeFiles;
    // Row and path are taken before the question, whose event loop could change the list, so the
    // file deleted is the one named in the box.
    const int row = lb->ItemIndex();
    const std::string path = CurrentFilePath();
    if (row < 0 || path.empty())
        return;
    if (Tz_MessageBox({w.Window,
                       QMessageBox::Question,
                       {},
                       Q("Datei " + path + " wirklich löschen?"),
                       QMessageBox::Yes | QMessageBox::No}) != QMessageBox::Yes)
        return;
    // unlink removes a link itself, never the file it points to.
    ::unlink(path.c_str());
    LocalRefresh();
    // LocalRefresh made row 0 current. Deleting row 2 of 5 leaves 4 rows, so row 2, now the next
    // file, is selected; after deleting row 4, the last, the test fails and row 0 stays current.
    if (lb->Count() > row) {
        lb->SetItemIndex(row);
        lbHomeFilesClick();
    }
}
