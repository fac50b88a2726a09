// The transfer queue in the main window: "Verzeichnis herunterladen" on the server's
// folder list, "Verzeichnis hochladen" on the local tree, folders dragged between the
// panes or dropped from the file manager, Extras > "Warteschlange anzeigen", and the
// trust the window's certificate answers give the queue's sessions.
#include "QuenfallMain.h"

#include "LocalPane.h"
#include "QfQueue.h"
#include "QfSessionRunner.h"
#include "QfSessionState.h"
#include "TzFileListBox.h"
#include "TzFolderTree.h"
#include "TzListBox.h"
#include "Tz_system.h"
#include "Tz_text.h"

#include "IdFTP.h"
#include "IdSFTPSession.h"
#include "IdTls.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <algorithm>

namespace {

// Turns folder drags, drops and menu clicks into entries of the transfer queue. CreateQueue builds
// the queue, lends it the window's settings and trust through callbacks, adds the menu items and
// installs a TQfFolderDrops filter on four viewports. The filter marks its own drags with the two
// private formats declared here; Wanted decides during the drag what Drop queues afterwards. A
// download takes its folder from the list selection when the drop is handled, an upload from the
// drag data or the URLs. Both use the session's current server folder at that moment.
constexpr const char* kRemoteFolderMime = "application/x-quenfall-remote-folder";
constexpr const char* kLocalFolderMime = "application/x-quenfall-local-folder";

// Starts folder drags from the server's folder list and the local tree, and takes
// folders dropped onto the other pane (or from the file manager onto the server lists).
// Installed after the transfers' filter, so it sees the events first and lets pass
// what is not a folder.
class TQfFolderDrops : public QObject {
public:
    TQfFolderDrops(Tf_QuenfallMain& w, QObject* owner) : QObject(owner), m_w(w)
    {
        // The viewport, not the view itself, receives the mouse and drop events of a scrolling
        // widget, so the filter and the drop flag belong there.
        for (QWidget* v : {m_w.lbDirectory->viewport(), m_w.TVDir->viewport(), m_w.lbFiles->viewport(),
                           m_w.lbHomeFiles->viewport()}) {
            v->installEventFilter(this);
            v->setAcceptDrops(true);
        }
    }

    // What a drop with this data onto the viewport does: true when it queued a folder.
    bool Drop(QObject* view, const QMimeData& data)
    {
        // The format is only a marker: which folder to fetch is read from the selection in
        // lbDirectory, by the same handler the menu item uses.
        if (IsLocalTarget(view) && data.hasFormat(QLatin1String(kRemoteFolderMime))) {
            m_w.VerzeichnisHerunterladen1Click();
            return true;
        }
        if (!IsRemoteTarget(view))
            return false;
        if (data.hasFormat(QLatin1String(kLocalFolderMime))) {
            Upload(QString::fromUtf8(data.data(QLatin1String(kLocalFolderMime))).toStdString());
            return true;
        }
        // Each local folder among the URLs is queued on its own; files and remote URLs are
        // skipped. Two folders and one file give two uploads.
        bool any = false;
        for (const QUrl& url : data.urls())
            if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir()) {
                Upload(url.toLocalFile().toStdString());
                any = true;
            }
        return any;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton && IsSource(watched)) {
                m_pressPos = e->position().toPoint();
                m_pressView = watched;
            }
            // The press is only noted and goes on to the view, which still selects the row that a
            // drag would then carry.
            return false;
        }
        case QEvent::MouseButtonRelease:
            m_pressView = nullptr;
            return false;
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            // A drag needs a press that began in this same view, the left button still down, and
            // enough distance. With a start distance of 10, a move by (6, 3) counts 9 and is
            // ignored, while (6, 4) counts 10 and starts the drag.
            if (m_pressView != watched || !(e->buttons() & Qt::LeftButton) ||
                (e->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
                return false;
            // Cleared before StartDrag, which blocks until the drag is over: further moves must
            // not start a second drag from the same press.
            m_pressView = nullptr;
            return StartDrag(watched);
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // This cast also holds for DragEnter, because QDragEnterEvent derives from
            // QDragMoveEvent.
            auto* e = static_cast<QDragMoveEvent*>(event);
            if (!Wanted(watched, *e->mimeData()))
                return false; // the transfers' filter decides about rows and files
            e->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            if (!Wanted(watched, *e->mimeData()))
                return false;
            e->acceptProposedAction();
            // The event's data is gone by the time the timer fires, so the lambda gets a copy of
            // its own and deletes it after use.
            auto* copy = new QMimeData;
            for (const QString& f : e->mimeData()->formats())
                copy->setData(f, e->mimeData()->data(f));
            if (e->mimeData()->hasUrls())
                copy->setUrls(e->mimeData()->urls());
            // The queue is filled once the drag has ended.
            QTimer::singleShot(0, this, [this, watched, copy] {
                Drop(watched, *copy);
                delete copy;
            });
            // Plain files among the folders go on to the transfers' filter.
            const QList<QUrl> urls = e->mimeData()->urls();
            // With no URLs this is true, so a private folder drag ends here. A folder and a file
            // dropped together on lbFiles make it false: the folder is queued by the timer, and
            // the event travels on for the file. On the other viewports a wanted drop stops here
            // even when files are among it.
            const bool onlyFolders = std::all_of(urls.begin(), urls.end(), [](const QUrl& u) {
                return !u.isLocalFile() || QFileInfo(u.toLocalFile()).isDir();
            });
            return onlyFolders || watched != m_w.lbFiles->viewport();
        }
        default:
            return false;
        }
    }

private:
    // The roles overlap: TVDir is both source and local target, lbDirectory both source and remote
    // target. What keeps a pane from taking its own folder back is the format, since each target
    // accepts only the other side's.
    bool IsSource(QObject* v) const { return v == m_w.lbDirectory->viewport() || v == m_w.TVDir->viewport(); }
    bool IsLocalTarget(QObject* v) const { return v == m_w.lbHomeFiles->viewport() || v == m_w.TVDir->viewport(); }
    bool IsRemoteTarget(QObject* v) const { return v == m_w.lbFiles->viewport() || v == m_w.lbDirectory->viewport(); }

    // Makes the same tests as Drop without acting on them. Keep the two in step: the event is
    // accepted on this answer, before Drop has run.
    bool Wanted(QObject* view, const QMimeData& data) const
    {
        if (IsLocalTarget(view) && data.hasFormat(QLatin1String(kRemoteFolderMime)))
            return true;
        if (!IsRemoteTarget(view))
            return false;
        if (data.hasFormat(QLatin1String(kLocalFolderMime)))
            return true;
        for (const QUrl& url : data.urls())
            if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir())
                return true;
        return false;
    }

    bool StartDrag(QObject* view)
    {
        auto* data = new QMimeData;
        if (view == m_w.lbDirectory->viewport()) {
            if (m_w.lbDirectory->ItemIndex() < 0 || !m_w.SessionState->LoggedIn()) {
                delete data;
                return false;
            }
            // The content is never read; the presence of the format is enough.
            data->setData(QLatin1String(kRemoteFolderMime), QByteArray("1"));
        } else {
            const QString path = LocalTreeFolder(m_w);
            if (path.isEmpty()) {
                delete data;
                return false;
            }
            data->setData(QLatin1String(kLocalFolderMime), path.toUtf8());
        }
        auto* drag = new QDrag(view);
        // From here the drag owns the data, which is why only the early returns above delete it.
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
        return true;
    }

    // Defined after the class because it needs RemoteFolderListed and FolderName, which are
    // declared further down.
    void Upload(const std::string& folder);

public:
    // Static so that VerzeichnisHochladen1Click can use it without a filter object. An empty
    // result means that there is no folder to upload.
    static QString LocalTreeFolder(const Tf_QuenfallMain& w)
    {
        auto* model = qobject_cast<QStandardItemModel*>(w.TVDir->model());
        if (!model)
            return {};
        return TzFolderTree::PathOf(model->itemFromIndex(w.TVDir->currentIndex()));
    }

private:
    Tf_QuenfallMain& m_w;
    QPoint m_pressPos;
    QObject* m_pressView = nullptr;
};

// Whether the server's folder list shows a folder of this name.
bool RemoteFolderListed(const TzListBox* lb, const std::string& name)
{
    // Field 1 of each record holds the name; the comparison is exact, including case.
    for (int r = 0; r < lb->Count(); ++r)
        if (GetFieldStr(TzSepRecord, lb->Item(r), 1) == name)
            return true;
    return false;
}

// Last part of a path, ignoring trailing slashes: "/home/docs//" gives "docs", and "docs" stays as
// it is. The size check keeps "/" from being emptied in the loop; its result is still an empty
// name.
std::string FolderName(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

void TQfFolderDrops::Upload(const std::string& folder)
{
    if (!m_w.Queue)
        return;
    m_w.Queue->AddUploadFolder(folder, m_w.SessionState->CurrentFolder(),
                               RemoteFolderListed(m_w.lbDirectory, FolderName(folder)));
}

// Must run after CreateTls, whose certificate handler is wrapped here, and after BuildMenus, whose
// menus get further items.
void Tf_QuenfallMain::CreateQueue()
{
    Queue = new TQfQueue(this, *Runner, *SessionState);
    // Read on each call instead of captured now, so later changes to the connections' settings
    // reach the queue. Without an SFTP session the SFTP fields keep their defaults.
    Queue->EngineSettings = [this] {
        TQfQueueEngineSettings s;
        s.ReadTimeout = IdFTP1->ReadTimeout;
        s.TransferTimeout = IdFTP1->TransferTimeout;
        s.UseHOST = IdFTP1->UseHOST;
        s.UseMLIS = IdFTP1->UseMLIS;
        if (IdSFTP1) {
            s.SftpConnectTimeout = IdSFTP1->ConnectTimeout;
            s.SftpReadTimeout = IdSFTP1->ReadTimeout;
            s.KnownHostsFile = IdSFTP1->KnownHostsFile;
            s.IdentityFiles = IdSFTP1->IdentityFiles;
            s.UseAgent = IdSFTP1->UseAgent;
            s.AgentSocket = IdSFTP1->AgentSocket;
        }
        return s;
    };
    Queue->HostKeysAcceptedOnce = [this] { return KeysAcceptedOnce; };
    Queue->OnBatchEnded = [this](bool downloads, bool) {
        if (downloads && LocalPane)
            LocalRefresh();
    };
    // What the user trusts in the window (always or this once) the queue's sessions trust too.
    auto ask = Runner->OnCertificate;
    // The earlier handler is held by value and still asks the question; this one only passes a yes
    // on to the queue. With no earlier handler the answer is no.
    Runner->OnCertificate = [this, ask](const TIdCertificateInfo& cert) {
        const bool trusted = ask && ask(cert);
        if (trusted && Queue)
            Queue->RememberTrust(cert.Host, cert.Port, cert.Fingerprint);
        return trusted;
    };

    // After the designed menu's closing separator.
    VerzeichnisHerunterladen1 = popServerDir->addAction(QStringLiteral("Verzeichnis herunterladen"));
    VerzeichnisHerunterladen1->setObjectName(QStringLiteral("VerzeichnisHerunterladen1"));
    connect(VerzeichnisHerunterladen1, &QAction::triggered, this, &Tf_QuenfallMain::VerzeichnisHerunterladen1Click);

    PopLocalDir = new QMenu(this);
    PopLocalDir->setObjectName(QStringLiteral("PopLocalDir"));
    VerzeichnisHochladen1 = PopLocalDir->addAction(QStringLiteral("Verzeichnis hochladen"));
    VerzeichnisHochladen1->setObjectName(QStringLiteral("VerzeichnisHochladen1"));
    connect(VerzeichnisHochladen1, &QAction::triggered, this, &Tf_QuenfallMain::VerzeichnisHochladen1Click);
    TVDir->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TVDir, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = TVDir->indexAt(at);
        // A right click on empty space keeps the current folder, and the menu then applies to that
        // one.
        if (index.isValid())
            TVDir->setCurrentIndex(index);
        VerzeichnisHochladen1->setEnabled(SessionState->LoggedIn() && TVDir->currentIndex().isValid());
        PopLocalDir->popup(TVDir->viewport()->mapToGlobal(at));
    });

    mnu_Queue = mnuExtras->addAction(QStringLiteral("Warteschlange anzeigen"));
    mnu_Queue->setObjectName(QStringLiteral("mnu_Queue"));
    connect(mnu_Queue, &QAction::triggered, Queue, &TQfQueue::ShowWindow);

    // No pointer is kept: the constructor installs the filter, and Queue deletes it as its parent.
    new TQfFolderDrops(*this, Queue);
}

void Tf_QuenfallMain::VerzeichnisHerunterladen1Click()
{
    const int row = lbDirectory->ItemIndex();
    if (!Queue || !SessionState->LoggedIn() || row < 0)
        return;
    const std::string name = GetFieldStr(TzSepRecord, lbDirectory->Item(row), 1);
    std::string folder = SessionState->CurrentFolder();
    // Joins with exactly one slash: "/pub" and "docs" give "/pub/docs", "/" gives "/docs", and so
    // does an empty current folder.
    folder = folder.empty() || folder.back() != '/' ? folder + "/" + name : folder + name;
    Queue->AddDownloadFolder(folder, flb1->Directory());
}

void Tf_QuenfallMain::VerzeichnisHochladen1Click()
{
    const QString path = TQfFolderDrops::LocalTreeFolder(*this);
    if (!Queue || !SessionState->LoggedIn() || path.isEmpty())
        return;
    const std::string folder = path.toStdString();
    Queue->AddUploadFolder(folder, SessionState->CurrentFolder(), RemoteFolderListed(lbDirectory, FolderName(folder)));
}
