/*
 * Lets the user edit the program's options on pages chosen through a tree, and keeps the settings
 * file and the values in use in step. The constructor builds tree, pages and buttons, then
 * FormCreate fits the layout and fills the controls from the file. A tree selection finds its page
 * by object name, so captions and page names have to agree. bnOKClick writes each control to the
 * file and to the matching global, then accepts. Every way of closing passes through done(), which
 * stores the selected node, even after Abbrechen.
 */
#include "QuenfallOptions.h"
#include "QfWidgets.h"

#include "QfFonts.h"
#include "Tz_hosts.h"
#include "Tz_ini.h"
#include "Tz_system.h"
#include "Tz_winpos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>

// The position in this list is what the settings file stores and what ProxyType holds: "Ohne" is
// 0, "HttpProxyWithFtp" 8, "CustomProxy" 9. Reordering the names would give saved settings another
// meaning.
const char* const QfProxyTypeNames[10] = {
    "Ohne",         "UserSite",         "Site",       "Open", "UserPass", "Transparentpassword", "UserHostFireWallID",
    "NovellBorder", "HttpProxyWithFtp", "CustomProxy"};

namespace {

const int kClientWidth = 560;
const int kClientHeight = 380;

// The proxy password field shows "#" for each character.
class HashMaskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override
    {
        // Only the mask character is answered here; other hints go on to the base style, so the
        // field otherwise looks like the rest of the dialog.
        if (hint == QStyle::SH_LineEdit_PasswordCharacter)
            return '#';
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

// Adds an empty page to book, which takes ownership through addTab. The object name is what
// TreeView1Change searches for; the caption only labels the tab, and the tab bar is hidden later.
QWidget* MakePage(QTabWidget* book, const QString& name, const QString& caption)
{
    auto* page = new QWidget;
    page->setObjectName(name);
    book->addTab(page, caption);
    return page;
}

} // namespace

// Builds everything at fixed places first and calls FormCreate last, because that step measures,
// moves and fills controls that have to exist by then.
Tf_QuenfallOptions::Tf_QuenfallOptions(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("f_QuenfallOptions"));
    setWindowTitle(QStringLiteral("Optionen..."));
    // A dialog: a close box, no minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);

    auto* title = new QLabel(QStringLiteral("  Register "), this);
    title->setObjectName(QStringLiteral("pnRegister"));
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    title->setFrameShape(QFrame::Panel);
    title->setGeometry(8, 8, 160, 24);

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setRootIsDecorated(false);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setGeometry(8, 32, 160, 292);
    for (const char* node : {"Internet", "Akustische Signale", "Proxy", "Firewall", "Rückfragen"})
        TreeView1->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromUtf8(node)}));
    // The nodes are sorted by caption, so their order on screen doesn't depend on the list above.
    // Code that looks for a node has to compare texts, not positions.
    TreeView1->sortItems(0, Qt::AscendingOrder);
    // Starts without a selected node; FormCreate selects the remembered one if it finds it.
    TreeView1->setCurrentItem(nullptr);
    TreeView1->clearSelection();

    nb1 = new QTabWidget(this);
    nb1->setObjectName(QStringLiteral("nb1"));
    nb1->setGeometry(176, 8, 376, 316);
    BuildPages();

    bnOK = new QPushButton(QStringLiteral("&Ok"), this);
    bnOK->setObjectName(QStringLiteral("bnOK"));
    bnOK->setGeometry(8, 340, 85, 28);
    bnOK->setDefault(true);
    bnCancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    bnCancel->setGeometry(99, 340, 85, 28);
    bnHelp = new QPushButton(QStringLiteral("Hilfe"), this);
    bnHelp->setObjectName(QStringLiteral("bnHelp"));
    bnHelp->setGeometry(190, 340, 85, 28);
    bnHelp->setVisible(false);

    connect(bnOK, &QPushButton::clicked, this, &Tf_QuenfallOptions::bnOKClick);
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Connected before FormCreate runs, so restoring the last node there also turns to its page.
    connect(TreeView1, &QTreeWidget::itemSelectionChanged, this, &Tf_QuenfallOptions::TreeView1Change);

    FormCreate();
}

// Creates the pages and their controls without loading any values. A page's object name has to be
// its node's caption without blanks and with "ü" as "ue": "Akustische Signale" becomes
// "AkustischeSignale" and "Rückfragen" becomes "Rueckfragen". A new node needs a page named by the
// same rule, or selecting it changes nothing.
void Tf_QuenfallOptions::BuildPages()
{
    Internet = MakePage(nb1, QStringLiteral("Internet"), QStringLiteral("Internet"));
    cbCheckOnlineStatus =
        MakeControl<QCheckBox>(Internet, QStringLiteral("cbCheckOnlineStatus"),
                               QStringLiteral("Internetverbindung über DFÜ herstellen"), {12, 12, 340, 24});
    MakeText(Internet,
             QStringLiteral("Deaktivieren Sie diese Option, wenn Sie nicht über eine DFÜ-Verbindung ins Internet "
                            "gehen. Es muss allerdings dann, wenn Sie Ihr Postfach abfragen wollen, bereits ein "
                            "Internetzugang aktiv sein (z.B. über LAN, Internetverbindungsfreigabe)."),
             30, 38, 320, 100);
    cbInternetQuestion =
        MakeControl<QCheckBox>(Internet, QStringLiteral("cbInternetQuestion"),
                               QStringLiteral("Internetverbindungszugangsfrage stellen"), {12, 150, 340, 24});
    MakeText(Internet,
             QStringLiteral("Aktivieren Sie diese Option, wenn Sie vor Zugriff auf Ihr Postfach gefragt werden "
                            "wollen, auf welche Art und Weise der Internetzugang erfolgen soll."),
             30, 176, 320, 80);

    AkustischeSignale = MakePage(nb1, QStringLiteral("AkustischeSignale"), QStringLiteral("Akustische Signale"));
    cbSoundIn = MakeControl<QCheckBox>(AkustischeSignale, QStringLiteral("cbSoundIn"),
                                       QStringLiteral("Signalton nach Beendigung des Downloads"), {12, 12, 340, 24});
    // Text corrected: it read "Beendiung".
    cbSoundOut = MakeControl<QCheckBox>(AkustischeSignale, QStringLiteral("cbSoundOut"),
                                        QStringLiteral("Signalton nach Beendigung des Uploads"), {12, 40, 340, 24});

    Proxy = MakePage(nb1, QStringLiteral("Proxy"), QStringLiteral("Proxy"));
    MakeText(Proxy,
             QStringLiteral("Wählen Sie eine andere Proxyeinstellung als \"Ohne\", wenn Ihre Verbindung über einen "
                            "Proxy-Server läuft. Füllen Sie zusätzlich die nachfolgenden Informationen aus, soweit "
                            "benötigt."),
             12, 8, 340, 78);
    MakeText(Proxy, QStringLiteral("ProxyTyp:"), 12, 93, 90, 22);
    cbProxyType = new QComboBox(Proxy);
    cbProxyType->setObjectName(QStringLiteral("cbProxyType"));
    // Fills the list in array order, so the combo box index is the proxy type itself and needs no
    // conversion when loading or saving.
    for (const char* name : QfProxyTypeNames)
        cbProxyType->addItem(QString::fromUtf8(name));
    cbProxyType->setGeometry(104, 90, 240, 24);
    MakeText(Proxy, QStringLiteral("(Meistens werden nur Host und Port benötigt)"), 12, 120, 340, 22);
    // The label starts 3 pixels below its field so that the two texts sit at about the same
    // height; the three fields below follow at steps of 30 pixels.
    edHost =
        MakeField(Proxy, QStringLiteral("edHost"), QStringLiteral("Host:"), {12, 146 + 3, 90, 22}, {104, 146, 240, 24});
    edPort =
        MakeField(Proxy, QStringLiteral("edPort"), QStringLiteral("Port:"), {12, 176 + 3, 90, 22}, {104, 176, 240, 24});
    edUsername = MakeField(Proxy, QStringLiteral("edUsername"), QStringLiteral("Anwender:"), {12, 206 + 3, 90, 22},
                           {104, 206, 240, 24});
    edPassword = MakeField(Proxy, QStringLiteral("edPassword"), QStringLiteral("Passwort:"), {12, 236 + 3, 90, 22},
                           {104, 236, 240, 24});
    edPassword->setEchoMode(QLineEdit::Password);
    auto* hashStyle = new HashMaskStyle;
    // setStyle() doesn't take ownership of a style, so the field is made its parent and deletes it
    // along with itself.
    hashStyle->setParent(edPassword);
    edPassword->setStyle(hashStyle);

    Firewall = MakePage(nb1, QStringLiteral("Firewall"), QStringLiteral("Firewall"));
    cbPassiv = MakeControl<QCheckBox>(Firewall, QStringLiteral("cbPassiv"),
                                      QStringLiteral("Datenverbindung im Passiv-Modus"), {12, 12, 340, 24});
    MakeText(Firewall,
             QStringLiteral("Aktivieren Sie diesen Modus, wenn Sie Verbindungsprobleme wegen der Firewall haben."), 30,
             38, 320, 60);
    QLabel* tlsLabel = MakeText(
        Firewall, QStringLiteral("&Verschlüsselung bei Servern ohne ftp://, ftpes:// oder ftps://:"), 12, 100, 340, 40);
    tlsLabel->setObjectName(QStringLiteral("cbTlsWithoutSchemeLabel"));
    cbTlsWithoutScheme = new QComboBox(Firewall);
    cbTlsWithoutScheme->setObjectName(QStringLiteral("cbTlsWithoutScheme"));
    // The order has to match the stored numbers 0, 1 and 2 for Plain, Auto and Required, since
    // bnOKClick writes the index as it is and passes it to Qf_TlsChoiceMode.
    for (const char* choice : {"Nur unverschlüsselt", "TLS wenn verfügbar", "TLS erforderlich"})
        cbTlsWithoutScheme->addItem(QString::fromUtf8(choice));
    cbTlsWithoutScheme->setGeometry(30, 142, 240, 24);
    // The "&" in the label makes Alt+V a shortcut, and the buddy is the control that gets the
    // focus from it.
    tlsLabel->setBuddy(cbTlsWithoutScheme);
    MakeText(Firewall,
             QStringLiteral("ftpes://server verlangt immer TLS, ftps://server verbindet mit implizitem TLS "
                            "(Port 990), ftp://server immer unverschlüsselt."),
             30, 172, 320, 60);
    BuildQueueOption();

    Rueckfragen = MakePage(nb1, QStringLiteral("Rueckfragen"), QStringLiteral("Rückfragen"));
    // Text corrected: it had two blanks after "Rückfragen".
    cbDoAskServerUpload = MakeControl<QCheckBox>(
        Rueckfragen, QStringLiteral("cbDoAskServerUpload"),
        QStringLiteral("Rückfragen bei Serverupload, wenn Datei dort bereits existiert"), {12, 12, 350, 24});

    // Designed but reachable from no tree node.
    Programmstart = MakePage(nb1, QStringLiteral("Programmstart"), QStringLiteral("Programmstart"));
    rbNofile = new QRadioButton(QStringLiteral("Keine Serverauswahl"), Programmstart);
    rbNofile->setObjectName(QStringLiteral("rbNofile"));
    rbNofile->setGeometry(12, 12, 340, 24);
    rbLastFile = new QRadioButton(QStringLiteral("Die zuletzt benutzte Serverauswahl"), Programmstart);
    rbLastFile->setObjectName(QStringLiteral("rbLastFile"));
    rbLastFile->setGeometry(12, 40, 340, 24);
    // The three radio buttons share one parent and so exclude each other; this one is checked from
    // the start, so bnOKClick finds a choice in any case.
    rbLastFile->setChecked(true);
    rbDefaultFile = new QRadioButton(QStringLiteral("Die Serverauswahl:"), Programmstart);
    rbDefaultFile->setObjectName(QStringLiteral("rbDefaultFile"));
    rbDefaultFile->setGeometry(12, 68, 340, 24);
    edLoadFile = new QLineEdit(Programmstart);
    edLoadFile->setObjectName(QStringLiteral("edLoadFile"));
    edLoadFile->setGeometry(30, 96, 230, 24);
    edLoadFile->setEnabled(false);
    auto* search = new QPushButton(QStringLiteral("Suchen..."), Programmstart);
    search->setObjectName(QStringLiteral("bnSearch"));
    search->setGeometry(266, 95, 85, 26);

    // The first page added would be current otherwise. This page shows as long as no tree node is
    // selected.
    nb1->setCurrentWidget(AkustischeSignale);
}

// Order matters here: fonts first, because the text widths depend on them, then the fitting, which
// may widen the dialog, and only then the mirroring, which uses the final width.
void Tf_QuenfallOptions::FormCreate()
{
    Qf_SetFontSize(this);
    FitChoicesToText();
    // Mirror the buttons: the designed order is reversed and "&Ok" ends at the right.
    for (QPushButton* b : {bnOK, bnCancel, bnHelp})
        b->move(width() - b->x() - b->width(), b->y());
    // The tree does the choosing, so the tabs themselves are not shown.
    nb1->tabBar()->hide();

    TzIniFile ini(AppIniName);
    // "Options" is a section of its own, not the "Optionen" used below. The default "Allgemein"
    // matches no node, so without a stored value nothing is selected and the page set by
    // BuildPages stays.
    const QString last = QString::fromStdString(ini.ReadString("Options", "LastOption", "Allgemein"));
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
        if (TreeView1->topLevelItem(i)->text(0) == last) {
            TreeView1->setCurrentItem(TreeView1->topLevelItem(i));
            break;
        }
    }
    cbCheckOnlineStatus->setChecked(ini.ReadBool("Internet", "CheckOnlineStatus", true));
    cbInternetQuestion->setChecked(ini.ReadBool("Optionen", "InternetQuestion", true));
    cbSoundIn->setChecked(ini.ReadBool("Optionen", "SoundIn", true));
    cbSoundOut->setChecked(ini.ReadBool("Optionen", "SoundOut", true));
    const int type = ini.ReadInteger("Optionen", "ProxyType", 0);
    // A stored number outside the list falls back to 0, "Ohne": with ten entries 9 is kept, while
    // 10 or -1 becomes 0.
    cbProxyType->setCurrentIndex(type >= 0 && type < cbProxyType->count() ? type : 0);
    edHost->setText(QString::fromStdString(ini.ReadString("Optionen", "ProxyHost", "")));
    edPort->setText(QString::fromStdString(ini.ReadString("Optionen", "ProxyPort", "")));
    edUsername->setText(QString::fromStdString(ini.ReadString("Optionen", "ProxyUserName", "")));
    // Has to use the same key as the KRYPT call in bnOKClick, or the stored password doesn't come
    // back as typed.
    edPassword->setText(
        QString::fromStdString(UNKRYPT(ini.ReadString("Optionen", "ProxyPassword", ""), Tz_ScrambleKey())));
    // Without a stored value the box shows the setting now in use rather than a fixed default.
    cbPassiv->setChecked(ini.ReadBool("Optionen", "UsePassivMode", UsePassivMode));
    cbDoAskServerUpload->setChecked(ini.ReadBool("Optionen", "AskServerOverwrite", false));
    // The stored number goes to a mode and back, so an unknown one such as 7 becomes Plain and
    // selects entry 0 instead of leaving the box without a choice. Without a stored value the mode
    // now in use is the default.
    cbTlsWithoutScheme->setCurrentIndex(Qf_TlsChoiceIndex(
        Qf_TlsChoiceMode(ini.ReadInteger(QfTlsSection, QfTlsKey, Qf_TlsChoiceIndex(TlsWithoutScheme)))));
    LoadQueueOption(ini);
}

// Widens boxes that are too narrow for their text, then finds the right edge that reaches furthest
// and enlarges the tab widget and the dialog by the same amount. Nothing shrinks, and heights stay
// as they are.
void Tf_QuenfallOptions::FitChoicesToText()
{
    // With the fonts set, a check box or radio button whose text is longer than its
    // place gets the room, and the dialog grows so that no text is cut off.
    const int pageWidth = nb1->width() - 2 * nb1->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) - 2;
    // Starting from the present page width means that controls which already fit give a growth of
    // 0.
    int need = pageWidth;
    for (QAbstractButton* b : nb1->findChildren<QAbstractButton*>()) {
        // Push buttons are found by the same search but keep their designed size.
        if (!qobject_cast<QCheckBox*>(b) && !qobject_cast<QRadioButton*>(b))
            continue;
        if (b->width() < b->sizeHint().width())
            b->resize(b->sizeHint().width(), b->height());
        // Leaves 8 pixels free at the right. With a page width of 370, a box at x = 12 that needs
        // 400 gives 420, so the dialog grows by 50, from 560 to 610.
        need = std::max(need, b->x() + b->width() + 8);
    }
    const int grow = need - pageWidth;
    if (grow <= 0)
        return;
    nb1->resize(nb1->width() + grow, nb1->height());
    // The size is fixed, so it has to be set anew; a plain resize() would be held at the old size.
    setFixedSize(width() + grow, height());
}

// Asks for the selection and not the current item, because a tree can have a current item that
// isn't selected. Null when nothing is selected.
QTreeWidgetItem* Tf_QuenfallOptions::SelectedNode() const
{
    const auto sel = TreeView1->selectedItems();
    return sel.isEmpty() ? nullptr : sel.front();
}

void Tf_QuenfallOptions::TreeView1Change()
{
    QTreeWidgetItem* node = SelectedNode();
    // Clearing the selection also sends the signal; the page shown then stays.
    if (!node)
        return;
    QString name = node->text(0);
    // Turns the caption into the page's object name by the rule BuildPages follows. "ü" is the
    // only umlaut replaced, so a caption with another one would need its own line here.
    name.remove(QLatin1Char(' '));
    name.replace(QStringLiteral("ü"), QStringLiteral("ue"));
    if (auto* page = nb1->findChild<QWidget*>(name))
        nb1->setCurrentWidget(page);
}

// Takes over all pages at once, whether they were opened or not. Each value goes to the file and
// to the variable in use, so changes count without a restart. A new option needs its line here and
// its counterpart in FormCreate.
void Tf_QuenfallOptions::bnOKClick()
{
    {
        TzIniFile ini(AppIniName);
        ini.WriteBool("Internet", "CheckOnlineStatus", cbCheckOnlineStatus->isChecked());
        CheckOnlineStatus = cbCheckOnlineStatus->isChecked();
        ini.WriteBool("Optionen", "InternetQuestion", cbInternetQuestion->isChecked());
        InternetQuestion = cbInternetQuestion->isChecked();
        // One key holds all three choices, told apart by their "#" signs: "Nofile##",
        // "#LastFile#", or "##" followed by the typed name, so "a.txt" is stored as "##a.txt".
        if (rbNofile->isChecked())
            ini.WriteString("Start", "Loadfile", "Nofile##");
        else if (rbLastFile->isChecked())
            ini.WriteString("Start", "Loadfile", "#LastFile#");
        else if (rbDefaultFile->isChecked())
            ini.WriteString("Start", "Loadfile", "##" + edLoadFile->text().toStdString());
        ini.WriteBool("Optionen", "SoundIn", cbSoundIn->isChecked());
        ini.WriteBool("Optionen", "SoundOut", cbSoundOut->isChecked());
        SoundIn = cbSoundIn->isChecked();
        SoundOut = cbSoundOut->isChecked();
        const std::string host = edHost->text().toStdString();
        const std::string port = edPort->text().toStdString();
        const std::string user = edUsername->text().toStdString();
        const std::string pass = edPassword->text().toStdString();
        ini.WriteInteger("Optionen", "ProxyType", cbProxyType->currentIndex());
        ini.WriteString("Optionen", "ProxyHost", host);
        ini.WriteString("Optionen", "ProxyPort", port);
        ini.WriteString("Optionen", "ProxyUserName", user);
        // Only the file gets the scrambled form; ProxyPassword below takes the text as typed.
        ini.WriteString("Optionen", "ProxyPassword", KRYPT(pass, Tz_ScrambleKey()));
        ProxyType = cbProxyType->currentIndex();
        ProxyHost = host;
        ProxyPassword = pass;
        ProxyPort = port;
        ProxyUserName = user;
        ini.WriteBool("Optionen", "UsePassivMode", cbPassiv->isChecked());
        ini.WriteBool("Optionen", "AskServerOverwrite", cbDoAskServerUpload->isChecked());
        DoAskServerUpload = cbDoAskServerUpload->isChecked();
        UsePassivMode = cbPassiv->isChecked();
        ini.WriteInteger(QfTlsSection, QfTlsKey, cbTlsWithoutScheme->currentIndex());
        // The variable holds a mode, not a list index, so the index is converted here while the
        // file gets the plain number.
        TlsWithoutScheme = Qf_TlsChoiceMode(cbTlsWithoutScheme->currentIndex());
        SaveQueueOption(ini);
        // A false result counts as a failed write. The exception leaves before accept(), so this
        // click doesn't close the dialog as if the options had been saved.
        if (!ini.UpdateFile())
            throw std::runtime_error("Nach " + AppIniName + " konnte nicht geschrieben werden!");
    }
    // Stands outside the block on purpose: ini is gone before accept() leads through done() to
    // FormCloseQuery, which writes LastOption with a call of its own.
    accept();
}

// Remembers the selected node's caption, which FormCreate compares with the tree at the next
// opening. With nothing selected the stored value stays as it was.
void Tf_QuenfallOptions::FormCloseQuery()
{
    if (QTreeWidgetItem* node = SelectedNode())
        SaveIniStr("Options", "LastOption", node->text(0).toStdString());
}

// accept(), reject(), Escape and the close box all end in QDialog's done(), so this one override
// covers every way out. The node is stored first and the result passed on unchanged.
void Tf_QuenfallOptions::done(int result)
{
    FormCloseQuery();
    QDialog::done(result);
}
