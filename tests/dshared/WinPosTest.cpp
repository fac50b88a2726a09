/*
 * Checks saving and restoring of window bounds, font assignment across a form, text shortening
 * with real font metrics, and the delay function, with widgets on the offscreen platform. Window
 * bounds travel through the settings file as one text under "WinPos", so most position tests write
 * or read that text with the ini functions and compare it with the widget. The fixture creates the
 * application first and then the temporary paths, because no widget can exist without a
 * QApplication and the settings must go to the test folder.
 */
#include "TzGuiApp.h"
#include "TzTestEnv.h"

#include "Tz_dialogs.h"
#include "Tz_ini.h"
#include "Tz_text.h"
#include "Tz_winpos.h"

#include <QCheckBox>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QWidget>

#include <ctime>

namespace {

class TzWinPos : public TzTempEnv {
protected:
    void SetUp() override
    {
        TzTestApp();
        TzTempEnv::SetUp();
    }
};

TEST_F(TzWinPos, SavesFiveFieldsAndRestoresThem)
{
    QWidget w;
    w.move(449, 193);
    w.resize(1007, 675);
    SaveWindowPos(&w, AppIniName, "FTPMain");
    // The fields are left, top, right, bottom and state, so the size is stored as edges: 449 +
    // 1007 = 1456 and 193 + 675 = 868.
    EXPECT_EQ(GetIniStr("WinPos", "FTPMain", ""), "449^193^1456^868^1^");

    QWidget back;
    // The second window starts elsewhere, so a restore that did nothing would be noticed.
    back.move(5, 6);
    ASSERT_TRUE(RestoreWindowPos(&back, AppIniName, "FTPMain", true));
    EXPECT_EQ(back.pos(), QPoint(449, 193));
    EXPECT_EQ(back.size(), QSize(1007, 675));
    EXPECT_FALSE(back.isMaximized());
}

TEST_F(TzWinPos, NoValueMeansFalseAndNothingChanges)
{
    QWidget w;
    w.move(10, 20);
    w.resize(300, 200);
    EXPECT_FALSE(RestoreWindowPos(&w, AppIniName, "FTPMain", true));
    EXPECT_FALSE(RestoreWindowLeftTopPos(&w, AppIniName, "FTPMain", true));
    EXPECT_EQ(w.pos(), QPoint(10, 20));
    EXPECT_EQ(w.size(), QSize(300, 200));
}

TEST_F(TzWinPos, StoredValuesAppliedByStateCode)
{
    struct Case {
        const char* value;
        bool restoreState;
        // Tells whether a value was stored at all, not whether it could be used: garbage still
        // counts as found.
        bool found;
        QPoint pos;
        Qt::WindowStates state;
    };
    const QPoint kept(10, 20), stored(30, 40);
    // State 1 is normal, 2 minimised and 3 maximised, and the unknown 7 is treated as normal.
    // Without restoreState the bounds are applied and the state is ignored. One bad or missing
    // field rejects the whole value, so no partial bounds reach the window.
    const Case cases[] = {
        {"abc", true, true, kept, Qt::WindowNoState},            // garbage: the form keeps its place
        {"30^40^330^240^", true, true, kept, Qt::WindowNoState}, // state field missing
        {"30^40^x^240^1^", true, true, kept, Qt::WindowNoState},
        {"30^40^330^240^1^", true, true, stored, Qt::WindowNoState},
        {"30^40^330^240^3^", true, true, stored, Qt::WindowMaximized},
        {"30^40^330^240^3^", false, true, stored, Qt::WindowNoState},
        {"30^40^330^240^2^", true, true, stored, Qt::WindowMinimized},
        {"30^40^330^240^7^", true, true, stored, Qt::WindowNoState},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(SaveIniStr("WinPos", "f_EditAscii", c.value));
        QWidget w;
        w.move(kept);
        w.resize(100, 50);
        EXPECT_EQ(RestoreWindowPos(&w, AppIniName, "f_EditAscii", c.restoreState), c.found) << c.value;
        // The stored bounds are the window's own area, frame excluded.
        EXPECT_EQ(w.geometry().topLeft(), c.pos) << c.value;
        EXPECT_EQ(w.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized), c.state) << c.value;
        // The size is compared just for normal windows, as the other states may give the window a
        // different one. From "30^40^330^240" it is 330 - 30 = 300 by 240 - 40 = 200.
        if (c.pos == stored && c.state == Qt::WindowNoState) {
            EXPECT_EQ(w.size(), QSize(300, 200)) << c.value;
        }
    }
}

TEST_F(TzWinPos, LeftTopOnlyKeepsTheSize)
{
    ASSERT_TRUE(SaveIniStr("WinPos", "FTPMain", "30^40^330^240^3^"));
    QWidget w;
    w.resize(111, 77);
    ASSERT_TRUE(RestoreWindowLeftTopPos(&w, AppIniName, "FTPMain", true));
    EXPECT_EQ(w.geometry().topLeft(), QPoint(30, 40));
    // The stored value describes 300 by 200, which must be ignored here, while its state 3 is
    // still applied.
    EXPECT_EQ(w.size(), QSize(111, 77));
    EXPECT_TRUE(w.isMaximized());
}

TEST_F(TzWinPos, MaximisedIsStoredAsThreeAndMinimisedAsOne)
{
    QWidget w;
    w.move(100, 50);
    w.resize(300, 200);
    w.setWindowState(Qt::WindowMaximized);
    SaveWindowPos(&w, AppIniName, "FTPMain");
    std::string value = GetIniStr("WinPos", "FTPMain", "");
    EXPECT_EQ(value, "100^50^400^250^3^"); // the bounds it returns to, not the screen's

    QWidget back;
    ASSERT_TRUE(RestoreWindowPos(&back, AppIniName, "FTPMain", true));
    EXPECT_TRUE(back.isMaximized());

    // A minimised window is saved with state 1, so it comes back as a normal window and not hidden
    // in the task bar.
    w.setWindowState(Qt::WindowMinimized);
    SaveWindowPos(&w, AppIniName, "FTPMain");
    EXPECT_EQ(GetFieldStr('^', GetIniStr("WinPos", "FTPMain", ""), 5), "1");
}

TEST_F(TzWinPos, ReadsFromTheNamedFile)
{
    const std::string other = MyProgDataPath + "other.ini";
    // The write takes a bare name and puts the file into the program's data folder, while the
    // restore below needs the full path.
    ASSERT_TRUE(SaveFileIniStr("other.ini", "WinPos", "FTPMain", "7^8^107^58^1^"));
    QWidget w;
    // AppIniName holds no such entry, so a restore that ignored its file argument would give the
    // same answer for both calls.
    EXPECT_FALSE(RestoreWindowPos(&w, AppIniName, "FTPMain", false));
    ASSERT_TRUE(RestoreWindowPos(&w, other, "FTPMain", false));
    EXPECT_EQ(w.pos(), QPoint(7, 8));
}

TEST_F(TzWinPos, FailedSaveShowsTheMessageAndCarriesOn)
{
    ASSERT_TRUE(Tz_WriteFileAtomic(Root + "blocker", "x"));
    // The folder part of this path is a regular file, so the write has to fail whatever rights the
    // user running the test has.
    AppIniName = Root + "blocker/settings.INI";
    std::vector<QString> shown;
    // The handler records the text and answers at once, so no message box waits for a user.
    TzScopedHandler answer(Tz_SetMessageHandler, [&](const TzMessageRequest& r) {
        shown.push_back(r.text);
        return QMessageBox::Ok;
    });
    QWidget w;
    SaveWindowPos(&w, "Quenfall.INI", "FTPMain");
    ASSERT_EQ(shown.size(), 1u);
    // The message names the file passed by the caller, not the path in AppIniName that the write
    // failed on.
    EXPECT_EQ(shown[0], QString::fromUtf8("Nach Quenfall.INI konnte nicht geschrieben werden!\r\r"
                                          "Möglicherweise bestehen keine Schreibrechte des Anwenders."));
}

TEST_F(TzWinPos, SetFontSizeByControlKindAndHelpContext)
{
    QWidget form;
    auto* label = new QLabel("Host", &form);
    // The help context sets the point size. In the checks below it is 12 plus this value: 1 gives
    // 13, 2 gives 14, 10 gives 22, and a widget without the property gets 12.
    label->setProperty(TzHelpContextProperty, 1);
    QFont boldFont = label->font();
    boldFont.setBold(true);
    label->setFont(boldFont);
    auto* edit = new QLineEdit(&form);
    // Label, edit and list all start bold, so the checks can tell a style that is kept from one
    // that is reset.
    edit->setFont(boldFont);
    auto* list = new QListWidget(&form);
    list->setFont(boldFont);
    auto* button = new QPushButton("OK", &form);
    auto* check = new QCheckBox("Passiv", &form);
    auto* panel = new QFrame(&form);
    panel->setProperty(TzHelpContextProperty, 10);
    auto* inPanel = new QLineEdit(panel);
    inPanel->setProperty(TzHelpContextProperty, 2);
    auto* container = new QWidget(&form);
    auto* inContainer = new QTableWidget(container);
    auto* folders = new QTreeView(&form);
    auto* fsModel = new QFileSystemModel(folders);
    // The file system model is what sets this view apart from the plain tree below; the two are
    // treated differently for bold.
    folders->setModel(fsModel);
    auto* tree = new QTreeWidget(&form);

    // The family is the part before "[". Labels, buttons and check boxes get Arial whatever name
    // is given.
    SetFontSize(&form, false, "Courier[Western]");
    EXPECT_EQ(label->font().family(), "Arial");
    EXPECT_EQ(label->font().pointSize(), 13);
    EXPECT_TRUE(label->font().bold()); // style unchanged
    EXPECT_EQ(edit->font().family(), "Courier");
    EXPECT_EQ(edit->font().pointSize(), 12);
    EXPECT_FALSE(edit->font().bold()); // regular when bold is false
    EXPECT_EQ(list->font().family(), "Courier");
    EXPECT_TRUE(list->font().bold());
    EXPECT_EQ(button->font().family(), "Arial");
    EXPECT_EQ(check->font().family(), "Arial");
    EXPECT_EQ(panel->font().family(), "Courier");
    EXPECT_EQ(panel->font().pointSize(), 22);
    EXPECT_EQ(inPanel->font().pointSize(), 14);
    // Qt sets this attribute when a widget is given a font of its own. The container is passed
    // over, but the table inside it is still reached.
    EXPECT_FALSE(container->testAttribute(Qt::WA_SetFont)); // other kinds are left alone
    EXPECT_EQ(inContainer->font().family(), "Courier");
    EXPECT_EQ(folders->font().family(), "Courier");
    EXPECT_EQ(tree->font().family(), "Courier");

    // An empty font name falls back to Arial.
    SetFontSize(&form, true, "");
    EXPECT_EQ(edit->font().family(), "Arial");
    EXPECT_TRUE(edit->font().bold());
    EXPECT_TRUE(inContainer->font().bold());
    EXPECT_TRUE(folders->font().bold()); // the folder tree takes the style
    EXPECT_FALSE(tree->font().bold());   // a plain tree view does not
}

TEST_F(TzWinPos, FitStrLenWithFontMetrics)
{
    QFontMetrics fm(QFont("Arial", 12));
    const std::string longText(200, 'W');
    std::string cut = FitStrLen(120, fm, longText);
    ASSERT_LT(cut.size(), longText.size());
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    // The shortened text may stay up to 8 pixels under the limit, so at least 112 of the 120 are
    // used.
    EXPECT_GE(fm.horizontalAdvance(QString::fromStdString(cut)), 120 - 8);
    EXPECT_EQ(FitStrLen(2000, fm, "kurz"), "kurz");
}

TEST_F(TzWinPos, DelayLetsPendingEventsRunOnlyWhenAsked)
{
    bool ran = false;
    // A queued call waits in the event queue until events are processed, so it shows whether the
    // delay did so.
    QMetaObject::invokeMethod(
        &TzTestApp(), [&] { ran = true; }, Qt::QueuedConnection);
    Tz_Delay(1, false);
    EXPECT_FALSE(ran);
    Tz_Delay(1, true);
    EXPECT_TRUE(ran);
}

// A longer delay serves events that come due in its middle, yet sleeps between passes:
// the process uses far less processor time than the delay lasts.
TEST_F(TzWinPos, DelayServesLaterEventsWithoutSpinning)
{
    bool fired = false;
    // The timer comes due 100 ms into a 300 ms delay, so handling events once at the start would
    // miss it.
    QTimer::singleShot(100, &TzTestApp(), [&] { fired = true; });
    // std::clock counts processor time of the process, not elapsed time. A loop that never slept
    // would use close to 300 ms, twice the limit checked below.
    const std::clock_t cpuBefore = std::clock();
    Tz_Delay(300, true);
    const double cpuMs = 1000.0 * double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    EXPECT_TRUE(fired);
    EXPECT_LT(cpuMs, 150.0) << "the delay kept a core busy";
}

} // namespace
