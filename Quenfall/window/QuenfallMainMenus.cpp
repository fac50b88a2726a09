// The main menu and the context menus of the main window. Items whose handlers belong
// to the connect, transfer, remote and local pane code are created here and wired
// there.
#include "QuenfallMain.h"

#include "TzListBox.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

// Builds the menu bar and the four context menus, giving each menu and action an object name by
// which it can be found. Three small helpers create and name the objects; BuildMenus stores the
// menu bar's actions in window members, while the context menu items are reachable only through
// their menu. The lists must exist before BuildMenus runs, because it attaches menus to them. It
// must itself run before CreateLocalPane, CreateRemoteOps and CreateQueue, which copy or extend
// the menus made here.
QAction* AddItem(QMenu* menu, const QString& name, const QString& caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    return a;
}

QMenu* AddMenu(QMenuBar* bar, const QString& name, const QString& caption)
{
    QMenu* m = bar->addMenu(caption);
    m->setObjectName(name);
    return m;
}

// The owner becomes the menu's Qt parent and deletes it, so callers keep a plain pointer and must
// not delete it themselves.
QMenu* MakePopup(QWidget* owner, const QString& name)
{
    auto* m = new QMenu(owner);
    m->setObjectName(name);
    return m;
}

} // namespace

void Tf_QuenfallMain::BuildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    mnuFile = AddMenu(bar, QStringLiteral("Datei1"), QStringLiteral("&Datei"));
    Beenden1 = AddItem(mnuFile, QStringLiteral("Beenden1"), QStringLiteral("&Beenden"));

    mnuCommands = AddMenu(bar, QStringLiteral("Befehle1"), QStringLiteral("&Befehle"));
    UploadausVerzeichnis1 =
        AddItem(mnuCommands, QStringLiteral("UploadausVerzeichnis1"), QStringLiteral("Upload aus Verzeichnis..."));
    DownloadnachVerzeichnis1 = AddItem(mnuCommands, QStringLiteral("DownloadnachVerzeichnis1"),
                                       QStringLiteral("Download nach Verzeichnis..."));
    mnuCommands->addSeparator();
    mnu_DelFileOnServer = AddItem(mnuCommands, QStringLiteral("mnu_DelFileOnServer"),
                                  QStringLiteral("Aktuelle Datei auf Server löschen"));
    // Text corrected: it read "umbenenen".
    mnu_RenFileOnServer = AddItem(mnuCommands, QStringLiteral("mnu_RenFileOnServer"),
                                  QStringLiteral("Aktuelle Datei auf Server umbenennen..."));
    mnuCommands->addSeparator();
    VerzeichnisaufServererstellen1 = AddItem(mnuCommands, QStringLiteral("VerzeichnisaufServererstellen1"),
                                             QStringLiteral("Verzeichnis auf Server erstellen..."));
    MarkiertesVerzeichnislschen1 = AddItem(mnuCommands, QStringLiteral("MarkiertesVerzeichnislschen1"),
                                           QStringLiteral("Markiertes Server-Verzeichnis löschen"));

    mnuExtras = AddMenu(bar, QStringLiteral("Extras1"), QStringLiteral("E&xtras"));
    Optionen2 = AddItem(mnuExtras, QStringLiteral("Optionen2"), QStringLiteral("Optionen"));
    mnuExtras->addSeparator();
    mnu_ConInfo = AddItem(mnuExtras, QStringLiteral("mnu_ConInfo"), QStringLiteral("Verbindungsverlauf anzeigen"));
    // The tick is also state that other code reads: while it is off, the connection notes go to
    // panel 4 of the status bar as well as to the log.
    mnu_ConInfo->setCheckable(true);

    mnuHelp = AddMenu(bar, QStringLiteral("Hilfe1"), QStringLiteral("&Hilfe"));
    Inhalt2 = AddItem(mnuHelp, QStringLiteral("Inhalt2"), QStringLiteral("&Inhalt"));
    mnuHelp->addSeparator();
    Info2 = AddItem(mnuHelp, QStringLiteral("Info2"), QStringLiteral("In&fo..."));

    PopServer = MakePopup(this, QStringLiteral("PopServer"));
    AddItem(PopServer, QStringLiteral("OnlinealsTextbearbeiten1"), QStringLiteral("Online als Text bearbeiten..."));
    PopServer->addSeparator();
    // The doubled ampersand shows as a single "&"; one alone would turn the next character into a
    // shortcut.
    AddItem(PopServer, QStringLiteral("emporrDownloadffnen1"), QStringLiteral("Temporär-Download && öffnen"));
    AddItem(PopServer, QStringLiteral("Umbenennen1"), QStringLiteral("Umbenennen..."));
    AddItem(PopServer, QStringLiteral("kopieren1"), QStringLiteral("Link in Zw.-Ablage kopieren"));
    PopServer->addSeparator();
    AddItem(PopServer, QStringLiteral("Lschen2"), QStringLiteral("Löschen"));
    PopServer->addSeparator();
    AddItem(PopServer, QStringLiteral("Dateiattribute1"), QStringLiteral("Dateiattribute..."));
    lbFiles->PopupMenu = PopServer;

    popServerDir = MakePopup(this, QStringLiteral("popServerDir"));
    AddItem(popServerDir, QStringLiteral("Verzeichniserstellen1"), QStringLiteral("Verzeichnis erstellen..."));
    AddItem(popServerDir, QStringLiteral("Verzeichnisumbenennen1"), QStringLiteral("Verzeichnis umbenennen..."));
    popServerDir->addSeparator();
    AddItem(popServerDir, QStringLiteral("Verzeichnislschen1"), QStringLiteral("Verzeichnis löschen"));
    // Looks like a stray separator at the end, but CreateQueue later appends "Verzeichnis
    // herunterladen" to this menu, and the line then divides it from the delete item.
    popServerDir->addSeparator();
    lbDirectory->PopupMenu = popServerDir;

    PopComp = MakePopup(this, QStringLiteral("PopComp"));
    AddItem(PopComp, QStringLiteral("OpenFile"), QStringLiteral("Öffnen"));
    // Hidden rather than left out: the action stays in the menu under its object name, but the
    // user can't see or choose it.
    AddItem(PopComp, QStringLiteral("ffnenmit1"), QStringLiteral("Öffnen mit..."))->setVisible(false);
    AddItem(PopComp, QStringLiteral("OpenWithNotepad"), QStringLiteral("Öffnen mit Notepad"));
    PopComp->addSeparator();
    AddItem(PopComp, QStringLiteral("Lschen1"), QStringLiteral("Löschen"));
    lbHomeFiles->PopupMenu = PopComp;

    // Belongs to no control.
    PopHomeDir = MakePopup(this, QStringLiteral("PopHomeDir"));
    AddItem(PopHomeDir, QStringLiteral("NeuesVerzeichniserstellen1"), QStringLiteral("Neues Verzeichnis erstellen..."));

    connect(Beenden1, &QAction::triggered, this, &Tf_QuenfallMain::Beenden1Click);
    connect(Optionen2, &QAction::triggered, this, &Tf_QuenfallMain::Optionen2Click);
    // Qt ticks a checkable item before it reports the click; the handler does the
    // toggling itself, so the tick is put back first.
    connect(mnu_ConInfo, &QAction::triggered, this, [this] {
        // Starting unticked, a click arrives here ticked; this line unticks it, and
        // mnu_ConInfoClick ticks it again and shows Panel7. Without this line the handler would
        // untick it and the panel would stay hidden. setChecked doesn't emit triggered, so the
        // lambda isn't entered again.
        mnu_ConInfo->setChecked(!mnu_ConInfo->isChecked());
        mnu_ConInfoClick();
    });
    connect(Inhalt2, &QAction::triggered, this, &Tf_QuenfallMain::Inhalt2Click);
    connect(Info2, &QAction::triggered, this, &Tf_QuenfallMain::Info2Click);
}
