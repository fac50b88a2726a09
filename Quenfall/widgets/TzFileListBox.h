// The hidden local file list behind the local pane: it holds the current local
// folder and the file mask, and the plain files of that folder that match the mask,
// each with the size and time read in the same pass over the folder.
#pragma once

#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

struct TzLocalFile {
    std::string name;  // without folder
    int64_t size = 0;  // bytes
    int64_t mtime = 0; // modification time, seconds since the epoch
};

class TzFileListBox : public QWidget {
    Q_OBJECT
public:
    TzFileListBox(QWidget* parent, const QString& name);

    // The current folder, without a trailing "/" (the process's folder at first).
    const std::string& Directory() const { return m_directory; }
    // Refuses a folder that does not exist (throws std::runtime_error). A new folder
    // is read and Change is sent; the folder it already holds is not read again.
    void SetDirectory(const std::string& dir);
    const std::string& Mask() const { return m_mask; }
    // Patterns separated by ";", letter case ignored; "*.*" (or "*", or nothing)
    // lists every file. A new mask re-reads the folder and sends Change.
    void SetMask(const std::string& mask);

    // Reads the folder again (no Change).
    void UpdateFileList();
    // The files of the last read, in the folder's order.
    const std::vector<TzLocalFile>& Files() const { return m_files; }
    // Why the last read found nothing (German), empty when it succeeded.
    const std::string& ReadError() const { return m_readError; }

    // Whether a name matches the mask (patterns as SetMask takes them).
    static bool MatchesMask(const std::string& name, const std::string& mask);

signals:
    void Change();

private:
    std::string m_directory;
    std::string m_mask = "*.*";
    std::vector<TzLocalFile> m_files;
    std::string m_readError;
    bool m_read = false; // the folder has been read at least once
};
