/*
 * Reads a saved FTP listing from a file or stream, has it parsed and prints one tab-separated line
 * per item. QfRunParse checks the arguments, loads and decodes the bytes into a listing state and
 * passes that to QfPrintListing, which triggers the parsing and prints the format name, then the
 * items. Output is collected in blocks before it is written. The exit codes are 0 for success, 1
 * for wrong usage or an unreadable file and 2 for an engine error, which is printed after the
 * items made so far.
 */
#include "ParseCommand.h"

#include "IdDateTime.h"
#include "IdException.h"
#include "IdFTPListItemClasses.h"
#include "IdFTPListRegistry.h"
#include "IdFTPListing.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <typeinfo>

namespace {

const char* TypeText(TIdDirItemType type)
{
    switch (type) {
    case ditDirectory:
        return "dir";
    case ditFile:
        return "file";
    case ditSymbolicLink:
        return "link";
    case ditSymbolicLinkDir:
        return "linkdir";
    case ditBlockDev:
        return "blockdev";
    case ditCharDev:
        return "chardev";
    case ditFIFO:
        return "fifo";
    case ditSocket:
        return "socket";
    }
    // Reached only by a value outside the enumerators above, which is then shown as a file.
    return "file";
}

// Any byte below 0x20 or equal to 0x7F, eight bytes at a time.
bool HasControls(std::string_view text)
{
    constexpr uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t w;
        // memcpy reads the eight bytes without needing an aligned address.
        std::memcpy(&w, text.data() + i, 8);
        // The XOR turns a 0x7F byte into zero, so looking for DEL becomes looking for a zero byte.
        const uint64_t del = w ^ (kOnes * 0x7F);
        // Subtracting sets a byte's top bit when it was below the limit: a tab gives 0x09 - 0x20 =
        // 0xE9. "& ~w" drops bytes that had the top bit already, such as those of UTF-8 text. A
        // borrow can mark a neighbouring byte wrongly, but only above a real hit, so the yes or no
        // for the whole word stays right.
        if (((w - kOnes * 0x20) & ~w & kHighs) | ((del - kOnes) & ~del & kHighs))
            return true;
    }
    // The last zero to seven bytes, which do not fill a word.
    for (; i < text.size(); ++i) {
        const unsigned char u = static_cast<unsigned char>(text[i]);
        if (u < 0x20 || u == 0x7F)
            return true;
    }
    return false;
}

// Keeps one item on one line and its fields apart.
void AppendField(std::string& out, std::string_view text)
{
    if (!HasControls(text)) {
        out.append(text);
        return;
    }
    size_t plain = 0; // start of the run of characters taken as they are
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char u = static_cast<unsigned char>(text[i]);
        if (u >= 0x20 && u != 0x7F)
            continue;
        // Copies the run before the control character and restarts after it. For "a", tab, "b"
        // this appends "a" at i = 1 and sets plain to 2; the append after the loop adds "b".
        out.append(text.substr(plain, i - plain));
        plain = i + 1;
        if (u == '\t')
            out += "\\t";
        else if (u == '\n')
            out += "\\n";
        else if (u == '\r')
            out += "\\r";
        else {
            char buf[8];
            // Other controls become two hex digits: 0x1B is written as \x1B.
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            out += buf;
        }
    }
    out.append(text.substr(plain));
}

// The view refers to the item's own field, so it may be used only while the item is alive and
// unchanged. Items of other classes give an empty view.
std::string_view LinkTarget(const TIdFTPListItem& item)
{
    // A listing's items are mostly of one class: what that class carries is looked up once.
    enum Kind { None, Unix, Mlst };
    thread_local const std::type_info* lastType = nullptr;
    thread_local Kind lastKind = None;
    const std::type_info& type = typeid(item);
    // Comparing addresses is enough: a second type_info object for the same class would only cost
    // another lookup. The static_casts below rest on a dynamic_cast that succeeded for this same
    // class.
    if (lastType != &type) {
        lastType = &type;
        lastKind = dynamic_cast<const TIdUnixBaseFTPListItem*>(&item) ? Unix
                   : dynamic_cast<const TIdMLSTFTPListItem*>(&item)   ? Mlst
                                                                      : None;
    }
    switch (lastKind) {
    case Unix:
        return static_cast<const TIdUnixBaseFTPListItem&>(item).LinkedItemName;
    case Mlst:
        return static_cast<const TIdMLSTFTPListItem&>(item).LinkedItemName;
    case None:
        break;
    }
    return {};
}

// Writes seven fields: type, name, local name, size, time, permissions and link target. An unknown
// size or time is "-", which keeps it apart from a real 0, and the tabs are written even around
// empty fields so the columns stay in place.
void AppendItem(std::string& out, const TIdFTPListItem& item)
{
    out += TypeText(item.ItemType);
    out += '\t';
    AppendField(out, item.FileName());
    out += '\t';
    AppendField(out, item.LocalFileName());
    out += '\t';
    if (item.SizeAvail) {
        // A 64-bit number needs at most 20 characters, so to_chars cannot run out of room and its
        // error code is not looked at.
        char digits[24];
        out.append(digits, std::to_chars(digits, digits + sizeof digits, item.Size).ptr);
    } else {
        out += '-';
    }
    out += '\t';
    if (item.ModifiedAvail)
        IdAppendDateTime(out, item.ModifiedDate);
    else
        out += '-';
    out += '\t';
    AppendField(out, item.PermissionDisplay);
    out += '\t';
    AppendField(out, LinkTarget(item));
    out += '\n';
}

// One line per item, written in large blocks: a listing runs to a million items.
void PrintItems(const TIdFTPListItems& items, std::ostream& out)
{
    std::string block;
    for (int i = 0; i < items.Count(); ++i) {
        AppendItem(block, items[i]);
        if (block.size() >= QfOutputBlockBytes) {
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
            block.clear();
        }
    }
    // Writes what is left below the block limit; for a short listing this is the only write.
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
}

// In blocks: a listing file runs to tens of megabytes.
std::string ReadAll(std::istream& in)
{
    std::string bytes;
    char block[64 * 1024];
    // The last read usually comes up short and fails, yet gcount still tells how much arrived.
    // 70000 bytes come as 65536 and then 4464; the next read gets 0 and ends the loop.
    while (in.read(block, sizeof block) || in.gcount() > 0)
        bytes.append(block, static_cast<size_t>(in.gcount()));
    return bytes;
}

int Usage(std::ostream& err, const std::string& problem)
{
    err << "parse: " << problem << "\n"
        << "usage: parse [--system TEXT] [--names-only | --mlsd] [--now \"YYYY-MM-DD hh:mm:ss\"] [FILE]\n";
    return 1;
}

} // namespace

int QfRunParse(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err)
{
    std::string system, file;
    bool haveFile = false;
    TIdFTPListKind kind = TIdFTPListKind::List;
    std::optional<TDateTime> now;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--system" || a == "--now") {
            if (i + 1 >= args.size())
                return Usage(err, a + " needs a value");
            // The value is taken whatever it looks like, even when it begins with "--".
            const std::string& value = args[++i];
            if (a == "--system") {
                system = value;
            } else {
                TDateTime t;
                if (!IdTryParseDateTime(value, t))
                    return Usage(err, "--now wants \"YYYY-MM-DD hh:mm:ss\", not \"" + value + "\"");
                now = t;
            }
        } else if (a == "--names-only" || a == "--mlsd") {
            const TIdFTPListKind wanted = a == "--mlsd" ? TIdFTPListKind::MLSD : TIdFTPListKind::NList;
            // List stands for "no option given yet", so repeating the same option passes and only
            // a mix of the two is refused.
            if (kind != TIdFTPListKind::List && kind != wanted)
                return Usage(err, "--names-only and --mlsd exclude each other");
            kind = wanted;
        } else if (a.starts_with("--") || haveFile) {
            // Also catches a second file name. A single "-" does not start with "--" and so counts
            // as the file, meaning standard input.
            return Usage(err, "unexpected argument \"" + a + "\"");
        } else {
            file = a;
            haveFile = true;
        }
    }

    std::string bytes;
    if (haveFile && file != "-") {
        std::ifstream f(file, std::ios::binary);
        if (!f)
            return Usage(err, "cannot open \"" + file + "\"");
        bytes = ReadAll(f);
    } else {
        bytes = ReadAll(in);
    }

    // Declared outside the if so that it lives until the function returns, which includes the
    // parsing inside QfPrintListing.
    std::unique_ptr<TIdFixedNow> pinned;
    if (now)
        pinned = std::make_unique<TIdFixedNow>(*now);
    TIdFTPListingState state;
    try {
        // The listing is read as a server in UTF-8 mode sends it; 8-bit lines still read.
        state.SetListing(IdDecodeListing(bytes, true, kind), system);
    } catch (const EIdException& e) {
        // The empty line takes the place of the format name, so the error is not on the first
        // line, just as in QfPrintListing.
        out << '\n' << "error: " << e.ClassName() << ": " << e.Message << '\n';
        return 2;
    }
    return QfPrintListing(state, out);
}

void QfPrintItems(const TIdFTPListItems& items, std::ostream& out) { PrintItems(items, out); }

int QfPrintListing(TIdFTPListingState& state, std::ostream& out)
{
    try {
        // Called for the parsing it sets off. Nothing is printed before it, so the format name
        // comes first in both the good and the failed case.
        state.DirectoryListing();
    } catch (const EIdException& e) {
        out << state.DirectoryFormat() << '\n';
        // Once parsed, the collection is kept: these are the items made before the error.
        PrintItems(state.DirectoryListing(), out);
        out << "error: " << e.ClassName() << ": " << e.Message << '\n';
        return 2;
    }
    TIdFTPListItems& items = state.DirectoryListing();
    out << state.DirectoryFormat() << '\n';
    PrintItems(items, out);
    return 0;
}

int QfRunParsers(std::ostream& out)
{
    TIdStrings names;
    EnumFTPListParsers(names);
    for (const std::string& n : names)
        out << n << '\n';
    return 0;
}
