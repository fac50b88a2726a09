/*
 * Fills a tree view with folders, reading each level from disk when it is needed. A new node
 * carries its full path, a "not populated" mark and an empty placeholder child that makes it
 * expandable. Expanding it runs Populate, which swaps the placeholder for the real subfolders
 * once. Select walks a path from the root through the same Populate and adds nodes the listing
 * lacks. The object is a child of the view and owns the model.
 */
#include "TzFolderTree.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QStandardItemModel>
#include <QTreeView>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace {

enum Roles { PathRole = Qt::UserRole + 1, PopulatedRole, PlaceholderRole };

// Subfolder names of a folder, hidden ones left out, in alphabetical order. The
// folder's entry types save a lookup per entry; links and unknown types are looked up.
QStringList SubFolders(const QString& path)
{
    QStringList names;
    const QByteArray native = QFile::encodeName(path);
    DIR* d = ::opendir(native.constData());
    if (!d)
        return names;
    const int fd = ::dirfd(d);
    while (dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        if (n[0] == '.')
            continue; // ".", ".." and hidden folders
        bool isDir = e->d_type == DT_DIR;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st {};
            // Follows the link, so a link to a folder counts as a folder, and one whose target is
            // gone drops out.
            isDir = ::fstatat(fd, n, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (isDir)
            names << QFile::decodeName(n);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        // Names that differ just in case, such as "Doc" and "doc", are ordered by the exact
        // comparison; otherwise their order could vary between reads.
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

QIcon FolderIcon()
{
    // Looked up once and shared by all nodes; being local, it is first built when a node is made,
    // after the application object exists.
    static const QIcon icon = QFileIconProvider().icon(QFileIconProvider::Folder);
    return icon;
}

} // namespace

TzFolderTree::TzFolderTree(QTreeView* view) : QObject(view), m_view(view), m_model(new QStandardItemModel(this))
{
    QAbstractItemModel* old = view->model();
    view->setModel(m_model);
    // setModel does not delete the previous model; it is removed here only if the view is its
    // parent, as another owner may still use it.
    if (old && old->parent() == view)
        old->deleteLater();
    view->setHeaderHidden(true);
    view->setRootIsDecorated(true);
    view->setItemsExpandable(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setUniformRowHeights(true);
    // Select starts from item(0), so the root must stay the first top-level row.
    m_model->appendRow(MakeNode(QStringLiteral("/"), QStringLiteral("/")));
    connect(view, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { Populate(m_model->itemFromIndex(index)); });
}

QStandardItem* TzFolderTree::MakeNode(const QString& name, const QString& path)
{
    auto* item = new QStandardItem(FolderIcon(), name);
    item->setData(path, PathRole);
    item->setData(false, PopulatedRole);
    item->setEditable(false);
    item->setAccessibleText(name);
    // Stands for the unread subfolders so the node can be opened.
    auto* placeholder = new QStandardItem;
    // Marked so that ChildNamed never takes it for a real folder.
    placeholder->setData(true, PlaceholderRole);
    placeholder->setEditable(false);
    placeholder->setSelectable(false);
    item->appendRow(placeholder);
    return item;
}

QString TzFolderTree::PathOf(const QStandardItem* item) { return item ? item->data(PathRole).toString() : QString(); }

void TzFolderTree::Populate(QStandardItem* item)
{
    // A node is read once in its life. Later changes on disk do not show, except for a folder that
    // Select is led through.
    if (!item || item->data(PopulatedRole).toBool())
        return;
    item->setData(true, PopulatedRole);
    // Drops the placeholder; a folder without subfolders then has no children and loses its expand
    // arrow.
    item->removeRows(0, item->rowCount());
    const QString base = PathOf(item);
    // The root already ends in "/": this gives "/home" below "/" and "/home/user" below "/home",
    // never "//home".
    const QString prefix = base.endsWith(u'/') ? base : base + u'/';
    QList<QStandardItem*> rows;
    for (const QString& name : SubFolders(base))
        rows << MakeNode(name, prefix + name);
    for (QStandardItem* row : rows)
        item->appendRow(row);
}

QStandardItem* TzFolderTree::ChildNamed(QStandardItem* item, const QString& name)
{
    for (int r = 0; r < item->rowCount(); ++r)
        if (item->child(r)->text() == name && !item->child(r)->data(PlaceholderRole).toBool())
            return item->child(r);
    return nullptr;
}

QString TzFolderTree::SelectedPath() const
{
    const QModelIndex cur = m_view->currentIndex();
    return cur.isValid() ? PathOf(m_model->itemFromIndex(cur)) : QString();
}

bool TzFolderTree::Select(const QString& path)
{
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.isDir())
        return false;
    // Makes the path absolute and removes "." and "..", but leaves links as they are, so the nodes
    // follow the path as typed.
    const QString clean = QDir::cleanPath(fi.absoluteFilePath());
    QStandardItem* item = m_model->item(0);
    QString sofar = QStringLiteral("/");
    // "/home/user" is walked as "home", then "user", with sofar growing to "/home" and
    // "/home/user". For "/" there are no parts and the root itself is selected.
    for (const QString& part : clean.split(u'/', Qt::SkipEmptyParts)) {
        // Must come before ChildNamed, which would otherwise meet just the placeholder. The
        // expanded signal calls Populate again, and that call returns at once.
        Populate(item);
        m_view->expand(item->index());
        sofar = sofar.endsWith(u'/') ? sofar + part : sofar + u'/' + part;
        QStandardItem* child = ChildNamed(item, part);
        if (!child) {
            // A hidden folder on the way (or one made since the node was read).
            child = MakeNode(part, sofar);
            int at = 0;
            // Finds the first sibling not sorting before the new name, so ".config" lands ahead of
            // "Documents" and the order of SubFolders is kept.
            while (at < item->rowCount() && item->child(at)->text().compare(part, Qt::CaseInsensitive) < 0)
                ++at;
            item->insertRow(at, child);
        }
        item = child;
    }
    m_view->setCurrentIndex(item->index());
    m_view->scrollTo(item->index());
    return true;
}
