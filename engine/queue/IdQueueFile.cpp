/*
 * Turns a transfer queue into text and back, and replaces a file on disk in one step. The text is
 * a magic line, an escaped batch line, one line of nine tab-separated fields for each item and a
 * closing "end". Free texts are escaped on the way out, so a tab or line end inside a file name
 * cannot split a line; the reader therefore splits first and unescapes each field afterwards. The
 * atomic writer knows nothing of this format and takes whatever text it is given.
 */
#include "IdQueueFile.h"

#include "IdException.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace {

// Compared as a whole line on reading: with another text here, queues stored earlier are refused
// as damaged.
constexpr const char* kMagic = "quenfall-queue 1";

// Tabs, line ends and every other control byte are written as \xHH, the backslash as \\.
void appendEscaped(std::string& out, const std::string& s)
{
    static const char hex[] = "0123456789abcdef";
    // The unsigned type matters: where char is signed, the bytes of a UTF-8 name would be
    // negative, pass the test for control bytes and index hex out of range. Like this they go out
    // unchanged, while a tab becomes \x09.
    for (const unsigned char c : s) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
}

bool unescape(const std::string& s, std::string& out)
{
    auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
        } else if (i + 1 < s.size() && s[i + 1] == '\\') {
            out += '\\';
            i += 1;
        } else if (i + 3 < s.size() && s[i + 1] == 'x' && digit(s[i + 2]) >= 0 && digit(s[i + 3]) >= 0) {
            // For \x1f this is 1 * 16 + 15 = 31.
            out += char(digit(s[i + 2]) * 16 + digit(s[i + 3]));
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

// Empty fields are kept, so a field's position always tells its meaning; an empty line gives one
// empty field.
std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// Takes an optional minus and decimal digits, nothing else; out is set only on success.
bool toInt(const std::string& s, int64_t& out)
{
    if (s.empty())
        return false;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size())
        return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        // Tested before the multiplication, so v * 10 + 9 cannot overflow. The largest number
        // accepted is 9223372036854775799.
        if (s[i] < '0' || s[i] > '9' || v > (INT64_MAX - 9) / 10)
            return false;
        v = v * 10 + (s[i] - '0');
    }
    out = s[0] == '-' ? -v : v;
    return true;
}

char stateLetter(TIdQueueState s)
{
    switch (s) {
    case TIdQueueState::Done:
        return 'D';
    case TIdQueueState::Failed:
        return 'F';
    default:
        return 'W'; // a running item starts again after a restart
    }
}

} // namespace

std::string IdFormatQueueFile(const std::string& batchInfo, const std::vector<const TIdQueueItem*>& items)
{
    std::string out = kMagic;
    out += "\n";
    appendEscaped(out, batchInfo);
    out += "\n";
    for (const TIdQueueItem* item : items) {
        // A folder to download starts with "Gd", a file to upload with "Pf". The order of the
        // fields from here on must match f[0] to f[8] in IdReadQueueFile.
        out += item->Direction == TIdQueueDirection::Download ? 'G' : 'P';
        out += item->Folder ? "d\t" : "f\t";
        out += stateLetter(item->State);
        out += '\t' + std::to_string(item->Size) + '\t' + std::to_string(item->Transferred) + '\t' +
               std::to_string(item->ModifiedUtc) + '\t' + std::to_string(item->Attempts) + '\t';
        appendEscaped(out, item->Remote);
        out += '\t';
        appendEscaped(out, item->Local);
        out += '\t';
        appendEscaped(out, item->Reason);
        out += '\n';
    }
    out += "end\n";
    return out;
}

bool IdReadQueueFile(const std::string& path, TIdQueueFileContents& out, std::string* whyNot)
{
    out = {};
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // A missing file is no error: the result is true with Exists still false.
        if (errno == ENOENT)
            return true;
        if (whyNot)
            *whyNot = IdSystemErrorText(errno) + ": \"" + path + "\"";
        return false;
    }
    auto bad = [&](const std::string& what) {
        if (whyNot)
            *whyNot = "The queue file \"" + path + "\" is damaged (" + what + ")";
        out = {};
        return false;
    };
    std::string line;
    if (!std::getline(in, line) || line != kMagic)
        return bad("no queue file header");
    if (!std::getline(in, line) || !unescape(line, out.BatchInfo))
        return bad("batch line");
    bool ended = false;
    while (std::getline(in, line)) {
        if (line == "end") {
            ended = true;
            break;
        }
        const auto f = splitTabs(line);
        if (f.size() != 9 || f[0].size() != 2 || (f[0][0] != 'G' && f[0][0] != 'P') ||
            (f[0][1] != 'd' && f[0][1] != 'f') || f[1].size() != 1)
            return bad("line " + std::to_string(out.Items.size() + 3));
        TIdQueueItem item;
        item.Direction = f[0][0] == 'G' ? TIdQueueDirection::Download : TIdQueueDirection::Upload;
        item.Folder = f[0][1] == 'd';
        item.State = f[1] == "D" ? TIdQueueState::Done : f[1] == "F" ? TIdQueueState::Failed : TIdQueueState::Waiting;
        int64_t attempts = 0;
        if ((f[1] != "D" && f[1] != "F" && f[1] != "W") || !toInt(f[2], item.Size) || !toInt(f[3], item.Transferred) ||
            !toInt(f[4], item.ModifiedUtc) || !toInt(f[5], attempts) || !unescape(f[6], item.Remote) ||
            !unescape(f[7], item.Local) || !unescape(f[8], item.Reason))
            return bad("line " + std::to_string(out.Items.size() + 3));
        item.Attempts = int(attempts);
        out.Items.push_back(std::move(item));
    }
    // A file cut short (it never is by our writes, but a copy may be) is refused whole.
    if (!ended)
        return bad("no end line");
    out.Exists = true;
    return true;
}

bool IdWriteFileAtomically(const std::string& path, const std::string& text, std::string* whyNot)
{
    const std::string temp = path + ".tmp";
    // Takes the error number as an argument, since close and unlink may overwrite errno before the
    // text is made.
    auto fail = [&](int err, int fd) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp.c_str());
        if (whyNot)
            *whyNot = IdSystemErrorText(err) + ": \"" + path + "\"";
        return false;
    };
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return fail(errno, -1);
    // The mode given to open counts only for a file it creates; a temporary file left over from
    // before would keep its old one.
    if (::fchmod(fd, 0600) != 0)
        return fail(errno, fd);
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(n < 0 ? errno : ENOSPC, fd);
        done += size_t(n);
    }
    // The data must be on disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (::fsync(fd) != 0)
        return fail(errno, fd);
    if (::close(fd) != 0)
        return fail(errno, -1);
    if (::rename(temp.c_str(), path.c_str()) != 0)
        return fail(errno, -1);
    // The rename itself is made durable through the folder.
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}
