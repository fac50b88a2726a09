/*
 * Keeps a hidden widget's current folder as a cleaned absolute path and signals when it really
 * changes.
 */
#include "TzFileListBox.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

TzFileListBox::TzFileListBox(QWidget* parent, const QString& name) : QWidget(parent)
{
    setObjectName(name);
    hide();
    m_directory = QDir::currentPath().toStdString();
}

void TzFileListBox::SetDirectory(const std::string& dir)
{
    const QFileInfo fi(QString::fromUtf8(dir));
    if (dir.empty() || !fi.isDir())
        throw std::runtime_error("Ungültiges Verzeichnis: " + dir);
    std::string clean = QDir::cleanPath(fi.absoluteFilePath()).toStdString();
    // Compared after cleaning: from "/tmp", an existing "/tmp/x/.." changes nothing and emits
    // nothing.
    if (clean != m_directory) {
        m_directory = std::move(clean);
        emit Change();
    }
}
