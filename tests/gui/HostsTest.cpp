// The host manager and the host list of the main window: the profile file written
// byte for byte, the remembered choice, and what a click, a double click and the
// "Auswahl..." button put into the window's fields.
#include "GuiTestEnv.h"

#include "HostList.h"
#include "HostsDialog.h"
#include "QuenfallMain.h"
#include "TzFileListBox.h"
#include "TzListBox.h"
#include "Tz_hosts.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <fstream>
#include <sstream>

namespace {

// The host list's requests are watched here, not carried out: the profiles name hosts
// that must never be contacted.
void DetachConnection(Tf_QuenfallMain& w)
{
    // Passing nullptr as the slot cuts every connection from the signal to w, including lambdas
    // that name w as their context. Call this right after the window is built, before a test
    // connects its own lambda, or that lambda is cut as well.
    QObject::disconnect(w.HostList, &TQfHostList::connectRequested, &w, nullptr);
    QObject::disconnect(w.HostList, &TQfHostList::disconnectRequested, &w, nullptr);
}

// The arguments follow the member order of TzHostProfile, both folders before both masks. The
// dialog's tab order differs: there the server mask comes before the local folder.
std::string Rec(const std::string& host, const std::string& user, const std::string& pass, const std::string& sdir,
                const std::string& ldir, const std::string& smask, const std::string& lmask)
{
    return TzHostProfile{host, user, pass, sdir, ldir, smask, lmask}.ToRecord();
}

// Reads in binary mode so that the bytes compare exactly. A missing file also gives an empty
// string, so a test that expects "" has to check separately that the file exists.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Call it before the dialog or window is built, since both fill their lists on construction. A
// failed ASSERT leaves only this helper, not the test that called it.
void StoreHosts(const std::vector<std::string>& records)
{
    std::string error;
    ASSERT_TRUE(Tz_SaveHostRecords(records, &error)) << error;
}

QString AccessibleRowText(TzListBox* list, int row)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
    if (!iface || row >= iface->childCount())
        return QStringLiteral("<none>");
    return iface->child(row)->text(QAccessible::Name);
}

// visualRect works in viewport coordinates, so mouse events at this point must go to
// list->viewport(), not to the list itself.
QPoint RowCenter(TzListBox* list, int row) { return list->visualRect(list->model()->index(row, 0)).center(); }

// A double click as the window system delivers it: press, release, press, double
// click, release.
void DoubleClickRow(TzListBox* list, int row)
{
    QWidget* vp = list->viewport();
    const QPoint at = RowCenter(list, row);
    // The last argument makes QTest wait 300 ms before it sends this press, which sets the
    // sequence apart from a click made just before.
    QTest::mousePress(vp, Qt::LeftButton, {}, at, 300);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, at);
    QTest::mousePress(vp, Qt::LeftButton, {}, at);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and its handlers have finished when the call returns.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(vp, &dbl);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, at);
}

// Writes all seven fields, so an empty member clears what an earlier step left behind.
void FillFields(Tf_Hosts& d, const TzHostProfile& p)
{
    d.edFTPHost->setText(QString::fromStdString(p.Host));
    d.edUserID->setText(QString::fromStdString(p.User));
    d.edPassword->setText(QString::fromStdString(p.Password));
    d.edDirServer->setText(QString::fromStdString(p.ServerDir));
    d.edDirComputer->setText(QString::fromStdString(p.LocalDir));
    d.edServerMask->setText(QString::fromStdString(p.ServerMask));
    d.edCompMask->setText(QString::fromStdString(p.LocalMask));
}

// Same order as Rec, so a result can be compared with a profile member by member. The password
// comes from text(), which is the real value; displayText() would give the asterisks.
std::vector<QString> Fields(const Tf_Hosts& d)
{
    return {d.edFTPHost->text(),     d.edUserID->text(),     d.edPassword->text(), d.edDirServer->text(),
            d.edDirComputer->text(), d.edServerMask->text(), d.edCompMask->text()};
}

} // namespace

using HostManager = GuiTest;

TEST_F(HostManager, OpensEmptyWithTheWindowsConnectionFields)
{
    Tf_Hosts d(nullptr, QStringLiteral("ftp.example.org:2121"), QStringLiteral("anna"), QStringLiteral("geheim"));
    EXPECT_EQ(d.objectName(), QStringLiteral("f_Hosts"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("FTP-Hosts wählen"));
    EXPECT_EQ(d.lbHosts->Count(), 0);
    EXPECT_EQ(d.lbHosts->ItemHeight(), 18);
    EXPECT_TRUE(d.lbHosts->Sorted());
    EXPECT_FALSE(d.bnSaveChanges->isEnabled());
    EXPECT_EQ(d.edFTPHost->text(), QStringLiteral("ftp.example.org:2121"));
    EXPECT_EQ(d.edUserID->text(), QStringLiteral("anna"));
    // One asterisk for each of the six letters of "geheim": the field holds the password but does
    // not show it.
    EXPECT_EQ(d.edPassword->displayText(), QStringLiteral("******"));
    EXPECT_FALSE(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    // Buttons keep their captions; every field is named by its label.
    const std::pair<QPushButton*, const char*> buttons[] = {
        {d.bnAdd, "Hinzufügen"},   {d.bnDelete, "Löschen"},   {d.bnSaveChanges, "Änderungen speichern"},
        {d.BitBtn1, "&Schließen"}, {d.bnDirect, "Verbinden"}, {d.bnSelect, "Auswählen"},
        {d.bnDir, "..."}};
    for (const auto& [b, caption] : buttons)
        EXPECT_EQ(b->text(), QString::fromUtf8(caption));
    const std::pair<QLineEdit*, const char*> fields[] = {{d.edFTPHost, "FTP - Host:"},
                                                         {d.edUserID, "Benutzer:"},
                                                         {d.edPassword, "Kennwort:"},
                                                         {d.edDirServer, "Verz. auf Server:"},
                                                         {d.edServerMask, "Server-Dateimaske:"},
                                                         {d.edDirComputer, "Verz. auf Computer:"},
                                                         {d.edCompMask, "Lokale Dateimaske:"}};
    for (const auto& [ed, label] : fields)
        EXPECT_EQ(QAccessible::queryAccessibleInterface(ed)->text(QAccessible::Name), QString::fromUtf8(label))
            << ed->objectName().toStdString();
    EXPECT_EQ(d.lbWebserver->text(), QStringLiteral("Webserver"));
    EXPECT_EQ(d.lbHeimcomputer->text(), QStringLiteral("Heimcomputer"));
    EXPECT_EQ(d.lbNote->text(), QStringLiteral("(Alle Angaben werden verschlüsselt gespeichert)"));

    // Tab order: list, the seven fields, add, delete, save changes.
    QWidget* expected[] = {d.lbHosts,       d.edFTPHost,  d.edUserID, d.edPassword, d.edDirServer,  d.edServerMask,
                           d.edDirComputer, d.edCompMask, d.bnAdd,    d.bnDelete,   d.bnSaveChanges};
    // The focus chain also holds widgets that Tab does not reach, so the inner loop skips those
    // without the TabFocus bit. Each pair is checked on its own: any other widget that takes Tab
    // between two expected ones fails at that index. What follows bnSaveChanges is not checked.
    for (size_t i = 1; i < std::size(expected); ++i) {
        QWidget* next = expected[i - 1]->nextInFocusChain();
        while (next && !(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        EXPECT_EQ(next, expected[i]) << i;
    }
}

// One dialog serves the whole test, and each step starts from the list, selection and file the
// previous one left, so the steps cannot be reordered. The spy's running count shows which steps
// announce a change: 1 after the first add, 3 after the third, 4 after the save.
TEST_F(HostManager, AddChangeAndDeleteWriteTheProfileFileByteForByte)
{
    const std::string path = Tz_HostsFilePath();
    Tf_Hosts d(nullptr, {}, {}, {});
    QSignalSpy changed(&d, &Tf_Hosts::HostsChanged);

    // No host: the message, nothing added, no file.
    d.bnAdd->click();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].text, QStringLiteral("Bitte geben Sie eine Serveradresse an!"));
    EXPECT_EQ(d.lbHosts->Count(), 0);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)));

    // "ab" and six empty fields: a and b shifted down by the odd key bytes Q and M,
    // reversed behind the six separators.
    FillFields(d, {"ab", "", "", "", "", "", ""});
    d.bnAdd->click();
    // In the reversed record b comes first and is stored as a (0x62 to 0x61), then a is stored as
    // a backquote (0x61 to 0x60). The literal is split because a hex escape takes every hex digit
    // that follows: written in one piece, the last \x01 would swallow the a.
    EXPECT_EQ(FileBytes(path), std::string("\x01\x01\x01\x01\x01\x01"
                                           "a`\n"));
    // The button is on although no entry is selected: it depends on the list having entries, not
    // on the selection. That is why the click without a selection further down really reaches the
    // handler.
    EXPECT_TRUE(d.bnSaveChanges->isEnabled());
    EXPECT_EQ(d.lbHosts->ItemIndex(), -1); // the new entry is not selected
    EXPECT_EQ(d.edFTPHost->text(), QStringLiteral("ab"));
    EXPECT_EQ(changed.count(), 1);

    // A host with a port stays as typed, and the list keeps its sorted order.
    const TzHostProfile ftp{"ftp.example.org:2121", "anna", "geheim", "/htdocs", "/tmp", "*.html", ""};
    FillFields(d, ftp);
    d.bnAdd->click();
    // From here on the expected bytes are built with KRYPT itself, so the literal above is the
    // check that pins the encoding. The key must be the one the saving code uses.
    const std::string key = "QMWRTKVB7";
    EXPECT_EQ(FileBytes(path),
              KRYPT(Rec("ab", "", "", "", "", "", ""), key) + "\n" + KRYPT(ftp.ToRecord(), key) + "\n");
    std::vector<std::string> stored;
    // Reading the file back checks the other direction. The new profile is at index 1 because "ab"
    // sorts before "ftp.example.org:2121".
    ASSERT_TRUE(Tz_LoadHostRecords(stored));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(TzHostProfile::FromRecord(stored[1]), ftp);

    // Differing only in case: two rows in the list, one line in the file.
    const std::string before = FileBytes(path);
    FillFields(d, {"AB", "", "", "", "", "", ""});
    d.bnAdd->click();
    // From here on list rows and file lines no longer match by number: three rows stand for two
    // lines.
    EXPECT_EQ(d.lbHosts->Count(), 3);
    EXPECT_EQ(FileBytes(path), before);

    // Saving or deleting with no entry selected does nothing.
    d.bnSaveChanges->click();
    d.bnDelete->click();
    EXPECT_EQ(d.lbHosts->Count(), 3);
    // The three adds account for the count, the last of them although the file's bytes stayed the
    // same. Save and delete without a selection announced nothing.
    EXPECT_EQ(changed.count(), 3);

    // Change the selected entry.
    const int row = d.lbHosts->IndexOf(ftp.ToRecord());
    d.lbHosts->SetItemIndex(row);
    // Called directly, as this handler copies the selected entry into the fields; the test does
    // not rely on SetItemIndex to do it.
    d.lbHostsClick();
    EXPECT_EQ(Fields(d),
              (std::vector<QString>{"ftp.example.org:2121", "anna", "geheim", "/htdocs", "/tmp", "*.html", ""}));
    d.edUserID->setText(QStringLiteral("bert"));
    d.bnSaveChanges->click();
    TzHostProfile changedFtp = ftp;
    changedFtp.User = "bert";
    EXPECT_EQ(FileBytes(path),
              KRYPT(Rec("ab", "", "", "", "", "", ""), key) + "\n" + KRYPT(changedFtp.ToRecord(), key) + "\n");
    // The changed entry is still the selected one after saving. The delete that follows depends on
    // this.
    EXPECT_EQ(d.lbHosts->Item(d.lbHosts->ItemIndex()), changedFtp.ToRecord());
    EXPECT_EQ(changed.count(), 4);

    // Delete without asking; the fields keep the deleted values; after the last one
    // the file is empty and "Änderungen speichern" is off.
    d.bnDelete->click();
    EXPECT_EQ(d.edUserID->text(), QStringLiteral("bert"));
    EXPECT_EQ(FileBytes(path), KRYPT(Rec("ab", "", "", "", "", "", ""), key) + "\n");
    // Two passes, for "ab" and "AB". The button must stay on until the last entry is gone.
    while (d.lbHosts->Count() > 0) {
        EXPECT_TRUE(d.bnSaveChanges->isEnabled());
        d.lbHosts->SetItemIndex(0);
        d.bnDelete->click();
    }
    EXPECT_FALSE(d.bnSaveChanges->isEnabled());
    // Needed beside the next check, because FileBytes returns "" for a missing file too.
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path)));
    EXPECT_EQ(FileBytes(path), "");
    // Still the single message from the add without a host, so no later step, deleting included,
    // has shown a box.
    EXPECT_EQ(Boxes.size(), 1u);
}

TEST_F(HostManager, LastChoiceReselectsTheEntryOfTheLastClosing)
{
    StoreHosts({Rec("a.example", "ua", "", "/a", "", "", ""), Rec("b.example", "ub", "", "/b", "", "", ""),
                Rec("c.example", "uc", "", "/c", "", "", "")});
    {
        Tf_Hosts d(nullptr, {}, {}, {});
        EXPECT_EQ(d.lbHosts->ItemIndex(), 0); // nothing stored yet: the first entry
        EXPECT_EQ(d.edFTPHost->text(), QStringLiteral("a.example"));
        EXPECT_TRUE(d.bnSaveChanges->isEnabled());
        d.lbHosts->SetItemIndex(2);
        d.BitBtn1->click();
        EXPECT_EQ(d.result(), QDialog::Rejected);
    }
    EXPECT_EQ(Ini("Optionen", "LastChoice"), "2");

    struct Case {
        const char* stored;
        int selected;
        const char* host;
    };
    // With three entries stored, "2" selects the third. "-1" selects nothing, yet the fields show
    // the first entry. "7" is out of range and falls back to the first entry.
    for (const Case& c : {Case{"2", 2, "c.example"}, Case{"-1", -1, "a.example"}, Case{"7", 0, "a.example"}}) {
        WriteIni("Optionen", "LastChoice", c.stored);
        Tf_Hosts d(nullptr, {}, {}, {});
        EXPECT_EQ(d.lbHosts->ItemIndex(), c.selected) << c.stored;
        EXPECT_EQ(d.edFTPHost->text(), QString::fromUtf8(c.host)) << c.stored;
        // QDialog turns close() into a rejection only while it is visible, so the dialog is shown
        // first.
        d.show();
        d.lbHosts->SetItemIndex(-1);
        d.close(); // the close box too writes the choice
    }
    // Each pass closes with no selection and so stores -1; the next pass overwrites that with its
    // own start value.
    EXPECT_EQ(Ini("Optionen", "LastChoice"), "-1");
}

// DirectConnect is a global that outlives the dialog. Where a way of closing must set it, the case
// starts from the opposite value, so a handler that leaves it alone fails. "Schließen" starts with
// true to show that it changes nothing.
TEST_F(HostManager, ClosingWaysSetResultAndDirectConnect)
{
    StoreHosts({Rec("a.example", "", "", "", "", "", "")});
    struct Case {
        const char* how;
        int result;
        bool before, after; // DirectConnect before opening and after closing
    };
    for (const Case& c :
         {Case{"Auswählen", QDialog::Accepted, true, false}, Case{"Verbinden", QDialog::Accepted, false, true},
          Case{"Schließen", QDialog::Rejected, true, true}, Case{"Doppelklick", QDialog::Accepted, false, true}}) {
        DirectConnect = c.before;
        Tf_Hosts d(nullptr, {}, {}, {});
        d.show();
        // The double click needs a row that is laid out on screen, as its position is computed
        // from the row's rectangle.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        const std::string how = c.how;
        if (how == "Auswählen")
            d.bnSelect->click();
        else if (how == "Verbinden")
            d.bnDirect->click();
        else if (how == "Schließen")
            d.BitBtn1->click();
        else
            DoubleClickRow(d.lbHosts, 0);
        EXPECT_FALSE(d.isVisible()) << c.how;
        EXPECT_EQ(d.result(), c.result) << c.how;
        EXPECT_EQ(DirectConnect, c.after) << c.how;
    }
}

TEST_F(HostManager, FolderPickerFillsTheLocalFolder)
{
    Tf_Hosts d(nullptr, {}, {}, {});
    const QString folder = QString::fromStdString(TempRoot() + "home");
    QDir().mkpath(folder);
    // This handler takes the place of running the dialog: it prepares the picker and returns the
    // result as if the user had confirmed. An ASSERT cannot be used in a lambda that returns int,
    // hence EXPECT followed by the if.
    ModalAnswer = [&](QDialog& dlg) {
        auto* picker = qobject_cast<QFileDialog*>(&dlg);
        EXPECT_NE(picker, nullptr);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Bitte Verzeichnis wählen"));
        if (picker)
            picker->setDirectory(folder);
        return int(QDialog::Accepted);
    };
    d.bnDir->click();
    // cleanPath removes trailing and doubled slashes, so only the folder itself is compared.
    EXPECT_EQ(QDir::cleanPath(d.edDirComputer->text()), QDir::cleanPath(folder));

    ModalAnswer = [](QDialog&) { return int(QDialog::Rejected); };
    d.edDirComputer->setText(QStringLiteral("/unchanged"));
    d.bnDir->click();
    EXPECT_EQ(d.edDirComputer->text(), QStringLiteral("/unchanged"));
}

class HostList : public GuiTest {
protected:
    void SetUp() override
    {
        // The base must run first, because TempRoot() reads the temporary home that it creates.
        // TempRoot() ends with a slash, so names are appended directly.
        GuiTest::SetUp();
        Home = QString::fromStdString(TempRoot() + "home/sites");
        QDir().mkpath(Home);
    }
    QString Home;
};

TEST_F(HostList, FilledAtStartAndReadAsShown)
{
    // Stored in reverse of the expected order, so the rows below also show that the list sorts.
    // Each row shows host and server folder; an empty folder leaves "( )", and neither user nor
    // password appears.
    StoreHosts(
        {Rec("ftp.example.org:2121", "anna", "x", "/htdocs", "", "", ""), Rec("b.example", "", "", "", "", "", "")});
    Tf_QuenfallMain w;
    DetachConnection(w);
    ASSERT_EQ(w.lbHosts->Count(), 2);
    EXPECT_EQ(w.lbHosts->ItemHeight(), 18);
    EXPECT_EQ(AccessibleRowText(w.lbHosts, 0), QStringLiteral("b.example ( )"));
    EXPECT_EQ(AccessibleRowText(w.lbHosts, 1), QStringLiteral("ftp.example.org:2121 (/htdocs )"));
    EXPECT_EQ(w.lbHosts->ItemIndex(), -1);
    EXPECT_TRUE(w.edFTPHost->text().isEmpty()); // nothing is chosen by itself
}

TEST_F(HostList, ClickFillsTheFieldsAndDoubleClickWarnsThenConnects)
{
    // This folder is never created, unlike Home, which the fixture makes.
    const std::string missing = TempRoot() + "gone";
    StoreHosts({Rec("a.example", "ua", "pa", "/pub", Home.toStdString(), "*.txt", "*.png"),
                Rec("b.example", "ub", "pb", "/www", missing, "", "")});
    Tf_QuenfallMain w;
    DetachConnection(w);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QSignalSpy connects(w.HostList, &TQfHostList::connectRequested);
    QSignalSpy gotos(w.HostList, &TQfHostList::gotoLocalDir);
    QWidget* vp = w.lbHosts->viewport();

    // A local folder that is gone: every field filled, the local pane left alone, no word.
    QTest::mouseClick(vp, Qt::LeftButton, {}, RowCenter(w.lbHosts, 1));
    EXPECT_EQ(w.edFTPHost->text(), QStringLiteral("b.example"));
    EXPECT_EQ(w.edUserID->text(), QStringLiteral("ub"));
    EXPECT_EQ(w.edPassword->text(), QStringLiteral("pb"));
    EXPECT_EQ(w.edCurDir->text(), QStringLiteral("/www"));
    EXPECT_EQ(w.edCompDir->text(), QString::fromStdString(missing));
    EXPECT_EQ(w.edServerFilter->currentText(), QStringLiteral("*.*")); // the profile's mask is empty
    EXPECT_TRUE(gotos.isEmpty());
    EXPECT_TRUE(Boxes.empty());
    EXPECT_TRUE(connects.isEmpty());

    QTest::mouseClick(vp, Qt::LeftButton, {}, RowCenter(w.lbHosts, 0));
    EXPECT_EQ(w.edServerFilter->currentText(), QStringLiteral("*.txt"));
    EXPECT_EQ(w.edCompFilter->currentText(), QStringLiteral("*.png"));
    // One request after two clicks: only the entry whose local folder exists moves the local pane.
    ASSERT_EQ(gotos.size(), 1);
    EXPECT_EQ(gotos[0][0].toString(), Home);
    EXPECT_TRUE(connects.isEmpty());

    // Double click: the message about the folder, then the connection with the
    // profile's fields in place. What the connection changes stays changed.
    std::vector<QString> atConnect;
    size_t boxesAtConnect = 0;
    // The lambda runs inside the double click, at the moment of the request, so it captures the
    // fields and the number of boxes as a connection would find them. Its change to edCurDir shows
    // whether the rest of the double click fills the fields again.
    QObject::connect(w.HostList, &TQfHostList::connectRequested, &w, [&] {
        atConnect = {w.edFTPHost->text(), w.edUserID->text(), w.edPassword->text(), w.edCurDir->text()};
        boxesAtConnect = Boxes.size();
        w.edCurDir->setText(QStringLiteral("/home/ub"));
    });
    DoubleClickRow(w.lbHosts, 1);
    ASSERT_EQ(connects.size(), 1);
    EXPECT_EQ(atConnect, (std::vector<QString>{"b.example", "ub", "pb", "/www"}));
    // The box was already there when the connection was requested, so the message comes first. Its
    // closing does not hold back the connection.
    ASSERT_EQ(boxesAtConnect, 1u);
    EXPECT_EQ(Boxes[0].text,
              QString::fromStdString(missing) + QStringLiteral(" existiert nicht oder ist nicht Zugriffsbereit!"));
    EXPECT_EQ(w.edCurDir->text(), QStringLiteral("/home/ub"));

    // A folder that exists becomes the local list's folder; no message.
    DoubleClickRow(w.lbHosts, 0);
    // The lambda above is still connected, but the box count must stay at 1: this profile's folder
    // exists.
    EXPECT_EQ(connects.size(), 2);
    EXPECT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(QString::fromStdString(w.flb1->Directory()), Home);
}

TEST_F(HostList, ManagerChoiceFillsTheFieldsAndConnectsOnlyForVerbinden)
{
    StoreHosts({Rec("a.example:2121", "ua", "pa", "/pub", Home.toStdString(), "", "")});
    Tf_QuenfallMain w;
    DetachConnection(w);
    // A value that no profile contains, so it is visible whether the filter was left alone
    // (cancel) or replaced (a choice).
    w.edServerFilter->setCurrentText(QStringLiteral("*.zip"));
    QSignalSpy connects(w.HostList, &TQfHostList::connectRequested);
    QSignalSpy disconnects(w.HostList, &TQfHostList::disconnectRequested);
    std::vector<QString> atConnect;
    QObject::connect(w.HostList, &TQfHostList::connectRequested, &w, [&] {
        atConnect = {w.edFTPHost->text(), w.edCurDir->text(), w.edServerFilter->currentText()};
    });

    // Cancel: the manager may change the list, which the window shows at once, but
    // the fields stay.
    ModalAnswer = [&](QDialog& dlg) {
        auto& d = dynamic_cast<Tf_Hosts&>(dlg);
        d.edFTPHost->setText(QStringLiteral("new.example"));
        d.bnAdd->click();
        // Checked while the manager is still open: the window's list follows each change at once,
        // not only after closing.
        EXPECT_EQ(w.lbHosts->Count(), 2);
        d.BitBtn1->click();
        return int(QDialog::Rejected);
    };
    w.bnSelect->click();
    EXPECT_TRUE(w.edFTPHost->text().isEmpty());
    EXPECT_EQ(w.edServerFilter->currentText(), QStringLiteral("*.zip"));
    EXPECT_TRUE(disconnects.isEmpty());

    // Both passes share the window and its spies, so the counts add up. "Auswählen" gives one
    // disconnect and no connect; "Verbinden" brings that to two disconnects and one connect.
    // Either choice therefore ends the current connection.
    for (const bool direct : {false, true}) {
        ModalAnswer = [&](QDialog& dlg) {
            auto& d = dynamic_cast<Tf_Hosts&>(dlg);
            // Looked up by record, since the cancelled visit left "new.example" in the list too.
            d.lbHosts->SetItemIndex(
                d.lbHosts->IndexOf(Rec("a.example:2121", "ua", "pa", "/pub", Home.toStdString(), "", "")));
            d.lbHostsClick();
            (direct ? d.bnDirect : d.bnSelect)->click();
            // The button's click has already set the result, so returning it gives the window what
            // running the dialog would have given.
            return d.result();
        };
        w.bnSelect->click();
        EXPECT_EQ(disconnects.size(), direct ? 2 : 1);
        EXPECT_EQ(connects.size(), direct ? 1 : 0);
        EXPECT_EQ(w.edFTPHost->text(), QStringLiteral("a.example:2121"));
        EXPECT_EQ(w.edUserID->text(), QStringLiteral("ua"));
        EXPECT_EQ(w.edPassword->text(), QStringLiteral("pa"));
        EXPECT_EQ(w.edCurDir->text(), QStringLiteral("/pub"));
        // The profile's empty masks replace the "*.zip" from the start with "*.*".
        EXPECT_EQ(w.edServerFilter->currentText(), QStringLiteral("*.*"));
        EXPECT_EQ(w.edCompFilter->currentText(), QStringLiteral("*.*"));
        EXPECT_EQ(w.flb1->Mask(), "*.*");
        EXPECT_EQ(QString::fromStdString(w.flb1->Directory()), Home);
    }
    // Only the second pass fills this. It shows that host, folder and mask were all in place
    // before the connection was requested.
    EXPECT_EQ(atConnect, (std::vector<QString>{"a.example:2121", "/pub", "*.*"}));
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(HostManager, AFailedWriteIsReportedAndTheListKeepsTheEntry)
{
    // A folder where the file should be: the write fails whoever runs the test.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Tz_HostsFilePath()) + QStringLiteral("/blocked")));
    Tf_Hosts d(nullptr, QStringLiteral("a.example"), {}, {});
    QSignalSpy changed(&d, &Tf_Hosts::HostsChanged);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // Calling click() would run the handler straight from the test, outside the event delivery in
    // which QfApplication turns an error into a box.
    QTest::mouseClick(d.bnAdd, Qt::LeftButton); // as a user: the error box of the application
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(Boxes[0].text.isEmpty());
    EXPECT_EQ(d.lbHosts->Count(), 1);
    EXPECT_TRUE(d.isVisible());
    // HostsChanged is held back when the write fails, although the dialog's own list already has
    // the entry.
    EXPECT_EQ(changed.count(), 0);
}

namespace {

// Left and top of the drawn text in a row, relative to the row (-1, -1 when blank).
QPoint TextOrigin(TzListBox* list, int row)
{
    const QRect r = list->visualRect(list->model()->index(row, 0));
    const QImage img = list->viewport()->grab().toImage();
    // The background colour is sampled near the right end of the row at half height. The text must
    // not reach that far and the row must have a single ground colour, or the comparison below
    // finds pixels that are not text.
    const QRgb ground = img.pixel(r.right() - 1, r.center().y());
    int left = -1, top = -1;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixel(x, y) != ground) {
                // Below zero means no text pixel found yet. Left and top are minimised separately,
                // so together they give the corner of the text's bounding box, which need not be a
                // drawn pixel itself.
                left = left < 0 ? x - r.left() : std::min(left, x - r.left());
                top = top < 0 ? y - r.top() : std::min(top, y - r.top());
            }
    return {left, top};
}

} // namespace

TEST_F(HostList, RowsAreDrawnFurtherInThanInTheManager)
{
    StoreHosts({Rec("Wfile.example", "", "", "/htdocs", "", "", "")});
    Tf_QuenfallMain w;
    DetachConnection(w);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    Tf_Hosts d(&w, {}, {}, {});
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // The manager selects its first entry on opening, while the window selects none. Clearing the
    // selection lets both rows be drawn in the same state.
    d.lbHosts->SetItemIndex(-1);
    const QPoint inMain = TextOrigin(w.lbHosts, 0);
    const QPoint inManager = TextOrigin(d.lbHosts, 0);
    // This also rules out a blank row, for which TextOrigin gives -1.
    ASSERT_GE(inManager.x(), 2);
    // The first letter may begin a little right of the drawing position, but by the same amount in
    // both lists, so the difference is exactly that of the indents.
    EXPECT_EQ(inMain.x() - inManager.x(), 2); // 4 pixels in against 2, same text and font
    EXPECT_EQ(inMain.y(), inManager.y());
    EXPECT_GE(inMain.y(), 1);
    EXPECT_EQ(w.lbHosts->font(), d.lbHosts->font());
}
