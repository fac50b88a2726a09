// The main window as designed: names, captions, menus, and the settings it reads at
// creation and writes at destruction.
#include "GuiTestEnv.h"

#include "LocalPane.h"
#include "QuenfallMain.h"
#include "QuenfallOptions.h"
#include "RemotePane.h"
#include "TzAlignPanel.h"
#include "TzFileListBox.h"
#include "TzHeaderGrid.h"
#include "TzListBox.h"
#include "TzProgressBar.h"
#include "TzStatusBar.h"
#include "Tz_hosts.h"

#include "IdAntiFreeze.h"
#include "IdFTP.h"
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <regex>

namespace {

// Flattens a menu into one list, so a single comparison checks captions, order and grouping
// together. Separators become "-" because their own text says nothing. Hidden actions are listed
// too, so visibility has to be checked separately.
QStringList ItemTexts(const QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

} // namespace

using MainWindow = GuiTest;

// The window is built but never shown here, so every expectation is about what construction alone
// leaves behind.
TEST_F(MainWindow, CaptionsMenusAndControlNames)
{
    Tf_QuenfallMain w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Morvane - Quenfall 5.1"));
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Quenfall"));
    EXPECT_EQ(w.size(), QSize(1007, 675));

    QStringList menus;
    for (QAction* a : w.menuBar()->actions())
        menus << a->text();
    // The extra parentheses matter: the preprocessor does not treat braces as grouping, so the
    // commas between the captions would otherwise split the list into several macro arguments.
    EXPECT_EQ(menus, (QStringList{"Ablage", "&Befehle", "E&xtras", "&Hilfe"}));
    EXPECT_EQ(ItemTexts(w.mnuFile), QStringList{"&Beenden"});
    EXPECT_EQ(ItemTexts(w.mnuCommands),
              (QStringList{"Upload aus Verzeichnis...", "Download nach Verzeichnis...", "-",
                           "Aktuelle Datei auf Server löschen", "Aktuelle Datei auf Server umbenennen...", "-",
                           "Verzeichnis auf Server erstellen...", "Markiertes Server-Verzeichnis löschen"}));
    // The designed entries, then the queue's.
    EXPECT_EQ(ItemTexts(w.mnuExtras),
              (QStringList{"Optionen", "-", "Verbindungsverlauf anzeigen", "Warteschlange anzeigen"}));
    EXPECT_TRUE(w.mnu_ConInfo->isCheckable());
    EXPECT_EQ(ItemTexts(w.mnuHelp), (QStringList{"&Inhalt", "-", "In&fo..."}));
    // The texts are compared raw, with mnemonic markers. The doubled && is Qt's escape for a
    // literal ampersand, so the user sees one.
    EXPECT_EQ(ItemTexts(w.PopServer),
              (QStringList{"Online als Text bearbeiten...", "-", "Temporär-Download && öffnen", "Umbenennen...",
                           "Link in Zw.-Ablage kopieren", "-", "Löschen", "-", "Dateiattribute..."}));
    EXPECT_EQ(ItemTexts(w.popServerDir), (QStringList{"Verzeichnis erstellen...", "Verzeichnis umbenennen...", "-",
                                                      "Verzeichnis löschen", "-", "Verzeichnis herunterladen"}));
    EXPECT_EQ(ItemTexts(w.PopComp), (QStringList{"Öffnen", "Öffnen mit...", "Öffnen mit Notepad", "-", "Löschen"}));
    // Entry 1 is "Öffnen mit...". It appears in the list above although it is hidden, because
    // actions() also returns invisible entries.
    EXPECT_FALSE(w.PopComp->actions().at(1)->isVisible());
    EXPECT_EQ(ItemTexts(w.PopHomeDir), QStringList{"Neues Verzeichnis erstellen..."});
    EXPECT_EQ(w.lbFiles->PopupMenu, w.PopServer);
    EXPECT_EQ(w.lbDirectory->PopupMenu, w.popServerDir);
    EXPECT_EQ(w.lbHomeFiles->PopupMenu, w.PopComp);

    // Controls are found by their designed names, with caption, state and hint.
    struct Button {
        const char* name;
        const char* caption;
        bool enabled;
        const char* hint;
    };
    for (const Button& b :
         std::initializer_list<Button>{{"bnSelect", "Auswahl...", true, ""},
                                       {"btConnect", "Verbinden", false, ""},
                                       {"btInterrupt", "Trennen", false, ""},
                                       {"bnUpload", "Upload", false, "Datei(en) auf Webserver übertragen"},
                                       {"bnDownload", "Download", false, "Datei(en) auf den Computer herunterladen"},
                                       {"bnAbort", "Abbrechen", false, ""}}) {
        // The search runs through all descendants and matches both object name and type, so a
        // renamed button or one of another class gives null. The assertion then ends the test
        // before the pointer is used.
        auto* btn = w.findChild<QPushButton*>(QLatin1String(b.name));
        ASSERT_NE(btn, nullptr) << b.name;
        // Captions and hints hold umlauts in narrow literals, hence the explicit UTF-8 conversion.
        // A button without a tooltip matches "", since Qt treats null and empty strings as equal.
        EXPECT_EQ(btn->text(), QString::fromUtf8(b.caption)) << b.name;
        EXPECT_EQ(btn->isEnabled(), b.enabled) << b.name;
        EXPECT_EQ(btn->toolTip(), QString::fromUtf8(b.hint)) << b.name;
    }
    // Looked up as plain QObject, so widgets and non-widgets pass alike and only the name counts.
    // Matching is case-sensitive: "PnComp" and "pnFunc" must keep their spelling.
    for (const char* name :
         {"pnFuncMain", "pnHosts",   "pnServer",  "Panel1",    "Splitter1", "Panel12",        "pnFunc",
          "PnX",        "PnComp",    "Panel10",   "Splitter4", "Panel13",   "Panel7",         "IServer",
          "iHome",      "iCompGrey", "iCompBlue", "ErdeGrau",  "ErdeBlau",  "pnCompFileInfo", "pnServerFileInfo",
          "TVDir",      "flb1",      "pb1",       "pb2",       "sb",        "SaveDialog1",    "OpenDialog1",
          "OnlineTimer"})
        EXPECT_NE(w.findChild<QObject*>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(w.lbHosts->objectName(), QStringLiteral("lbHosts"));
    EXPECT_EQ(w.DebugListBox->objectName(), QStringLiteral("DebugListBox"));
    EXPECT_EQ(w.sgServerFiles->objectName(), QStringLiteral("sgServerFiles"));

    EXPECT_EQ(w.edCurDir->toolTip(), QStringLiteral("Verzeichnisname auf Server"));
    EXPECT_EQ(w.edCompDir->toolTip(), QStringLiteral("Verzeichnisname auf lokalem Computer"));
    EXPECT_EQ(w.cbTransferType->currentText(), QStringLiteral("BINARY"));
    EXPECT_EQ(w.cbTransferType->toolTip(), QStringLiteral("Übertragungsart wählen"));
    EXPECT_EQ(w.edPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w.edPassword->maxLength(), 100);
    EXPECT_EQ(w.pnServerFileInfo->text(), QStringLiteral("Nicht verbunden."));
    const QStringList masks{"*.*",    "*.exe", "*.bmp", "*.gif", "*.jpg", "*.htm",
                            "*.html", "*.png", "*.pkg", "*.txt", "*.zip"};
    // Both filter boxes must offer the same masks in the same order, with the first one selected.
    for (QComboBox* cb : {w.edServerFilter, w.edCompFilter}) {
        QStringList items;
        for (int i = 0; i < cb->count(); ++i)
            items << cb->itemText(i);
        EXPECT_EQ(items, masks);
        EXPECT_EQ(cb->currentText(), QStringLiteral("*.*"));
        EXPECT_EQ(cb->maxVisibleItems(), 15);
    }
    for (TzHeaderGrid* g : {w.sgServerFiles, w.sgHomeFiles})
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(g->Cell(c), (std::vector<std::string>{"Name", "Typ", "Größe", "Datum"}[size_t(c)]));
    EXPECT_EQ(w.SaveDialog1->windowTitle(), QStringLiteral("Auf lokalem Computer sichern als..."));
    EXPECT_EQ(w.OpenDialog1->windowTitle(), QStringLiteral("Upload auf Server..."));

    // The count is asserted first because the checks below read panels 0 to 4. Panel 0 starts
    // empty; the others hold a blank and a dash.
    ASSERT_EQ(w.sb->PanelCount(), 5);
    EXPECT_EQ(w.sb->PanelText(0), QString());
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(w.sb->PanelText(i), QStringLiteral(" -"));
    EXPECT_EQ(w.ImList1.Count(), 12);
    EXPECT_TRUE(Boxes.empty());
}

// Runs in three steps: a first window lives in the inner block, its destructor writes the
// settings, and then the file and a second window are examined. The block is essential, as nothing
// could be read back while the first window still existed.
TEST_F(MainWindow, FirstStartUsesDefaultsAndExitWritesState)
{
    {
        Tf_QuenfallMain w;
        w.show();
        // isVisible() is false for any child of a window that is not shown, so the visibility
        // checks below mean something only after this wait.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_EQ(w.edCurDir->text(), QStringLiteral("/"));
        EXPECT_EQ(w.LocalPane->Sort.Column, "Name");
        EXPECT_EQ(w.RemotePane->Sort.Column, "Name");
        EXPECT_TRUE(w.LocalPane->Sort.Down);
        EXPECT_TRUE(w.RemotePane->Sort.Down);
        EXPECT_FALSE(w.mnu_ConInfo->isChecked());
        EXPECT_FALSE(w.Panel7->isVisible());
        // Panel1 and Panel10 share one stored width, PanelBreite, while pnHosts has its own key.
        EXPECT_EQ(w.Panel1->width(), 235);
        EXPECT_EQ(w.Panel10->width(), 235);
        EXPECT_EQ(w.pnHosts->width(), 156);
        // These options are globals, not window members, so they stay readable after the window is
        // gone.
        EXPECT_TRUE(UsePassivMode);
        EXPECT_TRUE(SoundIn);
        EXPECT_TRUE(SoundOut);
        EXPECT_EQ(ProxyType, 0);
        EXPECT_TRUE(InternetQuestion);
        EXPECT_TRUE(CheckOnlineStatus);
        EXPECT_FALSE(DoAskServerUpload);
        EXPECT_EQ(w.edCompDir->text().toStdString(), w.flb1->Directory());
        // The engine's settings made at creation.
        EXPECT_EQ(w.IdFTP1->ReadTimeout, 40000);
        EXPECT_EQ(w.IdFTP1->TransferTimeout, 40000);
        EXPECT_TRUE(w.IdFTP1->UseHOST);
        EXPECT_TRUE(w.IdFTP1->UseMLIS);
        EXPECT_EQ(w.IdFTP1->Port, 21);
        // The engine is not yet passive after creation although UsePassivMode is already true: the
        // option and the engine's state are separate things.
        EXPECT_FALSE(w.IdFTP1->Passive());
        EXPECT_FALSE(w.IdAntiFreeze1->OnlyWhenIdle);
        EXPECT_TRUE(w.IdAntiFreeze1->Active);
        EXPECT_EQ(w.IdFTP1->Intercept, w.IdLogEvent1.get());
        // Set just before the block ends, so the destructor has to save it. The blank and the
        // umlaut check that such a path survives the round trip through the file.
        w.edCurDir->setText(QStringLiteral("/pub/ältere Dateien"));
    }
    // The settings file lies in the configuration folder, its name starting with the
    // two backslashes; no folder "Morvane" is made.
    const std::string name = AppIniName.substr(AppIniName.rfind('/') + 1);
    // rfind with start position 0 can match only at the beginning, so this is a prefix test. The
    // doubled backslashes stand for single ones that are part of the file name itself.
    EXPECT_EQ(name.rfind("Morvane\\Quenfall\\", 0), 0u) << AppIniName;
    EXPECT_EQ(name.substr(name.size() - 4), ".INI");
    // The whole value must be four possibly negative numbers and then 1 or 3, each followed by ^,
    // for example "40^30^940^630^1^".
    EXPECT_TRUE(std::regex_match(Ini("WinPos", "FTPMain"), std::regex(R"((-?\d+\^){4}[13]\^)")))
        << Ini("WinPos", "FTPMain");
    const std::string text = IniText();
    for (const char* line : {"Serverdir=/pub/ältere Dateien", "PanelBreite=235", "pnHosts=156", "TraceInfo=0",
                             "HomeSuchfilter=Name", "HomeDownSort=1", "ServerSuchfilter=Name", "ServerDownSort=1"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // Options the dialog owns are not written at exit.
    EXPECT_EQ(Ini("Optionen", "UsePassivMode"), "<none>");

    // The next start shows what the last run left.
    Tf_QuenfallMain again;
    // The second window is never shown, so the folder must already be loaded by its constructor.
    EXPECT_EQ(again.edCurDir->text(), QStringLiteral("/pub/ältere Dateien"));
    EXPECT_TRUE(Boxes.empty());
}

// Settings are read at creation, so all of them are written before the window is built. Many
// differ from the defaults, such as 300 instead of 235 for PanelBreite, so a value that was not
// loaded shows up.
TEST_F(MainWindow, StoredSettingsAreApplied)
{
    const std::string folder = TempRoot() + "home";
    // The folder must really exist, because a stored Compdir that is missing is ignored.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    for (auto [key, value] :
         std::initializer_list<std::pair<const char*, std::string>>{{"UsePassivMode", "0"},
                                                                    {"SoundIn", "0"},
                                                                    {"ProxyType", "4"},
                                                                    {"ProxyHost", "gate"},
                                                                    {"ProxyPassword", KRYPT("pw", Tz_ScrambleKey())},
                                                                    {"ProxyPort", "x1"},
                                                                    {"ProxyUserName", "pu"},
                                                                    {"Compdir", folder},
                                                                    {"ServerDownSort", "0"},
                                                                    {"InternetQuestion", "0"},
                                                                    {"ServerSuchfilter", "Datum"},
                                                                    {"PanelBreite", "300"},
                                                                    {"pnHosts", "200"},
                                                                    {"TraceInfo", "1"},
                                                                    {"AskServerOverwrite", "1"}})
        WriteIni("Optionen", key, value);
    // This key lives in the section "Internet", unlike the others, which are in "Optionen".
    WriteIni("Internet", "CheckOnlineStatus", "0");
    Tf_QuenfallMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_FALSE(UsePassivMode);
    EXPECT_FALSE(SoundIn);
    EXPECT_EQ(ProxyType, 4);
    EXPECT_EQ(ProxyHost, "gate");
    // The file holds the KRYPT result made with Tz_ScrambleKey(); the global must hold the plain
    // text again.
    EXPECT_EQ(ProxyPassword, "pw");
    // The port is kept as text, so even a non-numeric value is loaded unchanged.
    EXPECT_EQ(ProxyPort, "x1");
    EXPECT_EQ(ProxyUserName, "pu");
    EXPECT_EQ(w.flb1->Directory(), folder);
    EXPECT_EQ(w.edCompDir->text().toStdString(), folder);
    EXPECT_FALSE(w.RemotePane->Sort.Down);
    EXPECT_FALSE(InternetQuestion);
    EXPECT_EQ(w.RemotePane->Sort.Column, "Datum");
    EXPECT_EQ(w.Panel1->width(), 300);
    EXPECT_EQ(w.Panel10->width(), 300);
    EXPECT_EQ(w.pnHosts->width(), 200);
    EXPECT_TRUE(w.mnu_ConInfo->isChecked());
    EXPECT_TRUE(w.Panel7->isVisible());
    EXPECT_FALSE(CheckOnlineStatus);
    // Filled from the key AskServerOverwrite, whose name differs from the variable's.
    EXPECT_TRUE(DoAskServerUpload);
}

TEST_F(MainWindow, UnusablePlacementAndFolderAreIgnoredQuietly)
{
    WriteIni("WinPos", "FTPMain", "abc");
    WriteIni("Optionen", "Compdir", TempRoot() + "gone");
    Tf_QuenfallMain w;
    // Taken after construction, so the later comparison shows that displaying the window does not
    // change the folder either.
    const std::string before = w.flb1->Directory();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.size(), QSize(1007, 675));
    EXPECT_EQ(w.flb1->Directory(), before);
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(MainWindow, StoredPlacementIsRestored)
{
    WriteIni("WinPos", "FTPMain", "40^30^940^630^1^");
    Tf_QuenfallMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The stored numbers are edges, not a size: left 40, top 30, right 940, bottom 630. That gives
    // 940 - 40 = 900 wide and 630 - 30 = 600 high.
    EXPECT_EQ(w.width(), 900);
    EXPECT_EQ(w.height(), 600);
}

TEST_F(MainWindow, LogToggleShowsStripAndIsRemembered)
{
    {
        Tf_QuenfallMain w;
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        // Height with the strip hidden, used to check that the pane shrinks when it appears and
        // gets exactly the same height back afterwards.
        const int serverHeight = w.pnServer->height();
        w.mnu_ConInfo->trigger(); // as a click on the menu item
        EXPECT_TRUE(w.mnu_ConInfo->isChecked());
        EXPECT_TRUE(w.Panel7->isVisible());
        EXPECT_EQ(w.Panel7->height(), 61);
        // The panes give the strip its room at once.
        EXPECT_LT(w.pnServer->height(), serverHeight);
        EXPECT_LE(w.PnComp->geometry().bottom(), w.pnBack->height());
        // A direct call must flip the state just as trigger() does, although trigger() already
        // toggles a checkable action itself. Either way the net effect has to be one change.
        w.mnu_ConInfoClick();
        EXPECT_FALSE(w.mnu_ConInfo->isChecked());
        EXPECT_FALSE(w.Panel7->isVisible());
        EXPECT_EQ(w.pnServer->height(), serverHeight);
        // The third change leaves the log switched on, which is what the destructor then stores as
        // TraceInfo=1.
        w.mnu_ConInfoClick();
    }
    EXPECT_EQ(Ini("Optionen", "TraceInfo"), "1");
    Tf_QuenfallMain next;
    EXPECT_TRUE(next.mnu_ConInfo->isChecked());
    // This window is not shown, so isVisible() would be false in any case. isHidden() reads the
    // panel's own flag and works without showing the parent.
    EXPECT_FALSE(next.Panel7->isHidden());
}
