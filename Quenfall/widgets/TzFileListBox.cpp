/*
 * Keeps a folder and a mask and turns them into a list of files by one pass over the directory.
 * SetDirectory and SetMask both end in UpdateFileList followed by Change, and skip both when
 * nothing is new and a read has been done. The mask is parsed again on each read, and MatchesMask
 * uses the same parser, so its answer agrees with the list. Reading failures do not throw; they
 * leave an empty list and a text in m_readError.
 */
#include "TzFileListBox.h"

#include "Tz_text.h"

#include "IdText.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Lower case for the mask test: ASCII directly, other text through Unicode.
std::string Lower(const std::string& s)
{
    // One byte from 0x80 up means the UTF-8 text goes beyond ASCII, and the whole string takes the
    // slower Unicode way.
    for (unsigned char c : s)
        if (c >= 0x80)
            return QString::fromUtf8(s).toLower().toStdString();
    return IdLower(s);
}

struct Patterns {
    bool all = false;
    std::vector<std::string> list;
};

Patterns ParseMask(const std::string& mask)
{
    Patterns p;
    size_t start = 0;
    // The <= lets an empty mask or a trailing ";" yield one last empty part, which is dropped.
    // "*.txt; *.PDF" becomes "*.txt" and "*.pdf".
    while (start <= mask.size()) {
        size_t end = mask.find(';', start);
        if (end == std::string::npos)
            end = mask.size();
        std::string part = mask.substr(start, end - start);
        const auto first = part.find_first_not_of(' ');
        const auto last = part.find_last_not_of(' ');
        part = first == std::string::npos ? std::string() : part.substr(first, last - first + 1);
        // "*.*" stands for every file, with or without a dot, as in the file dialogs.
        if (part == "*.*" || part == "*")
            p.all = true;
        else if (!part.empty())
            p.list.push_back(Lower(part));
        start = end + 1;
    }
    // A mask of nothing but blanks and ";" lists every file, the same as an empty one.
    if (p.list.empty())
        p.all = true;
    return p;
}

bool Matches(const Patterns& p, const std::string& name)
{
    if (p.all)
        return true;
    const std::string lower = Lower(name);
    for (const std::string& pat : p.list)
        if (Tz_Like(lower, pat))
            return true;
    return false;
}

} // namespace

TzFileListBox::TzFileListBox(QWidget* parent, const QString& name) : QWidget(parent)
{
    setObjectName(name);
    hide();
    m_directory = QDir::currentPath().toStdString();
}

void TzFileListBox::SetDirectory(const std::string& dir)
{
    const QFileInfo fi(QString::fromUtf8(dir));
    // Thrown before any member changes, so the old folder and its list stay valid.
    if (dir.empty() || !fi.isDir())
        throw std::runtime_error("Ungültiges Verzeichnis: " + dir);
    std::string clean = QDir::cleanPath(fi.absoluteFilePath()).toStdString();
    // The constructor sets the starting folder without reading it; m_read makes the first call
    // read even when the path is the same.
    if (clean != m_directory || !m_read) {
        m_directory = std::move(clean);
        UpdateFileList();
        emit Change();
    }
}

void TzFileListBox::SetMask(const std::string& mask)
{
    if (mask == m_mask && m_read)
        return;
    m_mask = mask;
    UpdateFileList();
    emit Change();
}

bool TzFileListBox::MatchesMask(const std::string& name, const std::string& mask)
{
    return Matches(ParseMask(mask), name);
}

void TzFileListBox::UpdateFileList()
{
    // Set even if opening fails below, so SetDirectory with the same folder will not retry; a
    // retry takes a direct call.
    m_read = true;
    m_files.clear();
    m_readError.clear();
    DIR* d = ::opendir(m_directory.c_str());
    if (!d) {
        // Saved at once, since later library calls may overwrite errno.
        const int err = errno;
        m_readError = err == EACCES || err == EPERM ? "Keine Berechtigung zum Lesen des Verzeichnisses."
                      : err == ENOENT
                          ? "Das Verzeichnis existiert nicht mehr."
                          : "Das Verzeichnis kann nicht gelesen werden (" + std::string(std::strerror(err)) + ").";
        return;
    }
    const Patterns patterns = ParseMask(m_mask);
    const int fd = ::dirfd(d);
    while (dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        // Skips just "." and ".."; other names with a leading dot are listed.
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        // Saves the lookup for plain folders; links and entries of unknown type are settled by
        // fstatat below.
        if (e->d_type == DT_DIR)
            continue;
        std::string name(n);
        if (!Matches(patterns, name))
            continue;
        struct stat st {};
        // Follows links, so a link to a file is listed with the size and time of its target.
        if (::fstatat(fd, n, &st, 0) != 0) {
            // A link whose target is gone is listed by itself, so it can be deleted;
            // a file that vanished since the folder was read is skipped.
            if (::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
                continue;
        } else if (!S_ISREG(st.st_mode)) {
            continue; // folders (also through links), devices, pipes, sockets
        }
        m_files.push_back({std::move(name), int64_t(st.st_size), int64_t(st.st_mtim.tv_sec)});
    }
    ::closedir(d);
}
