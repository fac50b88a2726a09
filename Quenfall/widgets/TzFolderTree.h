// The local folder tree: folders only, alphabetical, from the root "/" down. A
// folder's subfolders are read when its node is first expanded, so a large tree
// opens at once. Hidden folders (name starting with ".") are left out, as the file
// manager shows them, unless a path that is selected leads through one.
#pragma once

#include <QObject>
#include <QString>

class QStandardItem;
class QStandardItemModel;
class QTreeView;

class TzFolderTree : public QObject {
    Q_OBJECT
public:
    explicit TzFolderTree(QTreeView* view);

    // Path of the selected node, empty when none.
    QString SelectedPath() const;
    // Opens the nodes down to an existing folder and selects it; false when the
    // folder does not exist.
    bool Select(const QString& path);
    // Full path of a node.
    static QString PathOf(const QStandardItem* item);

private:
    void Populate(QStandardItem* item);
    QStandardItem* MakeNode(const QString& name, const QString& path);
    QStandardItem* ChildNamed(QStandardItem* item, const QString& name);

    QTreeView* m_view;
    QStandardItemModel* m_model;
};
