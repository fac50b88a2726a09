/*
 * Manages the list of FTP host profiles and lets the user pick one. Each list item holds a whole
 * profile as a record string; TzHostProfile converts between that string and the edit fields.
 * Selecting an entry fills the fields, and the add, change and delete buttons alter the list,
 * write all of it and then emit HostsChanged. The fields are only a working copy: typing in them
 * changes no entry until a button takes them over. On acceptance, DirectConnect tells the caller
 * which way the dialog was left.
 */
#include "HostsDialog.h"

#include "QfFonts.h"
#include "QfModal.h"
#include "QfPassword.h"
#include "QfWidgets.h"
#include "TzListBox.h"
#include "Tz_dialogs.h"
#include "Tz_hosts.h"
#include "Tz_ini.h"
#include "Tz_winpos.h"

#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <stdexcept>

// Set by bnSelectClick just before the dialog is accepted: true for "Verbinden" or a double click,
// false for "Auswählen". Rejecting the dialog leaves the earlier value, so it has a meaning only
// after Accepted.
bool DirectConnect = false;

// Unpacks the record and shows only host and server directory, so the user name and password stay
// out of the list. Host "server" with directory "/web" gives "server (/web )".
QString Qf_HostItemText(const std::string& record)
{
    const TzHostProfile p = TzHostProfile::FromRecord(record);
    return QString::fromUtf8(p.Host) + QStringLiteral(" (") + QString::fromUtf8(p.ServerDir) + QStringLiteral(" )");
}

// Fills the row with the brush already set in the painter, so the caller has to choose the colours
// first. The left value indents the text within the row.
void Qf_DrawHostItem(TzListBox* list, QPainter& painter, int index, const QRect& rect, int left)
{
    painter.fillRect(rect, painter.brush());
    painter.drawText(rect.adjusted(left, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     Qf_HostItemText(list->Item(index)));
}

void Qf_LoadHostList(TzListBox* list)
{
    std::vector<std::string> records;
    // The list is cleared only after the records have been read. If loading fails, the entries
    // already shown stay.
    if (!Tz_LoadHostRecords(records))
        return;
    list->Clear();
    list->BeginUpdate();
    for (const std::string& r : records)
        list->Add(r);
    list->EndUpdate();
}

namespace {

// Layout in pixels. The edit fields end at 400 + 192 = 592, which leaves a margin of 8 to the
// window's width of 600.
const int kWidth = 600;
const int kHeight = 430;
const int kLabelX = 260;
const int kEditX = 400;
const int kEditW = 192;

// Where the caption of the field at height y goes.
QRect LabelAt(int y) { return {kLabelX, y + 2, kEditX - kLabelX - 4, 20}; }

} // namespace

Tf_Hosts::Tf_Hosts(QWidget* parent, const QString& host, const QString& user, const QString& password) : QDialog(parent)
{
    setObjectName(QStringLiteral("f_Hosts"));
    setWindowTitle(QStringLiteral("FTP-Hosts wählen"));
    // A dialog: a close box, no minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(kWidth, kHeight);

    pnTitle = new QFrame(this);
    pnTitle->setObjectName(QStringLiteral("pnTitle"));
    pnTitle->setFrameShape(QFrame::StyledPanel);
    pnTitle->setGeometry(0, 0, kWidth, 40);
    pnTitle->setProperty(TzHelpContextProperty, 10);
    bnSelect =
        MakeControl<QPushButton>(pnTitle, QStringLiteral("bnSelect"), QStringLiteral("Auswählen"), {318, 6, 90, 28});
    bnSelect->setFlat(true);
    bnDirect =
        MakeControl<QPushButton>(pnTitle, QStringLiteral("bnDirect"), QStringLiteral("Verbinden"), {410, 6, 90, 28});
    bnDirect->setFlat(true);
    BitBtn1 =
        MakeControl<QPushButton>(pnTitle, QStringLiteral("BitBtn1"), QStringLiteral("&Schließen"), {502, 6, 90, 28});
    BitBtn1->setFlat(true);

    lbHosts = new TzListBox(this, QStringLiteral("lbHosts"), 18, true, false);
    lbHosts->setGeometry(8, 48, 240, kHeight - 56);
    lbHosts->setAccessibleName(QStringLiteral("FTP-Hosts"));

    lbWebserver =
        MakeControl<QLabel>(this, QStringLiteral("lbWebserver"), QStringLiteral("Webserver"), {kLabelX, 48, 300, 20});
    edFTPHost = MakeField(this, QStringLiteral("edFTPHost"), QStringLiteral("FTP - Host:"), LabelAt(72),
                          {kEditX, 72, kEditW, 24});
    edUserID = MakeField(this, QStringLiteral("edUserID"), QStringLiteral("Benutzer:"), LabelAt(100),
                         {kEditX, 100, kEditW, 24});
    edPassword = MakeField(this, QStringLiteral("edPassword"), QStringLiteral("Kennwort:"), LabelAt(128),
                           {kEditX, 128, kEditW, 24});
    Qf_MakeStarPassword(edPassword);
    edDirServer = MakeField(this, QStringLiteral("edDirServer"), QStringLiteral("Verz. auf Server:"), LabelAt(156),
                            {kEditX, 156, kEditW, 24});
    edServerMask = MakeField(this, QStringLiteral("edServerMask"), QStringLiteral("Server-Dateimaske:"), LabelAt(184),
                             {kEditX, 184, kEditW, 24});

    lbHeimcomputer = MakeControl<QLabel>(this, QStringLiteral("lbHeimcomputer"), QStringLiteral("Heimcomputer"),
                                         {kLabelX, 220, 300, 20});
    QLabel* dirLabel = nullptr;
    QLabel* maskLabel = nullptr;
    // This field is 30 narrower than the others, to make room for the "..." button. It ends at
    // 562, the button runs from 566 to 592, and so the right edges line up.
    edDirComputer = MakeField(this, QStringLiteral("edDirComputer"), QStringLiteral("Verz. auf Computer:"),
                              LabelAt(244), {kEditX, 244, kEditW - 30, 24}, &dirLabel);
    bnDir = MakeControl<QPushButton>(this, QStringLiteral("bnDir"), QStringLiteral("..."),
                                     {kEditX + kEditW - 26, 244, 26, 24});
    edCompMask = MakeField(this, QStringLiteral("edCompMask"), QStringLiteral("Lokale Dateimaske:"), LabelAt(272),
                           {kEditX, 272, kEditW, 24}, &maskLabel);
    for (QLabel* l : {dirLabel, maskLabel})
        l->setProperty(TzHelpContextProperty, 1);
    for (QLabel* l : {lbWebserver, lbHeimcomputer}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }

    bnAdd =
        MakeControl<QPushButton>(this, QStringLiteral("bnAdd"), QStringLiteral("Hinzufügen"), {kLabelX, 316, 100, 28});
    bnDelete = MakeControl<QPushButton>(this, QStringLiteral("bnDelete"), QStringLiteral("Löschen"),
                                        {kLabelX + 104, 316, 80, 28});
    bnSaveChanges =
        MakeControl<QPushButton>(this, QStringLiteral("bnSaveChanges"), QStringLiteral("Änderungen speichern"),
                                 {kLabelX + 188, 316, kWidth - 8 - (kLabelX + 188), 28});
    lbNote = MakeControl<QLabel>(this, QStringLiteral("lbNote"),
                                 QStringLiteral("(Alle Angaben werden verschlüsselt gespeichert)"),
                                 {kLabelX, 360, kWidth - 8 - kLabelX, 20});
    lbNote->setWordWrap(true);
    // Raises the height from 20 to 44 so that the wrapped text has room for a second line.
    lbNote->resize(lbNote->width(), 44);
    lbNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    QWidget* order[] = {lbHosts,       edFTPHost,     edUserID,   edPassword, edDirServer,
                        edServerMask,  edDirComputer, edCompMask, bnAdd,      bnDelete,
                        bnSaveChanges, bnDir,         bnSelect,   bnDirect,   BitBtn1};
    // Links each widget to the one before it in the array, so the array alone sets the tab order,
    // whatever the order of creation.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    lbHosts->OnDrawItem = [this](TzListBox* l, QPainter& p, int i, const QRect& r, const TzDrawState& s) {
        lbHostsDrawItem(l, p, i, r, s);
    };
    // The rows are painted by hand, so a screen reader needs their text separately. It gets the
    // same string that is drawn.
    lbHosts->OnAccessibleText = [this](int i) { return Qf_HostItemText(lbHosts->Item(i)); };
    connect(lbHosts, &TzListBox::Click, this, &Tf_Hosts::lbHostsClick);
    connect(lbHosts, &TzListBox::DblClick, this, &Tf_Hosts::lbHostsDblClick);
    connect(bnAdd, &QPushButton::clicked, this, &Tf_Hosts::bnAddClick);
    connect(bnSaveChanges, &QPushButton::clicked, this, &Tf_Hosts::bnSaveChangesClick);
    connect(bnDelete, &QPushButton::clicked, this, &Tf_Hosts::bnDeleteClick);
    connect(bnDir, &QPushButton::clicked, this, &Tf_Hosts::bnDirClick);
    // Both buttons share one slot, and the lambda passes the button along so that the slot can
    // tell them apart.
    connect(bnSelect, &QPushButton::clicked, this, [this] { bnSelectClick(bnSelect); });
    connect(bnDirect, &QPushButton::clicked, this, [this] { bnSelectClick(bnDirect); });
    connect(BitBtn1, &QPushButton::clicked, this, &Tf_Hosts::BitBtn1Click);

    FormCreate(host, user, password);
}

// Fills the list and the fields. Host, user and password from the caller remain visible only when
// the list is empty; otherwise the first entry replaces them.
void Tf_Hosts::FormCreate(const QString& host, const QString& user, const QString& password)
{
    Qf_SetFontSize(this);
    Qf_LoadHostList(lbHosts);
    edFTPHost->setText(host);
    edUserID->setText(user);
    edPassword->setText(password);
    if (lbHosts->Count() > 0) {
        lbHosts->SetItemIndex(0);
        // Loads the first entry before the stored choice is looked at, so the fields are filled
        // even if that choice turns out to be -1.
        lbHostsClick();
        // The default is the current index, here 0, for a setting that does not exist yet. With
        // three entries, a stored 2 selects the last one and a stored 5 is ignored.
        const int last = GetIniInt("Optionen", "LastChoice", lbHosts->ItemIndex());
        // -1 leaves nothing selected (the fields keep the first entry); an index the
        // list does not have keeps the first entry.
        if (last == -1)
            lbHosts->SetItemIndex(-1);
        else if (last >= 0 && last < lbHosts->Count())
            lbHosts->SetItemIndex(last);
        // Brings the fields in line with the final selection. With nothing selected it returns at
        // once and the first entry's values stay.
        lbHostsClick();
    }
    FormShow();
}

void Tf_Hosts::FormShow() { bnSaveChanges->setEnabled(lbHosts->Count() > 0); }

// Sets the state of the save button again at every showing, as the list may have changed since the
// constructor ran.
void Tf_Hosts::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

// Stores the position in the list, not the host's name; -1 stands for no selection, as FormCreate
// expects.
void Tf_Hosts::FormCloseQuery() { SaveIniInt("Optionen", "LastChoice", lbHosts->ItemIndex()); }

// accept and reject both end here, so the last choice is stored however the dialog is closed, even
// on "Schließen".
void Tf_Hosts::done(int result)
{
    FormCloseQuery();
    QDialog::done(result);
}

// Copies all seven parts of the selected profile into the fields, overwriting anything typed
// there. Without a selection the fields are left as they are.
void Tf_Hosts::lbHostsClick()
{
    const int i = lbHosts->ItemIndex();
    if (i < 0 || lbHosts->Count() == 0)
        return;
    const TzHostProfile p = TzHostProfile::FromRecord(lbHosts->Item(i));
    edFTPHost->setText(QString::fromUtf8(p.Host));
    edUserID->setText(QString::fromUtf8(p.User));
    edPassword->setText(QString::fromUtf8(p.Password));
    edDirServer->setText(QString::fromUtf8(p.ServerDir));
    edDirComputer->setText(QString::fromUtf8(p.LocalDir));
    edServerMask->setText(QString::fromUtf8(p.ServerMask));
    edCompMask->setText(QString::fromUtf8(p.LocalMask));
}

void Tf_Hosts::lbHostsDblClick() { bnSelectClick(bnDirect); }

void Tf_Hosts::lbHostsDrawItem(TzListBox* list, QPainter& painter, int index, const QRect& rect, const TzDrawState&)
{
    Qf_DrawHostItem(list, painter, index, rect, 2);
}

// The reverse of lbHostsClick. Both must handle the same seven parts, or a value is lost when an
// entry is changed. toStdString gives UTF-8, which matches the fromUtf8 calls there.
std::string Tf_Hosts::RecordOfFields() const
{
    TzHostProfile p;
    p.Host = edFTPHost->text().toStdString();
    p.User = edUserID->text().toStdString();
    p.Password = edPassword->text().toStdString();
    p.ServerDir = edDirServer->text().toStdString();
    p.LocalDir = edDirComputer->text().toStdString();
    p.ServerMask = edServerMask->text().toStdString();
    p.LocalMask = edCompMask->text().toStdString();
    return p.ToRecord();
}

// Writes the complete list, not just the changed entry, and turns a failure into an exception with
// the error text. In the callers, HostsChanged comes after this call, so it is not emitted when
// writing fails.
void Tf_Hosts::Savekrypted()
{
    std::string error;
    if (!Tz_SaveHostRecords(lbHosts->Items(), &error))
        throw std::runtime_error(error);
}

// Adds the fields as a further entry and leaves the existing ones alone. Only the server address
// is required; the other fields may be empty.
void Tf_Hosts::bnAddClick()
{
    if (edFTPHost->text().isEmpty()) {
        Tz_ShowMessage(QStringLiteral("Bitte geben Sie eine Serveradresse an!"), this);
        return;
    }
    lbHosts->Add(RecordOfFields());
    // The list keeps the new entry even when the file cannot be written.
    bnSaveChanges->setEnabled(true);
    Savekrypted();
    emit HostsChanged();
}

void Tf_Hosts::bnSaveChangesClick()
{
    const int i = lbHosts->ItemIndex();
    if (i < 0 || lbHosts->Count() == 0)
        return;
    // Replacing the text re-sorts the list; the changed entry stays the selected one.
    lbHosts->Delete(i);
    // The fields are packed into a new record, and Add returns the place where the list put it.
    // That may differ from i, so the returned index is the one to select.
    lbHosts->SetItemIndex(lbHosts->Add(RecordOfFields()));
    Savekrypted();
    emit HostsChanged();
}

void Tf_Hosts::bnDeleteClick()
{
    const int i = lbHosts->ItemIndex();
    if (i < 0 || lbHosts->Count() == 0)
        return;
    lbHosts->Delete(i);
    // Deleting the last entry leaves nothing to change, so the button goes off. This happens
    // before the write, so it also holds when Savekrypted throws.
    bnSaveChanges->setEnabled(lbHosts->Count() > 0);
    Savekrypted();
    emit HostsChanged();
}

// Lets the user pick the local directory, starting in the one already typed. Cancelling keeps the
// field, and a choice only fills it; the entry changes with "Änderungen speichern".
void Tf_Hosts::bnDirClick()
{
    QFileDialog picker(this, QStringLiteral("Bitte Verzeichnis wählen"));
    picker.setObjectName(QStringLiteral("DirPicker"));
    picker.setFileMode(QFileDialog::Directory);
    picker.setOption(QFileDialog::ShowDirsOnly, true);
    if (!edDirComputer->text().isEmpty())
        picker.setDirectory(edDirComputer->text());
    if (Qf_ExecModal(picker) != QDialog::Accepted)
        return;
    const QStringList chosen = picker.selectedFiles();
    if (!chosen.isEmpty() && !chosen.front().isEmpty())
        edDirComputer->setText(chosen.front());
}

void Tf_Hosts::bnSelectClick(QObject* sender)
{
    // Must come before accept(), since the caller may read the flag as soon as the dialog has
    // ended.
    DirectConnect = sender == bnDirect;
    accept();
}

// Leaves without choosing a host. Entries added, changed or deleted before were already written by
// their buttons and are not taken back.
void Tf_Hosts::BitBtn1Click() { reject(); }
