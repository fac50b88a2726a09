// The designed form of the main window: its regions, controls, captions and hints.
#include "QuenfallMain.h"

#include "ConnectionLog.h"
#include "HostList.h"
#include "QfSessionRunner.h"

#include "IdAntiFreeze.h"
#include "IdFTP.h"
#include "IdLogEvent.h"
#include "QfPassword.h"
#include "QfWidgets.h"
#include "TzAlignPanel.h"
#include "TzFileListBox.h"
#include "TzHeaderGrid.h"
#include "TzListBox.h"
#include "TzProgressBar.h"
#include "TzStatusBar.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace {

// Both mask boxes are filled from this one list. Its first entry is also the text that MakeMaskBox
// starts with, so a box opens on an entry that its list really holds.
const QStringList kMasks = {"*.*",    "*.exe", "*.bmp", "*.gif", "*.jpg", "*.htm",
                            "*.html", "*.png", "*.pkg", "*.txt", "*.zip"};
// Designed width of both left columns; anchored controls keep their margins to it.
const int kLeftColumnWidth = 235;
// Smallest width of Panel1 and Panel10. Controls anchored at both sides lose the same 21 pixels as
// the column: edCurDir shrinks from 153 to 132 and still starts at 58, clear of its label, which
// ends at 55.
const int kLeftColumnMin = 214;
// In the server pane the title bar shares its parent with the folder and mask rows, which begin at
// y = 26. A title higher than 26 would cover them, so those rows have to move along with this
// value.
const int kTitleHeight = 23;

// Builds an editable mask box. NoInsert keeps typed masks out of the list. setEditable must come
// before setCompleter: it creates the line edit together with a default completer, and without a
// line edit there is nothing to take the completer from. The 11 masks stay below the limit of 15
// visible items, so the list opens without scrolling.
QComboBox* MakeMaskBox(QWidget* parent, const QString& name)
{
    auto* cb = new QComboBox(parent);
    cb->setObjectName(name);
    cb->setEditable(true);
    cb->setInsertPolicy(QComboBox::NoInsert);
    cb->setCompleter(nullptr); // "*" stays "*": a mask is used as typed
    cb->addItems(kMasks);
    cb->setMaxVisibleItems(15);
    cb->setCurrentText(QStringLiteral("*.*"));
    return cb;
}

// A pane's title bar: bold caption on a coloured ground and the status icon at the right.
TzAlignPanel* MakeTitleBar(QWidget* parent, const QString& name, const QString& caption, const QColor& color,
                           QLabel** title, QLabel** icon, const QString& iconName, const QPixmap& picture)
{
    // The caption and the icon go back through title and icon, so a caller passes the addresses of
    // its own members and has them set on return. The bar itself is returned unaligned; each
    // caller docks it in its own parent.
    auto* bar = new TzAlignPanel(parent, name);
    bar->resize(kLeftColumnWidth, kTitleHeight);
    // A child widget paints its Window colour only with this switched on; without it the palette
    // set below would leave the bar in its parent's colour.
    bar->setAutoFillBackground(true);
    QPalette pal = bar->palette();
    pal.setColor(QPalette::Window, color);
    bar->setPalette(pal);
    *title = MakeControl<QLabel>(bar, name + QStringLiteral("Caption"), caption);
    QFont f = (*title)->font();
    f.setBold(true);
    (*title)->setFont(f);
    (*title)->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The caption takes the whole bar, including the spot where the icon sits. That is why the
    // icon is raised afterwards: it has to lie above the caption.
    TzAlignPanel::SetAlign(*title, TzAlign::Client);
    *icon = MakeControl<QLabel>(bar, iconName, {});
    (*icon)->setPixmap(picture);
    (*icon)->setScaledContents(true);
    // Anchored to the right only: the icon ends at 217 + 15 = 232, which leaves a margin of 3 to
    // the designed 235. In a column 300 wide it therefore sits at x = 282.
    TzAlignPanel::Place(*icon, 217, 3, 15, 15, akRight, kLeftColumnWidth);
    (*icon)->raise();
    return bar;
}

} // namespace

// Controls in this bar have fixed positions and do not follow the window's width; the last one,
// edPassword, ends at 777 + 103 = 880 of the 1007 designed pixels. A longer caption needs the
// controls to its right moved by hand.
void Tf_QuenfallMain::BuildTopBar(QWidget* parent)
{
    pnFuncMain = new TzAlignPanel(parent, QStringLiteral("pnFuncMain"));
    pnFuncMain->resize(1007, 29);
    pnFuncMain->SetBottomLine(true);
    TzAlignPanel::SetAlign(pnFuncMain, TzAlign::Top);

    bnSelect = MakeControl<QPushButton>(pnFuncMain, QStringLiteral("bnSelect"), QStringLiteral("Auswahl..."));
    bnSelect->setGeometry(3, 2, 91, 25);
    btConnect = MakeControl<QPushButton>(pnFuncMain, QStringLiteral("btConnect"), QStringLiteral("Verbinden"));
    btConnect->setEnabled(false);
    btConnect->setGeometry(102, 2, 93, 25);
    btInterrupt = MakeControl<QPushButton>(pnFuncMain, QStringLiteral("btInterrupt"), QStringLiteral("Trennen"));
    btInterrupt->setEnabled(false);
    btInterrupt->setGeometry(202, 2, 85, 25);

    MakeControl<QLabel>(pnFuncMain, QStringLiteral("Label1"), QStringLiteral("Server:"))->move(297, 7);
    edFTPHost = new QLineEdit(pnFuncMain);
    edFTPHost->setObjectName(QStringLiteral("edFTPHost"));
    edFTPHost->setGeometry(343, 3, 155, 22);
    // A copy of the field's palette with one role changed: the typed text turns red, while
    // background and selection keep the colours they had.
    QPalette red = edFTPHost->palette();
    red.setColor(QPalette::Text, Qt::red);
    edFTPHost->setPalette(red);

    MakeControl<QLabel>(pnFuncMain, QStringLiteral("Label2"), QStringLiteral("Benutzer:"))->move(507, 7);
    edUserID = new QLineEdit(pnFuncMain);
    edUserID->setObjectName(QStringLiteral("edUserID"));
    edUserID->setGeometry(569, 3, 129, 22);

    MakeControl<QLabel>(pnFuncMain, QStringLiteral("Label3"), QStringLiteral("Kennwort:"))->move(711, 7);
    edPassword = new QLineEdit(pnFuncMain);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setGeometry(777, 3, 103, 22);
    Qf_MakeStarPassword(edPassword, 100);
}

void Tf_QuenfallMain::BuildHostList(QWidget* parent)
{
    pnHosts = new TzAlignPanel(parent, QStringLiteral("pnHosts"));
    pnHosts->resize(156, 600);
    TzAlignPanel::SetAlign(pnHosts, TzAlign::Left);

    lbServerTitle = MakeControl<QLabel>(pnHosts, QStringLiteral("lbServerTitle"), QStringLiteral("Server"));
    QFont f = lbServerTitle->font();
    f.setBold(true);
    lbServerTitle->setFont(f);
    lbServerTitle->resize(156, 20);
    lbServerTitle->setIndent(4);
    TzAlignPanel::SetAlign(lbServerTitle, TzAlign::Top);

    // Sorted and single-select. Add puts a host at its place in the order instead of at the end,
    // so an index kept from before an Add may afterwards point at another host.
    lbHosts = new TzListBox(pnHosts, QStringLiteral("lbHosts"), 18, true, false);
    TzAlignPanel::SetAlign(lbHosts, TzAlign::Client);

    // The splitter is a sibling of pnHosts, not its child, since it lies beside the panel it
    // resizes. pnHosts must already exist because it is passed in here.
    Splitter2 = new TzSplitter(parent, QStringLiteral("Splitter2"), pnHosts);
    TzAlignPanel::SetAlign(Splitter2, TzAlign::Left);
}

void Tf_QuenfallMain::BuildServerPane(QWidget* parent)
{
    // The outer panel gets a starting size but no alignment, and so do pnFunc and PnComp in the
    // next two builders. Only what lies inside these three panels is docked here.
    pnServer = new TzAlignPanel(parent, QStringLiteral("pnServer"));
    pnServer->resize(800, 250);

    Panel1 = new TzAlignPanel(pnServer, QStringLiteral("Panel1"));
    Panel1->resize(kLeftColumnWidth, 250);
    Panel1->setMinimumWidth(kLeftColumnMin);
    TzAlignPanel::SetAlign(Panel1, TzAlign::Left);

    // Header of 79 pixels: the title bar, then folder and mask rows.
    auto* head = new TzAlignPanel(Panel1, QStringLiteral("pnServerHead"));
    // The rows are placed by hand below the 23 pixel title: the folder row runs from 26 to 48, the
    // mask row from 50 to 71, and 8 pixels stay free at the bottom.
    head->resize(kLeftColumnWidth, 79);
    TzAlignPanel::SetAlign(head, TzAlign::Top);
    auto* title = MakeTitleBar(head, QStringLiteral("pnServerTitleBar"), QStringLiteral("  Dateien auf FTPserver"),
                               QColor(255, 206, 206), &pnServerTitle, &IServer, QStringLiteral("IServer"),
                               Tz_StatusPicture(TzStatusPicture::GlobeGrey));
    // MakeTitleBar named the caption "pnServerTitleBarCaption"; this gives it the name of its
    // member, so that a lookup by object name finds it.
    pnServerTitle->setObjectName(QStringLiteral("pnServerTitle"));
    TzAlignPanel::SetAlign(title, TzAlign::Top);

    TzAlignPanel::Place(MakeControl<QLabel>(head, QStringLiteral("Label4"), QStringLiteral("Ordner:")), 4, 26, 51, 18);
    edCurDir = new QLineEdit(QStringLiteral("/"), head);
    edCurDir->setObjectName(QStringLiteral("edCurDir"));
    edCurDir->setToolTip(QStringLiteral("Verzeichnisname auf Server"));
    // Anchored at both sides, the field keeps 58 pixels on the left and 235 - 211 = 24 on the
    // right. In a column 300 wide it grows to 218 and ends at 276, while the button moves to 278,
    // so the gap of 2 stays.
    TzAlignPanel::Place(edCurDir, 58, 26, 153, 22, akLeft | akRight, kLeftColumnWidth);
    bnPrevDir = MakeControl<QToolButton>(head, QStringLiteral("bnPrevDir"));
    bnPrevDir->setIcon(Tz_FolderUpPicture());
    bnPrevDir->setToolTip(QStringLiteral("Übergeordnetes Verzeichnis"));
    // The button shows only a picture, so a screen reader needs this name to have something to
    // say.
    bnPrevDir->setAccessibleName(QStringLiteral("Übergeordnetes Verzeichnis"));
    TzAlignPanel::Place(bnPrevDir, 213, 26, 21, 19, akRight, kLeftColumnWidth);

    TzAlignPanel::Place(MakeControl<QLabel>(head, QStringLiteral("Label5"), QStringLiteral("Maske:")), 4, 50, 51, 18);
    edServerFilter = MakeMaskBox(head, QStringLiteral("edServerFilter"));
    TzAlignPanel::Place(edServerFilter, 58, 50, 153, 21, akLeft | akRight, kLeftColumnWidth);
    sAllServer = MakeControl<QToolButton>(head, QStringLiteral("sAllServer"), QStringLiteral("*.*"));
    sAllServer->setToolTip(QStringLiteral("Alle Dateien anzeigen (*.*)"));
    // The visible "*.*" is the same on the buttons of both panes; the accessible name tells them
    // apart.
    sAllServer->setAccessibleName(QStringLiteral("Alle Dateien auf dem Server anzeigen"));
    TzAlignPanel::Place(sAllServer, 214, 50, 21, 19, akRight, kLeftColumnWidth);

    lbDirectory = new TzListBox(Panel1, QStringLiteral("lbDirectory"), 20, true, false);
    TzAlignPanel::SetAlign(lbDirectory, TzAlign::Client);

    Splitter1 = new TzSplitter(pnServer, QStringLiteral("Splitter1"), Panel1);
    TzAlignPanel::SetAlign(Splitter1, TzAlign::Left);

    Panel12 = new TzAlignPanel(pnServer, QStringLiteral("Panel12"));
    TzAlignPanel::SetAlign(Panel12, TzAlign::Client);
    // The column heads are a widget of their own above the list, with widths that add up to 572.
    // The local pane's heads differ slightly and add up to 574, so neither set of widths can stand
    // in for the other.
    sgServerFiles = new TzHeaderGrid(Panel12, QStringLiteral("sgServerFiles"), {232, 86, 108, 146});
    TzAlignPanel::SetAlign(sgServerFiles, TzAlign::Top);
    // Sorted and multi-select. Until an OnDrawItem is assigned, the list draws each row's raw
    // text.
    lbFiles = new TzListBox(Panel12, QStringLiteral("lbFiles"), 20, true, true);
    TzAlignPanel::SetAlign(lbFiles, TzAlign::Client);
}

void Tf_QuenfallMain::BuildTransferBar(QWidget* parent)
{
    pnFunc = new TzAlignPanel(parent, QStringLiteral("pnFunc"));
    pnFunc->resize(800, 30);

    // Only the upper bar is a TzProgressBar, which can hold a position and draw it later; pb2 is a
    // plain bar that takes its values directly. Both geometries are starting values, which
    // AlignTransferBar fits again.
    pb1 = new TzProgressBar(pnFunc);
    pb1->setObjectName(QStringLiteral("pb1"));
    pb1->setGeometry(5, 3, 389, 10);
    pb1->setTextVisible(false);
    pb2 = new QProgressBar(pnFunc);
    pb2->setObjectName(QStringLiteral("pb2"));
    pb2->setGeometry(5, 17, 389, 10);
    pb2->setTextVisible(false);

    PnX = new TzAlignPanel(pnFunc, QStringLiteral("PnX"));
    PnX->setGeometry(400, 0, 443, 30);
    bnUpload = MakeControl<QPushButton>(PnX, QStringLiteral("bnUpload"), QStringLiteral("Upload"));
    bnUpload->setEnabled(false);
    bnUpload->setToolTip(QStringLiteral("Datei(en) auf Webserver übertragen"));
    bnUpload->setGeometry(2, 2, 69, 24);
    bnDownload = MakeControl<QPushButton>(PnX, QStringLiteral("bnDownload"), QStringLiteral("Download"));
    bnDownload->setEnabled(false);
    bnDownload->setToolTip(QStringLiteral("Datei(en) auf den Computer herunterladen"));
    bnDownload->setGeometry(72, 2, 80, 24);
    bnAbort = MakeControl<QPushButton>(PnX, QStringLiteral("bnAbort"), QStringLiteral("Abbrechen"));
    bnAbort->setEnabled(false);
    bnAbort->setGeometry(154, 2, 85, 24);
    cbTransferType = new QComboBox(PnX);
    cbTransferType->setObjectName(QStringLiteral("cbTransferType"));
    cbTransferType->addItems({QStringLiteral("ASCII"), QStringLiteral("BINARY")});
    // The index follows the order of addItems: 0 is ASCII, 1 is BINARY. Swapping the entries would
    // make ASCII the starting choice, and FTP's ASCII type converts line ends, which damages files
    // that are not text.
    cbTransferType->setCurrentIndex(1);
    cbTransferType->setToolTip(QStringLiteral("Übertragungsart wählen"));
    cbTransferType->setGeometry(243, 3, 80, 22);

    // Text corrected: it read "Nicht verbund.".
    pnServerFileInfo = MakeControl<QLabel>(PnX, QStringLiteral("pnServerFileInfo"), QStringLiteral("Nicht verbunden."));
    pnServerFileInfo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pnServerFileInfo->resize(83, 30);
    // Docked right in the 443 pixels of PnX, the label begins at 360. cbTransferType ends at 323,
    // so a wider label has 37 pixels before it reaches the box.
    TzAlignPanel::SetAlign(pnServerFileInfo, TzAlign::Right);
}

void Tf_QuenfallMain::BuildLocalPane(QWidget* parent)
{
    PnComp = new TzAlignPanel(parent, QStringLiteral("PnComp"));
    PnComp->resize(800, 265);

    Panel10 = new TzAlignPanel(PnComp, QStringLiteral("Panel10"));
    Panel10->resize(kLeftColumnWidth, 265);
    Panel10->setMinimumWidth(kLeftColumnMin);
    TzAlignPanel::SetAlign(Panel10, TzAlign::Left);

    // Here the title bar is a child of Panel10 itself and the rows have a panel of their own below
    // it, so their positions count from 0 and not from below the title as in the server pane.
    auto* title = MakeTitleBar(Panel10, QStringLiteral("pnCompTitleBar"),
                               QStringLiteral("  Dateien auf lokalem Computer"), QColor(204, 255, 204), &pnCompTitle,
                               &iHome, QStringLiteral("iHome"), Tz_StatusPicture(TzStatusPicture::CompGrey));
    pnCompTitle->setObjectName(QStringLiteral("pnCompTitle"));
    TzAlignPanel::SetAlign(title, TzAlign::Top);

    auto* head = new TzAlignPanel(Panel10, QStringLiteral("pnCompHead"));
    head->resize(kLeftColumnWidth, 53);
    TzAlignPanel::SetAlign(head, TzAlign::Top);
    TzAlignPanel::Place(MakeControl<QLabel>(head, QStringLiteral("Label6"), QStringLiteral("Ordner:")), 3, 0, 51, 19);
    edCompDir = new QLineEdit(head);
    edCompDir->setObjectName(QStringLiteral("edCompDir"));
    edCompDir->setToolTip(QStringLiteral("Verzeichnisname auf lokalem Computer"));
    TzAlignPanel::Place(edCompDir, 57, 0, 154, 22, akLeft | akRight, kLeftColumnWidth);
    bnGetFolder = MakeControl<QToolButton>(head, QStringLiteral("bnGetFolder"));
    bnGetFolder->setIcon(Tz_FolderChoosePicture());
    bnGetFolder->setToolTip(QStringLiteral("Verzeichnis auswählen..."));
    bnGetFolder->setAccessibleName(QStringLiteral("Verzeichnis auswählen"));
    TzAlignPanel::Place(bnGetFolder, 213, 0, 21, 20, akRight, kLeftColumnWidth);

    TzAlignPanel::Place(MakeControl<QLabel>(head, QStringLiteral("Label7"), QStringLiteral("Maske:")), 3, 24, 51, 19);
    edCompFilter = MakeMaskBox(head, QStringLiteral("edCompFilter"));
    TzAlignPanel::Place(edCompFilter, 57, 24, 154, 21, akLeft | akRight, kLeftColumnWidth);
    sAllHome = MakeControl<QToolButton>(head, QStringLiteral("sAllHome"), QStringLiteral("*.*"));
    sAllHome->setToolTip(QStringLiteral("Alle Dateien anzeigen (*.*)"));
    sAllHome->setAccessibleName(QStringLiteral("Alle Dateien auf dem Computer anzeigen"));
    TzAlignPanel::Place(sAllHome, 213, 24, 21, 20, akRight, kLeftColumnWidth);

    // Folders only; the local pane fills it and decides what a click does.
    TVDir = new QTreeView(Panel10);
    TVDir->setObjectName(QStringLiteral("TVDir"));
    // Keeps a double click or F2 from opening an editor on a folder's name in the tree.
    TVDir->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TzAlignPanel::SetAlign(TVDir, TzAlign::Client);

    Splitter4 = new TzSplitter(PnComp, QStringLiteral("Splitter4"), Panel10);
    TzAlignPanel::SetAlign(Splitter4, TzAlign::Left);

    Panel13 = new TzAlignPanel(PnComp, QStringLiteral("Panel13"));
    TzAlignPanel::SetAlign(Panel13, TzAlign::Client);
    sgHomeFiles = new TzHeaderGrid(Panel13, QStringLiteral("sgHomeFiles"), {233, 84, 116, 141});
    sgHomeFiles->SetColor(QColor(128, 255, 0));
    TzAlignPanel::SetAlign(sgHomeFiles, TzAlign::Top);
    // Must be made before the loop at the end of this method, which uses it as the parent of the
    // four picture labels.
    pnCompFileInfo = MakeControl<QLabel>(Panel13, QStringLiteral("pnCompFileInfo"), {});
    pnCompFileInfo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pnCompFileInfo->resize(400, 15);
    TzAlignPanel::SetAlign(pnCompFileInfo, TzAlign::Bottom);
    lbHomeFiles = new TzListBox(Panel13, QStringLiteral("lbHomeFiles"), 20, true, true);
    TzAlignPanel::SetAlign(lbHomeFiles, TzAlign::Client);

    // The online timer swaps these pictures into the title bars.
    const struct {
        // The address of the member, not its value: the labels do not exist yet when the table is
        // filled, and the loop writes each new label through this pointer.
        QLabel** label;
        const char* name;
        TzStatusPicture pic;
    } pics[] = {{&iCompGrey, "iCompGrey", TzStatusPicture::CompGrey},
                {&iCompBlue, "iCompBlue", TzStatusPicture::CompBlue},
                {&ErdeGrau, "ErdeGrau", TzStatusPicture::GlobeGrey},
                {&ErdeBlau, "ErdeBlau", TzStatusPicture::GlobeBlue}};
    // These labels only store pictures. The explicit hide keeps them out of sight even when their
    // parent is shown.
    for (const auto& p : pics) {
        *p.label = MakeControl<QLabel>(pnCompFileInfo, QLatin1String(p.name), {});
        (*p.label)->setPixmap(Tz_StatusPicture(p.pic));
        (*p.label)->hide();
    }
}

void Tf_QuenfallMain::BuildLogPanel(QWidget* parent)
{
    Panel7 = new TzAlignPanel(parent, QStringLiteral("Panel7"));
    Panel7->resize(1007, 61);
    // Hidden explicitly, the log stays closed when the window is first shown, until something
    // shows the panel itself.
    Panel7->hide();
    TzAlignPanel::SetAlign(Panel7, TzAlign::Bottom);
    // Not sorted, so Add appends and the lines stay in the order in which they were written.
    DebugListBox = new TzListBox(Panel7, QStringLiteral("DebugListBox"), 18, false, false);
    QPalette pal = DebugListBox->palette();
    pal.setColor(QPalette::Base, Qt::white);
    DebugListBox->setPalette(pal);
    TzAlignPanel::SetAlign(DebugListBox, TzAlign::Client);

    // Above the log, to give it more (or less) room; shown with it.
    auto* splitter = new TzSplitter(parent, QStringLiteral("Splitter3"), Panel7);
    // Docked at the bottom after Panel7, so that it comes to lie above the log. No member points
    // to it; it belongs to parent and can be found by its object name.
    TzAlignPanel::SetAlign(splitter, TzAlign::Bottom);
    splitter->resize(1007, 4);
    Panel7->setMinimumHeight(30);

    // Lines of the log go to the clipboard: the chosen ones with Ctrl+C, or all of them.
    DebugListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DebugListBox->PopupMenu = new QMenu(DebugListBox);
    DebugListBox->PopupMenu->setObjectName(QStringLiteral("PopLog"));
    // Walks the rows by index, so lines are copied in log order whatever the order in which they
    // were chosen: picking row 3 and then row 1 gives row 1, a line break, row 3. With nothing
    // chosen, "Kopieren" sets an empty text.
    const auto copyLines = [this](bool all) {
        QStringList lines;
        for (int i = 0; i < DebugListBox->Count(); ++i)
            if (all || DebugListBox->Selected(i))
                lines << QString::fromStdString(DebugListBox->Item(i));
        QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
    };
    // The lambda takes copyLines by value because the local variable is gone once this method
    // returns, while the menu lives on with the list.
    QAction* copy = DebugListBox->PopupMenu->addAction(QStringLiteral("Kopieren"), [copyLines] { copyLines(false); });
    copy->setObjectName(QStringLiteral("LogKopieren"));
    copy->setShortcut(QKeySequence::Copy);
    // Limits Ctrl+C to the moments when the log has the focus, so the window's input fields keep
    // their own copy shortcut.
    copy->setShortcutContext(Qt::WidgetShortcut);
    // The action also has to belong to the list itself: the shortcut is tied to the widget with
    // the focus, and the menu does not have it while closed.
    DebugListBox->addAction(copy);
    DebugListBox->PopupMenu->addAction(QStringLiteral("Alles kopieren"), [copyLines] { copyLines(true); })
        ->setObjectName(QStringLiteral("LogAllesKopieren"));
}

Tf_QuenfallMain::Tf_QuenfallMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("f_QuenfallMain"));
    resize(1007, 675);

    auto* central = new TzAlignPanel(this, QStringLiteral("pnMain"));
    setCentralWidget(central);
    // The log panel is built early because TQfConnectionLog is given DebugListBox, which is null
    // until BuildLogPanel has run.
    BuildTopBar(central);
    BuildLogPanel(central);
    Log = std::make_unique<TQfConnectionLog>(DebugListBox, this);
    BuildHostList(central);
    // Takes the room that the top bar, the log and the host list leave, and is the parent of the
    // two file panes and the transfer bar.
    pnBack = new TzAlignPanel(central, QStringLiteral("pnBack"));
    TzAlignPanel::SetAlign(pnBack, TzAlign::Client);
    BuildServerPane(pnBack);
    BuildTransferBar(pnBack);
    BuildLocalPane(pnBack);

    // The first four panels are fixed and take 590 pixels together; the 50 of the last is only its
    // minimum, as it stretches over the rest.
    sb = new TzStatusBar(this, QStringLiteral("sb"), {100, 200, 150, 140, 50});
    setStatusBar(sb);
    flb1 = new TzFileListBox(this, QStringLiteral("flb1"));

    // A file dialog reads its folder as soon as it exists, even hidden: started in the
    // home folder, a working folder of 100,000 files does not hold up the window.
    SaveDialog1 = new QFileDialog(this, QStringLiteral("Auf lokalem Computer sichern als..."), QDir::homePath());
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    OpenDialog1 = new QFileDialog(this, QStringLiteral("Upload auf Server..."), QDir::homePath());
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);

    // Runs from the start; its handler belongs to the connect workflow.
    OnlineTimer = new QTimer(this);
    OnlineTimer->setObjectName(QStringLiteral("OnlineTimer"));
    OnlineTimer->setInterval(1000);
    // Starting this early is no problem for the steps below: a QTimer reports through the event
    // loop, and for the first time after a full second.
    OnlineTimer->start();

    BuildMenus();
    // Comes after the builders, since the controller works on the controls they create.
    CreateLocalPane();

    // Installed only now, so that events caused by building the panels do not reach eventFilter
    // while members are still null.
    pnBack->installEventFilter(this);
    Panel12->installEventFilter(this);
    Panel13->installEventFilter(this);
    connect(Splitter1, &TzSplitter::Moved, this, &Tf_QuenfallMain::Splitter1Moved);
    connect(Splitter4, &TzSplitter::Moved, this, &Tf_QuenfallMain::Splitter4Moved);
    CreateHostList();

    // Last, so that FormCreate finds the controls, the menus and the controllers of the local pane
    // and the host list in place.
    FormCreate();
}
