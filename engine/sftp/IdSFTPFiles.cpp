// Folders, listings and file commands over SFTP, and the German texts of its failures.
#include "IdSFTPImpl.h"

#include "IdDateTime.h"
#include "IdFTPListItemClasses.h"

#include <sys/stat.h>

namespace {
// Owns one attribute record from libssh and frees it when the scope ends, so the checks that raise
// through FailRequest need no clean-up of their own. Keep it where it was filled: a copy would
// free the same record twice.
struct AttributesHolder {
    sftp_attributes attr = nullptr;
    ~AttributesHolder() { sftp_attributes_free(attr); }
};

bool isDirectory(const sftp_attributes a)
{
    // The permission word carries the file type in its upper bits, but it means something only
    // when the flag is set; otherwise the separate type field decides. 040755, for instance, is a
    // folder.
    if (a->flags & SSH_FILEXFER_ATTR_PERMISSIONS)
        return S_ISDIR(a->permissions);
    return a->type == SSH_FILEXFER_TYPE_DIRECTORY;
}

// "rwx" of one class of users, with the set-id and sticky letters where ls shows them.
std::string permGroup(uint32_t mode, int shift, bool special, char specialLetter)
{
    // shift picks the class: 6 for the owner, 3 for the group, 0 for the others. Mode 0644 with
    // shift 3 tests 040, 020 and 010, finds only the first and gives "r--".
    std::string g = "---";
    if (mode & (4u << shift))
        g[0] = 'r';
    if (mode & (2u << shift))
        g[1] = 'w';
    const bool exec = mode & (1u << shift);
    // A set-id or sticky bit takes the place of the x, in lower case when execute is set too and
    // in upper case (32 less in ASCII) when it is not: 04755 gives "rws" for the owner, 01666
    // gives "rwT" for the others.
    if (special)
        g[2] = exec ? specialLetter : char(specialLetter - 32);
    else if (exec)
        g[2] = 'x';
    return g;
}

TIdDirItemType itemType(uint32_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFDIR:
        return ditDirectory;
    case S_IFLNK:
        return ditSymbolicLink;
    case S_IFBLK:
        return ditBlockDev;
    case S_IFCHR:
        return ditCharDev;
    case S_IFIFO:
        return ditFIFO;
    case S_IFSOCK:
        return ditSocket;
    // Regular files end up here, and so does a mode without known type bits.
    default:
        return ditFile;
    }
}

char typeLetter(TIdDirItemType t)
{
    switch (t) {
    case ditDirectory:
        return 'd';
    case ditSymbolicLink:
    case ditSymbolicLinkDir:
        return 'l';
    case ditBlockDev:
        return 'b';
    case ditCharDev:
        return 'c';
    case ditFIFO:
        return 'p';
    case ditSocket:
        return 's';
    default:
        return '-';
    }
}

std::string childPath(const std::string& folder, const std::string& name)
{
    // The root already ends in a slash, so "/" and "etc" give "/etc" and not "//etc".
    return folder == "/" ? "/" + name : folder + "/" + name;
}
} // namespace

void TIdSFTPSession::Impl::FailRequest(const std::string& action, const std::string& path)
{
    // Has to come first: it raises when the connection itself is gone, and only if it returns does
    // the status read below describe an answer of the server.
    CheckConnectionLost(action + " \"" + path + "\"");
    std::string server = ssh_get_error(m_ssh);
    // libssh puts its own words before the server's.
    for (const char* prefix : {"SFTP server: ", "Error reading file: "})
        if (server.rfind(prefix, 0) == 0)
            server.erase(0, std::char_traits<char>::length(prefix));
    FailStatus(action, path, sftp_get_error(m_sftp), server);
}

void TIdSFTPSession::Impl::FailStatus(const std::string& action, const std::string& path, int status,
                                      const std::string& serverText)
{
    // An unlisted status still reaches the user as its number, and the exception carries the
    // status for callers that test it. "Das Löschen von" with path "/a" and
    // SSH_FX_PERMISSION_DENIED reads: Das Löschen von "/a" fehlgeschlagen: Zugriff verweigert. The
    // server's words, if there are some, go in brackets before the full stop.
    std::string reason;
    switch (status) {
    case SSH_FX_EOF:
        reason = "unerwartetes Dateiende";
        break;
    case SSH_FX_NO_SUCH_FILE:
    case SSH_FX_NO_SUCH_PATH:
        reason = "Datei oder Ordner nicht gefunden";
        break;
    case SSH_FX_PERMISSION_DENIED:
    case SSH_FX_WRITE_PROTECT:
        reason = "Zugriff verweigert";
        break;
    case SSH_FX_FAILURE:
        reason = "der Server konnte die Anfrage nicht ausführen";
        break;
    case SSH_FX_BAD_MESSAGE:
        reason = "der Server hat die Anfrage nicht verstanden";
        break;
    case SSH_FX_NO_CONNECTION:
    case SSH_FX_CONNECTION_LOST:
        reason = "die Verbindung zum Server ist abgebrochen";
        break;
    case SSH_FX_OP_UNSUPPORTED:
        reason = "der Server unterstützt diese Anfrage nicht";
        break;
    case SSH_FX_FILE_ALREADY_EXISTS:
        reason = "existiert bereits";
        break;
    default:
        reason = "SFTP-Fehler " + std::to_string(status);
    }
    std::string message = action + " \"" + path + "\" fehlgeschlagen: " + reason;
    if (!serverText.empty())
        message += " (Server: " + serverText + ")";
    throw EIdSFTPError(status, message + ".");
}

void TIdSFTPSession::Impl::ChangeDir(const std::string& folder)
{
    Require();
    const std::string path = s.ResolvePath(folder);
    // ResolvePath only joins text, so ".." from "/home/u" arrives here as "/home/u/.."; the server
    // reduces it to the real path, which keeps m_cwd from growing with each change.
    char* canonical = sftp_canonicalize_path(m_sftp, path.c_str());
    if (!canonical)
        FailRequest("Der Wechsel in den Ordner", path);
    // Copied and released before the next request, because the checks below can raise.
    const std::string target = canonical;
    ssh_string_free_char(canonical);
    // A canonical path may also name a plain file, so the target is looked up before it is
    // accepted.
    AttributesHolder a;
    a.attr = sftp_stat(m_sftp, target.c_str());
    if (!a.attr)
        FailRequest("Der Wechsel in den Ordner", target);
    if (!isDirectory(a.attr))
        throw EIdSFTPError(SSH_FX_FAILURE,
                           "Der Wechsel in den Ordner \"" + target + "\" fehlgeschlagen: das ist kein Ordner.");
    // m_cwd changes only after every check has passed, so a failed change keeps the old folder.
    // The lock covers just the assignment, as the calling thread reads m_cwd in ResolvePath and
    // CurrentDir.
    std::lock_guard<std::mutex> lock(s.m_cwdMutex);
    s.m_cwd = target;
}

void TIdSFTPSession::Impl::List()
{
    Require();
    const std::string folder = s.ResolvePath(".");
    TIdFTPListItems& items = s.m_listing;
    // Emptied before the first request: after a failure the list holds the entries read so far, or
    // none, but not those of the previous folder.
    items.Clear();
    items.SetDirectoryName(folder);
    sftp_dir dir = sftp_opendir(m_sftp, folder.c_str());
    if (!dir)
        FailRequest("Das Auflisten von", folder);
    // Closes the handle on the normal end and when an entry raises. Closing sends a request over
    // the SFTP session, so it is left out once that session is gone.
    struct DirCloser {
        Impl& impl;
        sftp_dir dir;
        ~DirCloser()
        {
            if (impl.Open())
                sftp_closedir(dir);
        }
    } closer{*this, dir};
    for (;;) {
        AttributesHolder a;
        a.attr = sftp_readdir(m_sftp, dir);
        // Null stands for both the end of the folder and a failed read; only sftp_dir_eof tells
        // them apart.
        if (!a.attr) {
            if (sftp_dir_eof(dir))
                break;
            FailRequest("Das Auflisten von", folder);
        }
        // Marks activity for each entry, so that a long listing is not taken for a silent server
        // by the time-out in RunOnWorker.
        s.Progress();
        const sftp_attributes attr = a.attr;
        const std::string name = attr->name ? attr->name : "";
        if (name.empty() || name == "." || name == "..")
            continue;
        auto& item = items.AddItem<TIdUnixFTPListItem>();
        item.SetFileName(name);
        if (attr->longname)
            item.Data = std::string_view(attr->longname);
        // A size of 0 counts only with SizeAvail set; without it the size is unknown.
        item.SizeAvail = attr->flags & SSH_FILEXFER_ATTR_SIZE;
        item.Size = item.SizeAvail ? int64_t(attr->size) : 0;
        item.ModifiedAvail = attr->flags & SSH_FILEXFER_ATTR_ACMODTIME;
        if (item.ModifiedAvail) {
            item.ModifiedDateGMT = IdUnixToDateTime(attr->mtime);
            item.ModifiedDate = IdUTCToLocal(item.ModifiedDateGMT);
        }
        // Mode 0100755 becomes a plain file with "rwx", "r-x" and "r-x", displayed as
        // "-rwxr-xr-x".
        if (attr->flags & SSH_FILEXFER_ATTR_PERMISSIONS) {
            const uint32_t mode = attr->permissions;
            item.ItemType = itemType(mode);
            item.OwnerPermissions = permGroup(mode, 6, mode & S_ISUID, 's');
            item.GroupPermissions = permGroup(mode, 3, mode & S_ISGID, 's');
            item.OtherPermissions = permGroup(mode, 0, mode & S_ISVTX, 't');
            item.PermissionDisplay = typeLetter(item.ItemType) + std::string(item.OwnerPermissions) +
                                     std::string(item.GroupPermissions) + std::string(item.OtherPermissions);
        } else {
            // Without permissions only the coarse type is left, and the permission texts are not
            // filled in.
            item.ItemType = attr->type == SSH_FILEXFER_TYPE_DIRECTORY ? ditDirectory
                            : attr->type == SSH_FILEXFER_TYPE_SYMLINK ? ditSymbolicLink
                                                                      : ditFile;
        }
        // OpenSSH speaks version 3, which carries numbers only; libssh reads the names
        // from the server's long form where it can.
        item.OwnerName = attr->owner ? std::string(attr->owner) : std::to_string(attr->uid);
        item.GroupName = attr->group ? std::string(attr->group) : std::to_string(attr->gid);
        // The folder entry describes the link itself, so two more requests are needed per link:
        // one for the text of its target, one that follows it to learn whether it leads to a
        // folder.
        if (item.ItemType == ditSymbolicLink) {
            const std::string path = childPath(folder, name);
            if (char* target = sftp_readlink(m_sftp, path.c_str())) {
                item.LinkedItemName = std::string(target);
                ssh_string_free_char(target);
            } else {
                // A target that can't be read leaves the name unset and the listing goes on; only
                // a lost connection ends it.
                CheckConnectionLost("Das Auflisten von \"" + folder + "\"");
            }
            AttributesHolder t;
            t.attr = sftp_stat(m_sftp, path.c_str());
            if (t.attr && isDirectory(t.attr))
                item.ItemType = ditSymbolicLinkDir;
            else if (!t.attr)
                CheckConnectionLost("Das Auflisten von \"" + folder + "\""); // a dangling link stays a link
        }
    }
}

int64_t TIdSFTPSession::Impl::Size(const std::string& file)
{
    Require();
    const std::string path = s.ResolvePath(file);
    AttributesHolder a;
    a.attr = sftp_stat(m_sftp, path.c_str());
    // A failed lookup is an answer here, not an error: the caller gets -1 and an exception comes
    // only if the connection went.
    if (!a.attr) {
        CheckConnectionLost("Das Ermitteln der Größe von \"" + path + "\"");
        return -1;
    }
    // Folders count as having no size even when the server reports one.
    if (!(a.attr->flags & SSH_FILEXFER_ATTR_SIZE) || isDirectory(a.attr))
        return -1;
    return int64_t(a.attr->size);
}

void TIdSFTPSession::Impl::Delete(const std::string& file)
{
    Require();
    const std::string path = s.ResolvePath(file);
    // FailRequest doesn't return, so coming back normally means the server has confirmed the
    // request. The commands below work the same way.
    if (sftp_unlink(m_sftp, path.c_str()) != 0)
        FailRequest("Das Löschen von", path);
}

void TIdSFTPSession::Impl::Rename(const std::string& oldName, const std::string& newName)
{
    Require();
    // Both names are resolved against the current folder, so a bare new name lands there and not
    // beside an old name given with another folder.
    const std::string from = s.ResolvePath(oldName);
    const std::string to = s.ResolvePath(newName);
    if (sftp_rename(m_sftp, from.c_str(), to.c_str()) != 0)
        FailRequest("Das Umbenennen von", from);
}

void TIdSFTPSession::Impl::MakeDir(const std::string& folder)
{
    Require();
    const std::string path = s.ResolvePath(folder);
    // Asks for full rights and leaves the narrowing to the server's umask; with 022 the folder
    // gets 0755.
    if (sftp_mkdir(m_sftp, path.c_str(), 0777) != 0)
        FailRequest("Das Anlegen des Ordners", path);
}

void TIdSFTPSession::Impl::RemoveDir(const std::string& folder)
{
    Require();
    const std::string path = s.ResolvePath(folder);
    if (sftp_rmdir(m_sftp, path.c_str()) != 0)
        FailRequest("Das Entfernen des Ordners", path);
}

void TIdSFTPSession::Impl::ChangeMode(const std::string& path, unsigned mode)
{
    Require();
    // The path is used as it comes: TIdSFTPSession::ChangeMode has already made it absolute.
    if (sftp_chmod(m_sftp, path.c_str(), mode) != 0)
        FailRequest("Das Ändern der Rechte von", path);
}
