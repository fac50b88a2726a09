// The hidden local file list behind the local pane: it holds the current local
// folder and the file mask. Reading the folder's files belongs to the local pane.
#pragma once

#include <QWidget>

#include <string>

class TzFileListBox : public QWidget {
    Q_OBJECT
public:
    TzFileListBox(QWidget* parent, const QString& name);

    // The current folder, without a trailing "/" (the process's folder at first).
    const std::string& Directory() const { return m_directory; }
    // Refuses a folder that does not exist (throws std::runtime_error).
    void SetDirectory(const std::string& dir);
    const std::string& Mask() const { return m_mask; }
    void SetMask(const std::string& mask) { m_mask = mask; }

signals:
    void Change();

private:
    std::string m_directory;
    std::string m_mask = "*.*";
};
