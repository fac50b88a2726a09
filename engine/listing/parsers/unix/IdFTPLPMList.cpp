/*
 * Turns one machine-readable listing line, "fact=value;fact=value; name", into the fields of a
 * list item. ParseItem cuts the line at its first blank, has SplitFacts collect the recognised
 * facts as views into the line, decodes the name, then fills type, dates, size, mode and
 * permissions from those facts. Order matters in two places: the charset fact must be known before
 * the name is decoded, and the item type and UNIX mode must be set before the permission text is
 * built from them. Time stamps that cannot be converted are handled per field, so a bad date does
 * not lose the entry.
 */
#include "IdFTPLPMList.h"

#include "IdFTPListErrors.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The facts this parser reads. Each line's facts are looked at once, and the first fact
// of a name (compared without letter case) is the one that counts.
enum KnownFact {
    kCharset,
    kType,
    kModify,
    kCreate,
    kLastAccess,
    kSize,
    kSizd,
    kPerm,
    kUnixMode,
    kUnique,
    kWin32Ea,
    // Not a fact: it sizes kFactNames and the arrays in Facts, so it has to stay last.
    kFactCount
};

// Indexed by KnownFact, so the order must match the enum. Names are in upper case because IsName
// folds only the text from the line. A new name also needs a case for its length in KnownFactOf,
// or it is never found.
constexpr std::string_view kFactNames[kFactCount] = {"CHARSET", "TYPE", "MODIFY", "CREATE",    "WINDOWS.LASTACCESSTIME",
                                                     "SIZE",    "SIZD", "PERM",   "UNIX.MODE", "UNIQUE",
                                                     "WIN32.EA"};

// The values point into the text given to SplitFacts and own nothing; they are usable only while
// that text is unchanged. The separate present flags tell a fact with an empty value from one that
// did not occur, which Get reports as null.
struct Facts {
    std::string_view value[kFactCount];
    bool present[kFactCount] = {};
    const std::string_view* Get(KnownFact f) const { return present[f] ? &value[f] : nullptr; }
};

// name equals upper (upper-case ASCII) without regard to letter case.
bool IsName(std::string_view name, std::string_view upper)
{
    // Runs over the length of upper without checking that of name, so the caller must pass texts
    // of equal length. KnownFactOf ensures this by switching on the size first.
    for (size_t i = 0; i < upper.size(); ++i) {
        const char c = name[i];
        if ((c >= 'a' && c <= 'z' ? char(c - 32) : c) != upper[i])
            return false;
    }
    return true;
}

int KnownFactOf(std::string_view name)
{
    // By length first: most names are then decided by one comparison.
    const auto one = [&](KnownFact f) { return IsName(name, kFactNames[f]) ? int(f) : -1; };
    switch (name.size()) {
    case 4:
        for (KnownFact f : {kType, kSize, kSizd, kPerm})
            if (IsName(name, kFactNames[f]))
                return f;
        return -1;
    case 6:
        for (KnownFact f : {kModify, kCreate, kUnique})
            if (IsName(name, kFactNames[f]))
                return f;
        return -1;
    case 7:
        return one(kCharset);
    case 8:
        return one(kWin32Ea);
    case 9:
        return one(kUnixMode);
    case 22:
        return one(kLastAccess);
    default:
        return -1;
    }
}

// Splits "name=value;name=value;..." (empty entries skipped; an entry without "=" is a
// name with an empty value) and keeps the known facts.
void SplitFacts(std::string_view text, Facts& facts)
{
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(';', pos);
        if (end == std::string_view::npos)
            end = text.size();
        // For "type=file;size=5;" the entries are "type=file" and "size=5". The final ";" leaves
        // pos at the end of the text, which stops the loop.
        const std::string_view entry = text.substr(pos, end - pos);
        pos = end + 1;
        if (entry.empty())
            continue;
        const size_t eq = entry.find('=');
        const std::string_view name = entry.substr(0, eq);
        if (name.empty())
            continue;
        const int f = KnownFactOf(name);
        if (f < 0 || facts.present[f])
            continue;
        facts.present[f] = true;
        // Only the first "=" separates name from value, so "type=OS.unix=slink:/a" keeps
        // "OS.unix=slink:/a", the form ParseItem compares against.
        facts.value[f] = eq == std::string_view::npos ? std::string_view() : entry.substr(eq + 1);
    }
}

bool IsAscii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The line reached us one byte per character (stored as UTF-8). Map it back to those
// bytes; a text with characters beyond 255 was decoded already and stays as it is.
bool ToOctets(const std::string& text, std::string& bytes)
{
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Invalid sequences become replacement characters in the QString, so converting back gives
    // different bytes. That difference is the test for text that is not UTF-8.
    if (s.toUtf8() != QByteArray(text.data(), static_cast<qsizetype>(text.size()))) {
        bytes = text; // not UTF-8: these are the raw bytes already
        return true;
    }
    bytes.clear();
    for (QChar c : s) {
        if (c.unicode() > 255)
            return false;
        // Each character up to 255 becomes one byte: C3 83 C2 A9 decodes to the characters C3 and
        // A9, which give the two bytes C3 A9, the UTF-8 form of "é". When false is returned, bytes
        // may hold a partial result and must not be used.
        bytes.push_back(static_cast<char>(c.unicode()));
    }
    return true;
}

std::string DecodeName(const std::string& raw, std::string_view charset)
{
    // ASCII reads the same in UTF-8; the general path below would give raw back.
    if (charset == "UTF-8" && IsAscii(raw))
        return raw;
    std::string bytes;
    if (!ToOctets(raw, bytes))
        return raw;
    // The view need not end in a zero byte, hence the std::string copy. Stateless makes an
    // incomplete sequence at the end of the name count as an error instead of being held back for
    // a further call.
    QStringDecoder decoder(std::string(charset).c_str(), QStringConverter::Flag::Stateless);
    if (decoder.isValid()) {
        const QString text = decoder.decode(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
        if (!decoder.hasError())
            return text.toStdString();
    }
    // Reached for a charset Qt does not know or bytes that do not fit it. Latin-1 maps every byte
    // to a character, so the name is still returned in some form.
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

// Reads up to count characters as a number. A position past the end yields 0, so a stamp that
// stops after the minutes gets 0 seconds.
int PartOf(std::string_view value, size_t from, size_t count)
{
    if (from >= value.size())
        return 0;
    const std::string_view part = value.substr(from, count);
    int digits = 0;
    for (char c : part) {
        if (c < '0' || c > '9')
            return static_cast<int>(IdNumberOr(part, 0));
        digits = digits * 10 + (c - '0');
    }
    return digits;
}

} // namespace

namespace {

// Date and time are taken from fixed positions before the dot, and milliseconds from behind it:
// "19980615100045.123456" gives 1998-06-15 10:00:45 and 123 ms.
TDateTime MLSToGMTDateTime(std::string_view value)
{
    std::string_view digits = value;
    std::string_view fraction;
    const size_t dot = value.find('.');
    if (dot != std::string_view::npos) {
        digits = value.substr(0, dot);
        fraction = value.substr(dot + 1);
    }
    // More than three fraction digits are a finer fraction of a second: keep the
    // milliseconds instead of failing the whole listing.
    if (fraction.size() > 3 && IdIsNumber(fraction))
        fraction = fraction.substr(0, 3);
    const int msec = static_cast<int>(IdNumberOr(fraction, 0));
    return IdEncodeDate(PartOf(digits, 0, 4), PartOf(digits, 4, 2), PartOf(digits, 6, 2)) +
           IdEncodeTime(PartOf(digits, 8, 2), PartOf(digits, 10, 2), PartOf(digits, 12, 2), msec);
}

// As MLSToGMTDateTime; an impossible time stamp answers false instead of raising.
bool TryMLSToGMTDateTime(std::string_view value, TDateTime& out)
{
    // The common form, YYYYMMDDHHMMSS, without the general reader's exceptions.
    if (value.size() == 14 && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const auto num = [&](size_t from, size_t count) {
            int n = 0;
            for (size_t i = from; i < from + count; ++i)
                n = n * 10 + (value[i] - '0');
            return n;
        };
        TDateTime date = 0, time = 0;
        if (!IdTryEncodeDate(num(0, 4), num(4, 2), num(6, 2), date) ||
            !IdTryEncodeTime(num(8, 2), num(10, 2), num(12, 2), 0, time))
            return false;
        // Assigned only after both conversions succeed. In the general path, too, a raised error
        // prevents the assignment, so out keeps its old value whenever the answer is false.
        out = date + time;
        return true;
    }
    try {
        out = MLSToGMTDateTime(value);
        return true;
    } catch (const EIdConvertError&) {
        return false;
    }
}

} // namespace

// Nothing is caught here: a conversion error reaches the caller, unlike in ParseItem, which uses
// the variant that answers false.
TDateTime IdFTPMLSToGMTDateTime(const std::string& value) { return MLSToGMTDateTime(value); }

bool TIdFTPLPMList::ParseItem(TIdMLSTFTPListItem& item, const std::string&)
{
    // item.Data stays as it is while the views below are in use.
    std::string_view factText = item.Data;
    std::string name;
    // Only the first blank separates, so "type=file; a b.txt" yields the name "a b.txt". Without a
    // blank the whole line is read as facts and the name stays empty.
    const size_t blank = factText.find(' ');
    if (blank != std::string_view::npos) {
        name = factText.substr(blank + 1);
        factText = factText.substr(0, blank);
    }
    Facts facts;
    SplitFacts(factText, facts);

    const std::string_view* charset = facts.Get(kCharset);
    const std::string decoded = DecodeName(name, charset ? *charset : std::string_view("UTF-8"));
    item.SetFileName(decoded);
    item.SetLocalFileName(decoded);

    item.ItemType = ditFile;
    if (const std::string_view* type = facts.Get(kType)) {
        const std::string_view t = *type;
        if (IdSameText(t, "CDIR") || IdSameText(t, "PDIR") || IdSameText(t, "DIR"))
            item.ItemType = ditDirectory;
        else if (IdSameText(t, "OS.UNIX=SLINK"))
            item.ItemType = ditSymbolicLink;
        else if (IdSameText(t, "OS.UNIX=SOCKET"))
            item.ItemType = ditSocket;
        else if (IdSameText(t, "OS.UNIX=BLK"))
            item.ItemType = ditBlockDev;
        else if (IdSameText(t, "OS.UNIX=CHR"))
            item.ItemType = ditCharDev;
        else if (IdSameText(t, "OS.UNIX=FIFO"))
            item.ItemType = ditFIFO;
        else if (IdStartsWithNoCase(t, "OS.UNIX=SLINK:")) {
            item.ItemType = ditSymbolicLink;
            // "OS.unix=slink:/pub/x" gives the target "/pub/x". The first colon is the right one
            // because the matched prefix has no earlier one.
            item.LinkedItemName = t.substr(t.find(':') + 1);
        } else if (IdStartsWithNoCase(t, "OS.UNIX=BLK-"))
            item.ItemType = ditBlockDev;
        else if (IdStartsWithNoCase(t, "OS.UNIX=CHR-"))
            item.ItemType = ditCharDev;
    }

    const std::string_view* modify = facts.Get(kModify);
    // An impossible time stamp leaves that date unavailable; the entry stays.
    if (modify && !modify->empty() && TryMLSToGMTDateTime(*modify, item.ModifiedDateGMT)) {
        item.ModifiedDate = IdUTCToLocal(item.ModifiedDateGMT);
        item.ModifiedAvail = true;
    } else {
        item.ModifiedDateGMT = 0;
        item.ModifiedAvail = false;
    }
    // Creation and last access have no availability flag here; if the fact is absent or cannot be
    // converted, both of their fields keep what the item already held.
    if (const std::string_view* create = facts.Get(kCreate);
        create && !create->empty() && TryMLSToGMTDateTime(*create, item.CreationDateGMT))
        item.CreationDate = IdUTCToLocal(item.CreationDateGMT);
    if (const std::string_view* access = facts.Get(kLastAccess);
        access && !access->empty() && TryMLSToGMTDateTime(*access, item.LastAccessDateGMT))
        item.LastAccessDate = IdUTCToLocal(item.LastAccessDateGMT);

    item.SizeAvail = false;
    const std::string_view* size = facts.Get(kSize);
    if (size && !size->empty()) {
        item.Size = IdNumberOr(*size, 0);
        item.SizeAvail = true;
    }
    // A directory's own "sizd" is consulted only when no "size" value was given.
    if (!item.SizeAvail && item.ItemType == ditDirectory) {
        const std::string_view* sizd = facts.Get(kSizd);
        if (sizd && !sizd->empty()) {
            item.Size = IdNumberOr(*sizd, 0);
            item.SizeAvail = true;
        }
    }

    std::string_view modeText = facts.Get(kUnixMode) ? *facts.Get(kUnixMode) : std::string_view();
    // Python servers (pyftpdlib) write the mode as Python prints octal: "0o644".
    if (modeText.size() > 2 && modeText[0] == '0' && (modeText[1] == 'o' || modeText[1] == 'O'))
        modeText.remove_prefix(2);
    if (!modeText.empty() && modeText.find_first_not_of("0123456789") == std::string_view::npos) {
        // Digits are taken from the right, three bits each, and at most four of them: "100644"
        // uses 0644, giving 420 in decimal. The result therefore fits in 12 bits.
        uint32_t bits = 0;
        const size_t n = modeText.size();
        for (size_t i = 0; i < n && i < 4; ++i) // units, tens, hundreds, thousands
            bits |= static_cast<uint32_t>((modeText[n - 1 - i] - '0') & 7) << (3 * i);
        item.UnixMode = static_cast<uint16_t>(bits);
        item.UnixModeAvail = true;
    }
    const std::string_view* perm = facts.Get(kPerm);
    // The server's perm text takes precedence for display; the mode is used only when it is
    // missing or empty.
    if (perm && !perm->empty()) {
        item.MLSTPermissions = *perm;
        item.PermissionDisplay = *perm;
    } else if (item.UnixModeAvail) {
        item.PermissionDisplay = IdMLSTUnixPermText(item);
    }

    if (const std::string_view* unique = facts.Get(kUnique))
        item.UniqueID = *unique;
    if (const std::string_view* ea = facts.Get(kWin32Ea)) {
        // The hexadecimal digits after the "x" are read: "0x00000020" gives 32. Text without a
        // lower-case "x", or with anything unreadable behind it, gives 0.
        const size_t x = ea->find('x');
        uint32_t value = 0;
        if (x != std::string_view::npos) {
            bool ok = false;
            value = QString::fromStdString(std::string(ea->substr(x + 1))).toUInt(&ok, 16);
            if (!ok)
                value = 0;
        }
        item.WinAttribs.Value = value;
    }
    return true;
}

// Builds the display text from the type letter and the mode bits. Without a mode the text is
// empty, and types not listed in the switch, such as plain files, keep "-".
std::string IdMLSTUnixPermText(const TIdMLSTFTPListItem& item)
{
    if (!item.UnixModeAvail)
        return {};
    char letter = '-';
    switch (item.ItemType) {
    case ditDirectory:
        letter = 'd';
        break;
    case ditSymbolicLink:
    case ditSymbolicLinkDir:
        letter = 'l';
        break;
    case ditBlockDev:
        letter = 'b';
        break;
    case ditCharDev:
        letter = 'c';
        break;
    case ditFIFO:
        letter = 'p';
        break;
    case ditSocket:
        letter = 's';
        break;
    default:
        break;
    }
    return letter + IdModeToPermText(item.UnixMode);
}
