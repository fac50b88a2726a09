// The local pane: the folder tree, the hidden local file model flb1, the sorted file
// list with its header, the folder field, folder chooser and mask box, and the file
// commands of the list's pop-up menu. It holds the logic and the list's sort; the main
// window builds the controls and hands them in. Works on the GUI thread only and never
// uses the FTP engine.
#pragma once

#include "SortOrder.h"

#include <QObject>

#include <functional>

#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QRect;
class QToolButton;
class QTreeView;
class QWidget;
class TzFileListBox;
class TzFolderTree;
class TzHeaderGrid;
class TzImageList;
class TzListBox;
struct TzDrawState;

// The controls the local pane works on; the window builds them.
struct TQfLocalPaneWidgets {
    QWidget* Window = nullptr; // parent of the pane's boxes and dialogs
    QTreeView* TVDir = nullptr;
    TzFileListBox* flb1 = nullptr; // the hidden model of the folder's files
    TzListBox* lbHomeFiles = nullptr;
    TzHeaderGrid* sgHomeFiles = nullptr;
    QLineEdit* edCompDir = nullptr;
    QToolButton* bnGetFolder = nullptr;
    QComboBox* edCompFilter = nullptr;
    QToolButton* sAllHome = nullptr;
    QMenu* PopComp = nullptr;
    QLabel* pnCompFileInfo = nullptr;
    const TzImageList* Images = nullptr;
};

class TQfLocalPane : public QObject {
    Q_OBJECT
public:
    TQfLocalPane(QObject* owner, const TQfLocalPaneWidgets& widgets);
    // Takes back what it drew and answered for in the list and its header. The window
    // destroys its controllers before its widgets.
    ~TQfLocalPane() override;

    // --- going to a folder ---
    void GotoDir(const std::string& dir);
    void TVDirClick();
    void edCompDirKeyUp(int key);
    void SpeedButton1Click();
    // The folder typed into the folder field becomes the current one when it exists
    // (before a connect).
    void TakeTypedFolder();

    // --- the list ---
    // Rebuilds the visible list from the model.
    void dir1Change();
    // Re-reads the current folder, then rebuilds: what transfers and file commands
    // call after they changed the folder's content.
    void LocalRefresh();
    void lbHomeFilesClick();
    void lbHomeFilesDrawItem(TzListBox* list, QPainter& painter, int row, const QRect& rect, const TzDrawState& state);
    void lbHomeFilesKeyUp(int key);

    // --- header ---
    void sgHomeFilesDrawCell(TzHeaderGrid* grid, QPainter& painter, int col, int row, const QRect& rect);
    void sgHomeFilesMouseDown(int x, int y);
    void sgHomeFilesMouseUp();

    // --- masks ---
    void edCompFilterClick();
    void edCompFilterKeyUp(int key);
    void sAllHomeClick();

    // --- file commands ---
    void OpenFileClick();
    void ffnenmit1Click() {}
    void OpenWithNotepadClick();
    void Lschen1Click();

    // The list entry behind a visible row (the list keeps ascending order; the
    // direction only maps rows). -1 for a row outside the list.
    int EntryOf(int row) const;
    // Full path of the file of the current row, empty when there is no current row.
    std::string CurrentFilePath() const;
    // The text a user sees in a visible row: name, type, size, date.
    std::string RowText(int row) const;

    TzFolderTree* Tree() const { return m_tree; }

    // The list's sort and the size of all its files, as the counter shows it.
    TQfSortOrder Sort;
    std::string TotalSizeText;

private:
    void Wire();
    // Tells the user that no application opens the file, and where it is.
    std::function<void()> NoApplicationNote(const std::string& path) const;
    // Applies a mask or a folder to the model; the model re-reads and reports the
    // change (which rebuilds) only when the value is new, so rebuild here otherwise.
    void ApplyMask(const std::string& mask);
    void ApplyDirectory(const std::string& dir);
    void ReportReadError();

    TQfLocalPaneWidgets w;
    TzFolderTree* m_tree;
    bool m_changed = false;    // the model reported a change (and so rebuilt the list)
    bool m_rebuilding = false; // current-row changes of a rebuild are not clicks
    bool m_started = false;    // the first GotoDir has run
};
