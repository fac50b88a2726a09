// The local pane on temporary folders: the rows and their sort keys, header clicks,
// masks, the information line, going to folders through the field and the tree, and
// the open, editor and delete commands.
#include "GuiTestEnv.h"

#include "LocalPane.h"
#include "QuenfallMain.h"
#include "TzFileListBox.h"
#include "TzFolderTree.h"
#include "TzHeaderGrid.h"
#include "TzListBox.h"
#include "Tz_desktop.h"
#include "Tz_text.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <ctime>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

// Fixture for the local pane. Tests lay out files under Root, build the window themselves (so
// settings can be written first) and check its rows. A row is one string of fields split by
// TzSepRecord: 1 the sort key, 2 the name, 3 the size in bytes, 4 the time. Message boxes, started
// programs and opened files are checked through the records Boxes, Runs and Opened.
class LocalPane : public DesktopSpyTest {
protected:
    void SetUp() override
    {
        DesktopSpyTest::SetUp();
        Root = TempRoot() + "files";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Root)));
    }

    // A file of size bytes whose modification time is the given local time.
    static void MakeFile(const std::string& path, int64_t size, int year = 2024, int mon = 3, int day = 5,
                         int hour = 14, int min = 7)
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path;
        f.write(QByteArray(qsizetype(size), 'x'));
        f.close();
        // tm counts years from 1900 and months from 0, so March 2024 is 124 and 2. With tm_isdst =
        // -1 mktime finds out itself whether summer time holds, so the pane shows the hour given
        // here. utime comes after close(), as a later write would set the time anew.
        tm lt{};
        lt.tm_year = year - 1900;
        lt.tm_mon = mon - 1;
        lt.tm_mday = day;
        lt.tm_hour = hour;
        lt.tm_min = min;
        lt.tm_isdst = -1;
        utimbuf t{mktime(&lt), mktime(&lt)};
        ASSERT_EQ(::utime(path.c_str(), &t), 0);
    }

    // Names in the order the user sees them.
    static std::vector<std::string> Shown(const Tf_QuenfallMain& w)
    {
        std::vector<std::string> out;
        // Items stay in ascending order in the box; EntryOf turns a visible row into its item, so
        // with four files sorted downwards row 0 yields item 3.
        for (int r = 0; r < w.lbHomeFiles->Count(); ++r)
            out.push_back(GetFieldStr(TzSepRecord, w.lbHomeFiles->Item(w.LocalPane->EntryOf(r)), 2));
        return out;
    }
    static std::string Field(const Tf_QuenfallMain& w, const std::string& name, int n)
    {
        // Searches the stored items by name, whatever the sort order. The text for a missing row
        // keeps it apart from an empty field, which is a valid sort key.
        for (const std::string& row : w.lbHomeFiles->Items())
            if (GetFieldStr(TzSepRecord, row, 2) == name)
                return GetFieldStr(TzSepRecord, row, n);
        return "<no row>";
    }
    // Presses the header cell of a column (-1: right of the last column).
    static void ClickHeader(Tf_QuenfallMain& w, int col)
    {
        TzHeaderGrid* g = w.sgHomeFiles;
        // x is the sum of the widths left of the column plus half its own. For -1 all widths are
        // summed and 5 added, which lands in the strip of 30 pixels that the name column leaves
        // free.
        int x = 0;
        for (int c = 0; c < (col < 0 ? g->ColCount() : col); ++c)
            x += g->ColWidth(c);
        x += col < 0 ? 5 : g->ColWidth(col) / 2;
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    }
    static void PressEnter(QWidget* target) { QTest::keyClick(target, Qt::Key_Return); }

    std::string Root;
};

} // namespace

TEST_F(LocalPane, StartFolderIsListedWithItsRows)
{
    MakeFile(Root + "/b.txt", 1536, 2024, 3, 5, 14, 7);
    MakeFile(Root + "/A.htm", 9);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Root + "/sub")));
    WriteIni("Optionen", "Compdir", Root);
    Tf_QuenfallMain w;
    EXPECT_EQ(w.flb1->Directory(), Root);
    EXPECT_EQ(w.edCompDir->text().toStdString(), Root);
    // Plain files only, sorted by name without regard to case.
    EXPECT_EQ(Shown(w), (std::vector<std::string>{"A.htm", "b.txt"}));
    EXPECT_EQ(w.lbHomeFiles->Item(1), std::string("b.txt\x01"
                                                  "b.txt\x01"
                                                  "1536\x01"
                                                  "05.03.2024  14:07"));
    EXPECT_EQ(w.LocalPane->TotalSizeText, GetSizeStr(1545));
    EXPECT_EQ(w.lbHomeFiles->ItemIndex(), 0);
    EXPECT_TRUE(w.lbHomeFiles->Selected(0));
    EXPECT_EQ(w.pnCompFileInfo->text().toStdString(), "Datei 1 von 2 ( Alle: " + GetSizeStr(1545) + ")");
    EXPECT_EQ(w.TVDir->currentIndex().data().toString(), QStringLiteral("files"));
    // A screen reader reads what the row shows.
    const QModelIndex row1 = w.lbHomeFiles->model()->index(1, 0);
    EXPECT_EQ(row1.data(Qt::AccessibleTextRole).toString().toStdString(),
              "b.txt, .txt, " + GetSizeStr(1536) + ", 05.03.2024  14:07");
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(LocalPane, StoredSortColumnAndDirectionApplyAtStartAndAreStoredAtExit)
{
    MakeFile(Root + "/small", 1);
    MakeFile(Root + "/big", 300);
    MakeFile(Root + "/mid", 20);
    WriteIni("Optionen", "Compdir", Root);
    WriteIni("Optionen", "HomeSuchfilter", "Größe");
    // 0 stands for descending order, so the file of 300 bytes comes first.
    WriteIni("Optionen", "HomeDownSort", "0");
    {
        Tf_QuenfallMain w;
        EXPECT_EQ(Shown(w), (std::vector<std::string>{"big", "mid", "small"}));
        // A click on another column keeps the direction, hence Name with 0 in the settings below.
        // The window writes them when it is destroyed at the end of this block, so they are read
        // only after it.
        ClickHeader(w, 0);
        w.GotoDir(TempRoot());
    }
    EXPECT_EQ(Ini("Optionen", "HomeSuchfilter"), "Name");
    EXPECT_EQ(Ini("Optionen", "HomeDownSort"), "0");
    EXPECT_EQ(Ini("Optionen", "Compdir"), TempRoot().substr(0, TempRoot().size() - 1));
}

TEST_F(LocalPane, SortKeysAndDirectionOfEachColumn)
{
    MakeFile(Root + "/c.TXT", 100, 2023, 1, 2, 3, 4);
    MakeFile(Root + "/a.txt", 9, 2025, 6, 7, 8, 9);
    MakeFile(Root + "/b.dat", 10, 2024, 12, 31, 23, 59);
    MakeFile(Root + "/noext", 10, 2024, 12, 31, 23, 58);
    Tf_QuenfallMain w;
    w.GotoDir(Root);
    ASSERT_EQ(w.lbHomeFiles->Count(), 4);
    EXPECT_EQ(w.LocalPane->Sort.Column, "Name");

    const struct {
        int col; // header cell clicked, -1 right of the last one
        std::string column;
        std::vector<std::string> ascending;
        std::string keyOfA, keyOfNoext;
    } cases[] = {
        {1, "Typ", {"noext", "b.dat", "a.txt", "c.TXT"}, ".txt", ""},
        {2, "Größe", {"a.txt", "b.dat", "noext", "c.TXT"}, "00000000009", "00000000010"},
        {3, "Datum", {"c.TXT", "noext", "b.dat", "a.txt"}, "2025060708:09", "2024123123:58"},
        {0, "Name", {"a.txt", "b.dat", "c.TXT", "noext"}, "a.txt", "noext"},
        {-1, "Größe", {"a.txt", "b.dat", "noext", "c.TXT"}, "00000000009", "00000000010"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column + " " + std::to_string(c.col));
        ClickHeader(w, c.col);
        EXPECT_EQ(w.LocalPane->Sort.Column, c.column);
        EXPECT_TRUE(w.LocalPane->Sort.Down); // another column keeps the direction
        EXPECT_EQ(Field(w, "a.txt", 1), c.keyOfA);
        EXPECT_EQ(Field(w, "noext", 1), c.keyOfNoext);
        EXPECT_EQ(Shown(w), c.ascending);
        // The same cell again shows the reverse, a third time ascending again.
        ClickHeader(w, c.col);
        EXPECT_FALSE(w.LocalPane->Sort.Down);
        std::vector<std::string> desc(c.ascending.rbegin(), c.ascending.rend());
        EXPECT_EQ(Shown(w), desc);
        EXPECT_EQ(w.lbHomeFiles->ItemIndex(), 0);
        EXPECT_EQ(w.LocalPane->CurrentFilePath(), Root + "/" + desc[0]);
        EXPECT_EQ(w.lbHomeFiles->Item(w.LocalPane->EntryOf(0)), w.lbHomeFiles->Item(3));
        ClickHeader(w, c.col);
        EXPECT_TRUE(w.LocalPane->Sort.Down);
        EXPECT_EQ(Shown(w), c.ascending);
    }
    // A sort column of another name takes the previous row's key: all keys empty, so
    // the rows fall in name order.
    w.LocalPane->Sort.Column = "Anders";
    w.dir1Change();
    for (const std::string& row : w.lbHomeFiles->Items())
        EXPECT_EQ(GetFieldStr(TzSepRecord, row, 1), "");
    EXPECT_EQ(Shown(w), (std::vector<std::string>{"a.txt", "b.dat", "c.TXT", "noext"}));
}

TEST_F(LocalPane, MasksIgnoreLetterCaseAndCanBeTyped)
{
    for (const char* name : {"index.htm", "Readme.TXT", "page.html", "prog.exe", "noext"})
        MakeFile(Root + "/" + name, 1);
    Tf_QuenfallMain w;
    w.GotoDir(Root);
    // The wanted names stand in display order, which ignores case: Readme.TXT comes last, after
    // prog.exe. *.htm does not take in page.html, and *.* takes in noext although it has no dot.
    const struct {
        const char* mask;
        std::vector<std::string> want;
    } cases[] = {
        {"*.HTM", {"index.htm"}},
        {"*.htm;*.txt", {"index.htm", "Readme.TXT"}},
        {" *.exe ; *.html", {"page.html", "prog.exe"}},
        {"*.zip", {}},
        {"*.*", {"index.htm", "noext", "page.html", "prog.exe", "Readme.TXT"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        w.edCompFilter->setCurrentText(QString::fromUtf8(c.mask));
        w.edCompFilterKeyUp(Qt::Key_Return);
        // Mask() keeps the text as typed, blanks included; they are dropped only for matching.
        EXPECT_EQ(w.flb1->Mask(), c.mask);
        EXPECT_EQ(Shown(w), c.want);
    }
    // Typed and entered with the keyboard.
    w.edCompFilter->lineEdit()->clear();
    QTest::keyClicks(w.edCompFilter->lineEdit(), QStringLiteral("*.htm;*.TXT"));
    PressEnter(w.edCompFilter->lineEdit());
    EXPECT_EQ(Shown(w), (std::vector<std::string>{"index.htm", "Readme.TXT"}));
    // Choosing an entry of the box applies it; "*.*" resets.
    w.edCompFilter->setCurrentIndex(w.edCompFilter->findText(QStringLiteral("*.exe")));
    w.edCompFilterClick();
    EXPECT_EQ(Shown(w), std::vector<std::string>{"prog.exe"});
    QTest::mouseClick(w.sAllHome, Qt::LeftButton);
    EXPECT_EQ(w.edCompFilter->currentText(), QStringLiteral("*.*"));
    EXPECT_EQ(w.lbHomeFiles->Count(), 5);
    // Other keys than Enter do nothing.
    w.edCompFilter->setCurrentText(QStringLiteral("*.htm"));
    // The box now reads *.htm, yet the list keeps all 5 files, as a changed text alone does not
    // apply a mask.
    w.edCompFilterKeyUp(Qt::Key_A);
    EXPECT_EQ(w.lbHomeFiles->Count(), 5);
}

TEST_F(LocalPane, InformationLineAndEmptyFolder)
{
    for (int i = 1; i <= 12; ++i)
        MakeFile(Root + "/f" + (i < 10 ? "0" : "") + std::to_string(i), 128);
    const std::string empty = TempRoot() + "empty";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(empty)));
    Tf_QuenfallMain w;
    w.GotoDir(Root);
    ASSERT_EQ(w.lbHomeFiles->Count(), 12);
    const QRect third = w.lbHomeFiles->visualRect(w.lbHomeFiles->model()->index(2, 0));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(w.lbHomeFiles->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(w.lbHomeFiles->ItemIndex(), 2);
    const std::string third12 = "Datei 3 von 12 ( Alle: " + GetSizeStr(1536) + ")";
    EXPECT_EQ(w.pnCompFileInfo->text().toStdString(), third12);

    w.GotoDir(empty);
    EXPECT_EQ(w.lbHomeFiles->Count(), 0);
    EXPECT_EQ(w.LocalPane->TotalSizeText, GetSizeStr(0));
    EXPECT_EQ(w.pnCompFileInfo->text().toStdString(), third12); // keeps its last text
    EXPECT_EQ(w.edCompDir->text().toStdString(), empty);
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(LocalPane, TypedFolderChooserAndTreeReachOtherFolders)
{
    const std::string a = Root + "/a", b = Root + "/b", c = Root + "/b/c d";
    for (const std::string& d : {a, b, c, Root + "/.hidden"})
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(d)));
    MakeFile(b + "/in-b.txt", 1);
    MakeFile(c + "/in-c.txt", 1);
    WriteIni("Optionen", "Compdir", a);
    Tf_QuenfallMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.flb1->Directory(), a);

    // The tree shows the sibling of the start folder (and no hidden folder); a click goes there.
    QTreeView* tv = w.TVDir;
    const QModelIndex aIx = tv->currentIndex();
    ASSERT_EQ(aIx.data().toString(), QStringLiteral("a"));
    const QModelIndex parent = aIx.parent();
    QStringList siblings;
    for (int r = 0; r < tv->model()->rowCount(parent); ++r)
        siblings << tv->model()->index(r, 0, parent).data().toString();
    EXPECT_EQ(siblings, (QStringList{"a", "b"}));
    const QModelIndex bIx = tv->model()->index(1, 0, parent);
    // visualRect gives a usable click position only for a row inside the viewport, hence the
    // scroll first.
    tv->scrollTo(bIx);
    QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, tv->visualRect(bIx).center());
    EXPECT_EQ(w.flb1->Directory(), b);
    EXPECT_EQ(Shown(w), std::vector<std::string>{"in-b.txt"});
    // Its subfolders are read when it is opened.
    tv->expand(bIx);
    ASSERT_EQ(tv->model()->rowCount(bIx), 1);
    EXPECT_EQ(tv->model()->index(0, 0, bIx).data().toString(), QStringLiteral("c d"));

    // A typed folder is entered on Enter; a missing one is ignored without a word.
    w.edCompDir->setText(QString::fromStdString(c));
    PressEnter(w.edCompDir);
    EXPECT_EQ(w.flb1->Directory(), c);
    EXPECT_EQ(Shown(w), std::vector<std::string>{"in-c.txt"});
    EXPECT_EQ(w.LocalPane->Tree()->SelectedPath().toStdString(), c);
    w.edCompDir->setText(QString::fromStdString(Root + "/missing"));
    PressEnter(w.edCompDir);
    EXPECT_EQ(w.flb1->Directory(), c);
    EXPECT_EQ(Shown(w), std::vector<std::string>{"in-c.txt"});

    // The folder chooser starts at the field's folder and goes to the chosen one.
    w.edCompDir->setText(QString::fromStdString(c));
    // ModalAnswer plays the user while the dialog is open: it checks the start folder, picks a and
    // accepts. It refers to local strings of this test, so it must not be called after they are
    // gone; the one set further down captures nothing.
    ModalAnswer = [&](QDialog& d) {
        auto* fd = qobject_cast<QFileDialog*>(&d);
        EXPECT_NE(fd, nullptr);
        EXPECT_EQ(fd->windowTitle(), QStringLiteral("Verzeichnis wählen:"));
        EXPECT_EQ(fd->directory().absolutePath().toStdString(), c);
        fd->selectFile(QString::fromStdString(a));
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(w.bnGetFolder, Qt::LeftButton);
    EXPECT_EQ(w.flb1->Directory(), a);
    EXPECT_EQ(w.edCompDir->text().toStdString(), a);
    EXPECT_EQ(w.LocalPane->Tree()->SelectedPath().toStdString(), a);
    ModalAnswer = [](QDialog&) { return int(QDialog::Rejected); };
    w.SpeedButton1Click();
    EXPECT_EQ(w.flb1->Directory(), a);

    // A hidden folder that is entered shows in the tree.
    w.GotoDir(Root + "/.hidden");
    EXPECT_EQ(w.LocalPane->Tree()->SelectedPath().toStdString(), Root + "/.hidden");
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(LocalPane, FolderThatVanishesOrCannotBeReadGivesOneMessage)
{
    const std::string gone = Root + "/gone";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(gone)));
    MakeFile(gone + "/x.txt", 5);
    Tf_QuenfallMain w;
    w.GotoDir(gone);
    ASSERT_EQ(w.lbHomeFiles->Count(), 1);
    // The folder is removed behind the window's back; the next refresh notices it, empties the
    // list and reports it once.
    ASSERT_TRUE(QDir(QString::fromStdString(gone)).removeRecursively());
    w.LocalRefresh();
    EXPECT_EQ(w.lbHomeFiles->Count(), 0);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Boxes[0].text.contains(QStringLiteral("existiert nicht mehr"))) << Boxes[0].text.toStdString();
    EXPECT_TRUE(Boxes[0].text.contains(QString::fromStdString(gone)));

    // Without the right to read it (root reads every folder, so that case needs a user).
    if (::geteuid() == 0)
        return;
    const std::string locked = Root + "/locked";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(locked)));
    MakeFile(locked + "/y.txt", 5);
    // Mode 0 takes all rights from the owner as well. They are given back straight after GotoDir
    // and before the checks, so a failing check cannot leave a folder that is hard to remove.
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    Boxes.clear();
    w.GotoDir(locked);
    ::chmod(locked.c_str(), 0700);
    EXPECT_EQ(w.lbHomeFiles->Count(), 0);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Boxes[0].text.contains(QStringLiteral("Keine Berechtigung")));
}

TEST_F(LocalPane, DeleteAsksThenRemovesTheCurrentRowsFile)
{
    for (const char* name : {"a", "b", "c", "d"})
        MakeFile(Root + "/" + name, 1);
    Tf_QuenfallMain w;
    w.GotoDir(Root);
    // No: nothing happens.
    w.lbHomeFiles->SetItemIndex(1);
    BoxAnswer = QMessageBox::No;
    w.Lschen1Click();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].text.toStdString(), "Datei " + Root + "/b wirklich löschen?");
    EXPECT_EQ(Boxes[0].icon, QMessageBox::Question);
    EXPECT_EQ(Boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(w.lbHomeFiles->Count(), 4);

    // Delete key with three rows selected: one question, for the current row only;
    // the row that followed becomes current.
    BoxAnswer = QMessageBox::Yes;
    Boxes.clear();
    w.lbHomeFiles->SetItemIndex(1);
    w.lbHomeFiles->SetSelected(2, true);
    w.lbHomeFiles->SetSelected(3, true);
    QTest::keyClick(w.lbHomeFiles, Qt::Key_Delete);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Root + "/b")));
    EXPECT_EQ(Shown(w), (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_EQ(w.lbHomeFiles->ItemIndex(), 1);
    EXPECT_EQ(w.pnCompFileInfo->text().left(13), QStringLiteral("Datei 2 von 3"));

    // The last row: afterwards the first row is current.
    w.lbHomeFiles->SetItemIndex(2);
    w.Lschen1Click();
    EXPECT_EQ(Shown(w), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(w.lbHomeFiles->ItemIndex(), 0);

    // In descending order the current row maps to its entry.
    w.LocalPane->Sort.Down = false;
    w.dir1Change();
    EXPECT_EQ(w.LocalPane->CurrentFilePath(), Root + "/c");
    Boxes.clear();
    w.Lschen1Click();
    EXPECT_EQ(Boxes.at(0).text.toStdString(), "Datei " + Root + "/c wirklich löschen?");
    EXPECT_EQ(Shown(w), std::vector<std::string>{"a"});

    // No current row: nothing at all.
    w.lbHomeFiles->SetItemIndex(-1);
    Boxes.clear();
    w.Lschen1Click();
    w.OpenFileClick();
    w.OpenWithNotepadClick();
    EXPECT_TRUE(Boxes.empty());
    EXPECT_TRUE(Runs.empty());
    EXPECT_TRUE(Opened.empty());
}

TEST_F(LocalPane, DeletingALinkKeepsItsTarget)
{
    const std::string target = TempRoot() + "target.txt";
    MakeFile(target, 3);
    ASSERT_EQ(::symlink(target.c_str(), (Root + "/link.txt").c_str()), 0);
    ASSERT_EQ(::symlink((TempRoot() + "nowhere").c_str(), (Root + "/dangling").c_str()), 0);
    Tf_QuenfallMain w;
    w.GotoDir(Root);
    // A link to a file is listed with the file's size; a link to nothing is still listed.
    EXPECT_EQ(Shown(w), (std::vector<std::string>{"dangling", "link.txt"}));
    // 3 is the size of the target, not of the link, whose own size is the length of the path it
    // holds.
    EXPECT_EQ(Field(w, "link.txt", 3), "3");
    BoxAnswer = QMessageBox::Yes;
    // The lower row goes first, so row 0 is still dangling for the second deletion.
    w.lbHomeFiles->SetItemIndex(1);
    w.Lschen1Click();
    w.lbHomeFiles->SetItemIndex(0);
    w.Lschen1Click();
    EXPECT_EQ(w.lbHomeFiles->Count(), 0);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(target)));
    struct stat st {};
    // lstat looks at the link itself and does not follow it, so a failure here means the link is
    // gone.
    EXPECT_NE(::lstat((Root + "/link.txt").c_str(), &st), 0);
}

TEST_F(LocalPane, OpenAndEditorGetThePathAsOneArgument)
{
    // Blank, semicolon and $( ) would be split or run by a shell, so the name arrives whole only
    // if the path is passed as one argument.
    const std::string name = "a b;$(x).txt";
    MakeFile(Root + "/" + name, 1);
    // A stand-in gedit on the search path, so the editor choice is the installed one.
    const std::string bin = TempRoot() + "bin";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(bin)));
    {
        QFile g(QString::fromStdString(bin + "/gedit"));
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        // A script that merely ends well; mode 0755 is what makes a search along PATH accept it.
        g.write("#!/bin/sh\nexit 0\n");
        g.close();
        ASSERT_EQ(::chmod((bin + "/gedit").c_str(), 0755), 0);
    }
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
    Tf_QuenfallMain w;
    w.GotoDir(Root);
    ASSERT_EQ(w.lbHomeFiles->Count(), 1);
    w.OpenWithNotepadClick();
    ASSERT_EQ(Runs.size(), 1u);
    EXPECT_EQ(Runs[0].program, QStringLiteral("gedit"));
    EXPECT_EQ(Runs[0].args, QStringList{QString::fromStdString(Root + "/" + name)});
    // An editor that cannot be started: the error box with the reason.
    StartOk = false;
    // StartOk = false makes the start fail, so only the error path is taken; PATH is put back
    // right after the last use of the editor.
    w.OpenWithNotepadClick();
    ::setenv("PATH", oldPath.c_str(), 1);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(Boxes[0].text.contains(QStringLiteral("gedit"))) << Boxes[0].text.toStdString();
    Boxes.clear();

    // "Öffnen" and the double click hand the file to the desktop.
    w.OpenFileClick();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QRect first = w.lbHomeFiles->visualRect(w.lbHomeFiles->model()->index(0, 0));
    QTest::mouseDClick(w.lbHomeFiles->viewport(), Qt::LeftButton, {}, first.center());
    ASSERT_EQ(Opened.size(), 2u);
    // toLocalFile undoes the escaping of the URL, so blank and $ must come back unchanged.
    for (const QUrl& u : Opened)
        EXPECT_EQ(u.toLocalFile().toStdString(), Root + "/" + name);
    EXPECT_TRUE(Boxes.empty());
}

TEST(LocalFileModel, MaskPatterns)
{
    // Case is ignored beyond ASCII too (Ä and ä). Empty parts between semicolons are skipped:
    // "*.htm; ;" still has one pattern, which x.zip fails, while " ; " has none left and lets it
    // pass, as the empty mask does with README.
    const struct {
        const char* name;
        const char* mask;
        bool match;
    } cases[] = {
        {"index.htm", "*.HTM", true},  {"INDEX.HTM", "*.htm", true}, {"a.html", "*.htm", false},
        {"README", "*.*", true},       {"README", "", true},         {"a.txt", "*.htm;*.txt", true},
        {"ÄRGER.TXT", "ä*.txt", true}, {"x.zip", "*.htm; ;", false}, {"x.zip", " ; ", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TzFileListBox::MatchesMask(c.name, c.mask), c.match) << c.name << " / " << c.mask;
}

// "Öffnen" and "Öffnen mit Notepad" where no application takes the file: a message says
// so and where the file is, whether the desktop refuses at once or its xdg-open reports
// the failure when it ends.
TEST_F(LocalPane, NoApplicationToOpenSaysSoAndWhere)
{
    MakeFile(Root + "/note.xyz", 1);
    // No gedit and no desktop database on the search path; xdg-open finds no program.
    const std::string bin = TempRoot() + "bin";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(bin)));
    {
        QFile f(QString::fromStdString(bin + "/xdg-open"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nexit 3\n");
        f.close();
        ASSERT_EQ(::chmod((bin + "/xdg-open").c_str(), 0755), 0);
    }
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", bin.c_str(), 1);
    Tf_QuenfallMain w;
    w.GotoDir(Root);
    ASSERT_EQ(w.lbHomeFiles->Count(), 1);
    w.lbHomeFiles->SetItemIndex(0);
    const QString expected =
        QStringLiteral("Es wurde kein Programm gefunden, das die Datei \"note.xyz\" öffnen kann.\n\n"
                       "Die Datei liegt hier: ") +
        QString::fromStdString(Root + "/note.xyz");
    {
        const TzScopedHandler refuse(Tz_SetUrlOpener, [](const QUrl&) { return false; });
        w.OpenFileClick();
        w.OpenWithNotepadClick();
    }
    ASSERT_EQ(Boxes.size(), 2u);
    for (const auto& b : Boxes)
        EXPECT_EQ(b.text, expected);
    Boxes.clear();

    // The desktop's own opener: xdg-open starts, then says it found no program.
    const TzScopedHandler real(Tz_SetUrlOpener, TzUrlOpener());
    w.OpenFileClick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Boxes.empty(); }, 10000));
    ::setenv("PATH", oldPath.c_str(), 1);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].text, expected);
    EXPECT_TRUE(Runs.empty());
}
