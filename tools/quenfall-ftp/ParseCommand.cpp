#include "ParseCommand.h"

#include "IdDateTime.h"
#include "IdException.h"
#include "IdFTPListing.h"
#include "listparsers/IdFTPListItemClasses.h"
#include "listparsers/IdFTPListRegistry.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>

namespace {

const char* TypeText(TIdDirItemType type)
{
    switch (type) {
    case ditDirectory: return "dir";
    case ditFile: return "file";
    case ditSymbolicLink: return "link";
    case ditSymbolicLinkDir: return "linkdir";
    case ditBlockDev: return "blockdev";
    case ditCharDev: return "chardev";
    case ditFIFO: return "fifo";
    case ditSocket: return "socket";
    }
    return "file";
}

// Keeps one item on one line and its fields apart.
std::string Field(const std::string& text)
{
    std::string out;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (u < 0x20 || u == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            out += buf;
        } else out += c;
    }
    return out;
}

std::string LinkTarget(const TIdFTPListItem& item)
{
    if (auto* unixItem = dynamic_cast<const TIdUnixBaseFTPListItem*>(&item))
        return unixItem->LinkedItemName;
    if (auto* mlst = dynamic_cast<const TIdMLSTFTPListItem*>(&item))
        return mlst->LinkedItemName;
    return {};
}

void PrintItem(const TIdFTPListItem& item, std::ostream& out)
{
    out << TypeText(item.ItemType) << '\t' << Field(item.FileName()) << '\t' << Field(item.LocalFileName()) << '\t'
        << (item.SizeAvail ? std::to_string(item.Size) : "-") << '\t'
        << (item.ModifiedAvail ? IdFormatDateTime(item.ModifiedDate) : "-") << '\t'
        << Field(item.PermissionDisplay) << '\t' << Field(LinkTarget(item)) << '\n';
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
            if (kind != TIdFTPListKind::List && kind != wanted)
                return Usage(err, "--names-only and --mlsd exclude each other");
            kind = wanted;
        } else if (a.starts_with("--") || haveFile) {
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
        bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    } else {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::unique_ptr<TIdFixedNow> pinned;
    if (now)
        pinned = std::make_unique<TIdFixedNow>(*now);
    TIdFTPListingState state;
    try {
        // The listing is read as a server in UTF-8 mode sends it; 8-bit lines still read.
        state.SetListing(IdDecodeListing(bytes, true, kind), system);
    } catch (const EIdException& e) {
        out << '\n' << "error: " << e.ClassName() << ": " << e.Message << '\n';
        return 2;
    }
    return QfPrintListing(state, out);
}

int QfPrintListing(TIdFTPListingState& state, std::ostream& out)
{
    try {
        state.DirectoryListing();
    } catch (const EIdException& e) {
        out << state.DirectoryFormat() << '\n';
        // Once parsed, the collection is kept: these are the items made before the error.
        TIdFTPListItems& items = state.DirectoryListing();
        for (int i = 0; i < items.Count(); ++i)
            PrintItem(items[i], out);
        out << "error: " << e.ClassName() << ": " << e.Message << '\n';
        return 2;
    }
    TIdFTPListItems& items = state.DirectoryListing();
    out << state.DirectoryFormat() << '\n';
    for (int i = 0; i < items.Count(); ++i)
        PrintItem(items[i], out);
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
