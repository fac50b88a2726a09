/*
 * Turns a stored host profile into the contents of the connection and path fields, and asks for
 * the connection itself by signal. A click parses the record and fills the fields; a double click
 * relies on the click before it having done so and adds the folder change and the connect request.
 * The host manager fills the same fields from its own after asking for a disconnect.
 * connectRequested carries no data, so the fields are the shared state and must be complete before
 * it is emitted.
 */
#include "HostList.h"

#include "HostsDialog.h"
#include "QfModal.h"
#include "TzFileListBox.h"
#include "TzListBox.h"
#include "Tz_dialogs.h"
#include "Tz_hosts.h"

#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace {

bool IsFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

} // namespace

TQfHostList::TQfHostList(QObject* owner, const TQfHostListWidgets& widgets) : QObject(owner), w(widgets)
{
    TzListBox* list = w.lbHosts;
    list->OnDrawItem = [this](TzListBox* l, QPainter& p, int i, const QRect& r, const TzDrawState& s) {
        lbHostsDrawItem(l, p, i, r, s);
    };
    list->OnAccessibleText = [list](int i) { return Qf_HostItemText(list->Item(i)); };
    list->setAccessibleName(QStringLiteral("Server"));
    // An item view receives its mouse events on the viewport, so a filter on the list itself would
    // miss them.
    list->viewport()->installEventFilter(this);
    connect(list, &TzListBox::Click, this, [this] {
        if (!m_inDoubleClick)
            lbHostsClick();
    });
    connect(list, &TzListBox::DblClick, this, &TQfHostList::lbHostsDblClick);
    connect(w.bnSelect, &QPushButton::clicked, this, &TQfHostList::bnSelectClick);
}

TQfHostList::~TQfHostList()
{
    // The draw hook captures this object, so a repaint after its end would call into freed memory.
    // The list must still exist here.
    w.lbHosts->OnDrawItem = nullptr;
    w.lbHosts->OnAccessibleText = nullptr;
}

bool TQfHostList::eventFilter(QObject* watched, QEvent* event)
{
    // A double click arrives as press, release, double-click, release. The press clears the flag,
    // so the first release's click fills the fields; the third event sets it, so the last
    // release's click is ignored. Filtering runs before the list handles the event, and the event
    // is passed on.
    if (event->type() == QEvent::MouseButtonPress)
        m_inDoubleClick = false;
    else if (event->type() == QEvent::MouseButtonDblClick)
        m_inDoubleClick = true;
    return QObject::eventFilter(watched, event);
}

void TQfHostList::UpdateHostList() { Qf_LoadHostList(w.lbHosts); }

void TQfHostList::lbHostsClick()
{
    const int i = w.lbHosts->ItemIndex();
    if (i < 0)
        return;
    const TzHostProfile p = TzHostProfile::FromRecord(w.lbHosts->Item(i));
    w.edFTPHost->setText(QString::fromUtf8(p.Host));
    w.edUserID->setText(QString::fromUtf8(p.User));
    w.edPassword->setText(QString::fromUtf8(p.Password));
    w.edCurDir->setText(QString::fromUtf8(p.ServerDir));
    w.edCompDir->setText(QString::fromUtf8(p.LocalDir));
    // A missing folder keeps its path in the field but leaves the local pane where it was;
    // lbHostsDblClick reports it.
    if (IsFolder(w.edCompDir->text()))
        emit gotoLocalDir(w.edCompDir->text());
    // An empty mask of a profile means every file, as the manager's choice has it.
    const auto mask = [](const std::string& m) { return m.empty() ? QStringLiteral("*.*") : QString::fromUtf8(m); };
    w.edServerFilter->setCurrentText(mask(p.ServerMask));
    w.edCompFilter->setCurrentText(mask(p.LocalMask));
}

void TQfHostList::lbHostsDblClick()
{
    const QString folder = w.edCompDir->text();
    if (IsFolder(folder)) {
        try {
            w.flb1->SetDirectory(folder.toStdString());
        } catch (const std::exception&) {
            // Gone between the test and the change: the list stays where it was.
        }
        emit gotoLocalDir(folder);
    } else if (!folder.trimmed().isEmpty()) {
        // The box does not stop the double click: the connect request below still follows. An
        // empty or blank folder brings no box.
        Tz_ShowMessage(folder + QStringLiteral(" existiert nicht oder ist nicht Zugriffsbereit!"), w.Window);
    }
    emit localListChanged();
    emit connectRequested();
}

void TQfHostList::lbHostsDrawItem(TzListBox* list, QPainter& painter, int index, const QRect& rect, const TzDrawState&)
{
    Qf_DrawHostItem(list, painter, index, rect, 4);
}

void TQfHostList::bnSelectClick()
{
    Tf_Hosts dlg(w.Window, w.edFTPHost->text(), w.edUserID->text(), w.edPassword->text());
    // Connected for the dialog's lifetime, so changed profiles reach the list even when the dialog
    // is then cancelled.
    connect(&dlg, &Tf_Hosts::HostsChanged, this, &TQfHostList::UpdateHostList);
    if (Qf_ExecModal(dlg) != QDialog::Accepted)
        return;
    // Emitted before the fields change, so a directly connected handler still finds the old server
    // in them.
    emit disconnectRequested();
    w.edFTPHost->setText(dlg.edFTPHost->text());
    w.edUserID->setText(dlg.edUserID->text());
    w.edPassword->setText(dlg.edPassword->text());
    if (!dlg.edDirComputer->text().isEmpty()) {
        try {
            w.flb1->SetDirectory(dlg.edDirComputer->text().toStdString());
        } catch (const std::exception&) {
            // A folder that cannot be used is passed over without a word.
        }
    }
    if (!dlg.edDirServer->text().isEmpty())
        w.edCurDir->setText(dlg.edDirServer->text());
    const QString serverMask = dlg.edServerMask->text();
    const QString compMask = dlg.edCompMask->text();
    w.edServerFilter->setCurrentText(serverMask.isEmpty() ? QStringLiteral("*.*") : serverMask);
    w.edCompFilter->setCurrentText(compMask.isEmpty() ? QStringLiteral("*.*") : compMask);
    w.flb1->SetMask(w.edCompFilter->currentText().toStdString());
    emit localListChanged();
    // Sends the folder flb1 really has, which is still the old one when SetDirectory failed above.
    emit gotoLocalDir(QString::fromStdString(w.flb1->Directory()));
    if (DirectConnect)
        emit connectRequested();
}
