/*
 * Turns one fact line into the fields of a list item. ParseItem cuts the line at its first blank
 * into fact text and name, SplitFacts breaks the fact text into name and value pairs, and each
 * field is then filled by looking its fact up with Fact. The pairs are views into item.Data, so
 * that string must not change until ParseItem is done. The item type is settled before the size
 * and permission steps, which depend on it. Names go through DecodeName and time stamps through
 * the MLST time readers, where a bad time stamp costs only its own date.
 */
#include "IdFTPLPMList.h"

#include "IdFTPListErrors.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <string_view>
#include <utility>
#include <vector>

namespace {

// Name and value of each fact, as views into the fact text.
using Facts = std::vector<std::pair<std::string_view, std::string_view>>;

void SplitFacts(std::string_view text, Facts& facts)
{
    // The caller reuses one vector, so pairs from the line before must go first; their views point
    // into another item's text.
    facts.clear();
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::string_view entry = IdFetchToView(rest, ";");
        // Two semicolons in a row leave an empty entry, which holds no fact.
        if (entry.empty())
            continue;
        std::string_view value = entry;
        // Only the first "=" separates name from value: "type=OS.unix=slink" gives the name "type"
        // and the value "OS.unix=slink", which the type tests in ParseItem rely on.
        const std::string_view name = IdFetchToView(value, "=");
        facts.emplace_back(name, value);
    }
}

// The first fact of that name (compared without letter case); null when missing.
const std::string_view* Fact(const Facts& facts, std::string_view upperName)
{
    // Length and first letter first: most names differ there.
    for (const auto& f : facts)
        if (f.first.size() == upperName.size() && !f.first.empty() && (f.first[0] & ~0x20) == (upperName[0] & ~0x20) &&
            IdSameText(f.first, upperName))
            return &f.second;
    // Null means the fact is missing, while a fact with nothing after "=" gives an empty view;
    // callers that need a value test for both. The pointer leads into the vector and holds until
    // the next SplitFacts.
    return nullptr;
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
    // fromUtf8 puts a replacement character in place of malformed input, so only valid UTF-8
    // survives the trip back unchanged. A lone byte E9 comes back as EF BF BD and is recognised as
    // raw.
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (s.toUtf8() != QByteArray(text.data(), static_cast<qsizetype>(text.size()))) {
        bytes = text; // not UTF-8: these are the raw bytes already
        return true;
    }
    bytes.clear();
    for (QChar c : s) {
        if (c.unicode() > 255)
            return false;
        // For example, the stored bytes C3 83 C2 A9 are the characters U+00C3 and U+00A9, which
        // become the two bytes C3 A9, ready to be decoded as UTF-8.
        bytes.push_back(static_cast<char>(c.unicode()));
    }
    return true;
}

// Undoes the one-character-per-byte storage with ToOctets, then decodes the bytes in the given
// charset. A name that was decoded already comes back unchanged.
std::string DecodeName(const std::string& raw, std::string_view charset)
{
    // ASCII reads the same in UTF-8; the general path below would give raw back.
    if (charset == "UTF-8" && IsAscii(raw))
        return raw;
    std::string bytes;
    if (!ToOctets(raw, bytes))
        return raw;
    // Stateless makes a character cut off at the end of the name an error; otherwise the decoder
    // would wait for more input and report nothing.
    QStringDecoder decoder(std::string(charset).c_str(), QStringConverter::Flag::Stateless);
    if (decoder.isValid()) {
        const QString text = decoder.decode(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
        if (!decoder.hasError())
            return text.toStdString();
    }
    // Reached for an unknown charset or bytes that do not fit it. Latin-1 has a character for each
    // byte value, so this step cannot fail and the entry keeps a name.
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

// Reads a fixed-position number out of a time stamp: from 4, count 2 in "20240222191300" gives 2.
int PartOf(std::string_view value, size_t from, size_t count)
{
    // A field past the end counts as 0, so a stamp with only a date means midnight. The test also
    // keeps substr from throwing.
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

// The fields sit at fixed offsets: "20240222191300.250" gives 2024, 2, 22, then 19, 13, 0 and 250
// milliseconds. Without a dot the fraction stays empty and counts as 0.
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
    try {
        // The assignment happens only after a successful conversion, so a bad stamp leaves out as
        // it was.
        out = MLSToGMTDateTime(value);
        return true;
    } catch (const EIdConvertError&) {
        return false;
    }
}

} // namespace

TDateTime IdFTPMLSToGMTDateTime(const std::string& value) { return MLSToGMTDateTime(value); }

// Accepts any line and returns true; facts that are missing leave defaults or the item's earlier
// values.
bool TIdFTPLPMList::ParseItem(TIdMLSTFTPListItem& item, const std::string&)
{
    // item.Data stays as it is while the views below are in use.
    std::string_view factText = item.Data;
    std::string name;
    // Only the first blank separates, so later ones stay in the name: "size=8; a b.txt" gives "a
    // b.txt". Without a blank the whole line is facts and the name is empty.
    const size_t blank = factText.find(' ');
    if (blank != std::string_view::npos) {
        name = factText.substr(blank + 1);
        factText = factText.substr(0, blank);
    }
    // Kept per thread so that its storage is reused from line to line of a long listing.
    thread_local Facts facts;
    SplitFacts(factText, facts);

    const std::string_view* charset = Fact(facts, "CHARSET");
    const std::string decoded = DecodeName(name, charset ? *charset : std::string_view("UTF-8"));
    item.SetFileName(decoded);
    item.SetLocalFileName(decoded);

    // Stays in force when the type fact is missing or has a value not listed below.
    item.ItemType = ditFile;
    if (const std::string_view* type = Fact(facts, "TYPE")) {
        const std::string t = IdUpper(*type);
        if (t == "CDIR" || t == "PDIR" || t == "DIR")
            item.ItemType = ditDirectory;
        else if (t == "OS.UNIX=SLINK")
            item.ItemType = ditSymbolicLink;
        else if (t == "OS.UNIX=SOCKET")
            item.ItemType = ditSocket;
        else if (t == "OS.UNIX=BLK")
            item.ItemType = ditBlockDev;
        else if (t == "OS.UNIX=CHR")
            item.ItemType = ditCharDev;
        else if (t == "OS.UNIX=FIFO")
            item.ItemType = ditFIFO;
        else if (t.starts_with("OS.UNIX=SLINK:")) {
            item.ItemType = ditSymbolicLink;
            // Cut from the original value, not from the upper-case copy, since the target's letter
            // case matters: "OS.unix=slink:/srv/data" gives "/srv/data".
            item.LinkedItemName = type->substr(type->find(':') + 1);
        } else if (t.starts_with("OS.UNIX=BLK-"))
            item.ItemType = ditBlockDev;
        else if (t.starts_with("OS.UNIX=CHR-"))
            item.ItemType = ditCharDev;
    }

    const std::string_view* modify = Fact(facts, "MODIFY");
    // An impossible time stamp leaves that date unavailable; the entry stays.
    if (modify && !modify->empty() && TryMLSToGMTDateTime(*modify, item.ModifiedDateGMT)) {
        item.ModifiedDate = IdUTCToLocal(item.ModifiedDateGMT);
        item.ModifiedAvail = true;
    } else {
        // Both fields are reset here because a failed conversion does not touch the date.
        item.ModifiedDateGMT = 0;
        item.ModifiedAvail = false;
    }
    if (const std::string_view* create = Fact(facts, "CREATE");
        create && !create->empty() && TryMLSToGMTDateTime(*create, item.CreationDateGMT))
        item.CreationDate = IdUTCToLocal(item.CreationDateGMT);
    if (const std::string_view* access = Fact(facts, "WINDOWS.LASTACCESSTIME");
        access && !access->empty() && TryMLSToGMTDateTime(*access, item.LastAccessDateGMT))
        item.LastAccessDate = IdUTCToLocal(item.LastAccessDateGMT);

    item.SizeAvail = false;
    const std::string_view* size = Fact(facts, "SIZE");
    if (size && !size->empty()) {
        item.Size = IdNumberOr(*size, 0);
        item.SizeAvail = true;
    }
    // SIZD is a fallback for directories only; a SIZE fact with a value takes precedence.
    if (!item.SizeAvail && item.ItemType == ditDirectory) {
        const std::string_view* sizd = Fact(facts, "SIZD");
        if (sizd && !sizd->empty()) {
            item.Size = IdNumberOr(*sizd, 0);
            item.SizeAvail = true;
        }
    }

    // PERM wins when both are present; UNIX.MODE is used only if PERM is missing or empty, and
    // only if it is all digits.
    const std::string_view* perm = Fact(facts, "PERM");
    if (perm && !perm->empty()) {
        item.MLSTPermissions = *perm;
        item.PermissionDisplay = *perm;
    } else if (const std::string_view* mode = Fact(facts, "UNIX.MODE");
               mode && !mode->empty() && mode->find_first_not_of("0123456789") == std::string_view::npos) {
        uint32_t bits = 0;
        const size_t n = mode->size();
        // Walks from the last digit, three bits for each: "0644" gives 4, 4 << 3 and 6 << 6,
        // together octal 644. Digits before the last four are ignored, so "100644" gives the same.
        for (size_t i = 0; i < n && i < 4; ++i) // units, tens, hundreds, thousands
            bits |= static_cast<uint32_t>(((*mode)[n - 1 - i] - '0') & 7) << (3 * i);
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
        item.PermissionDisplay = letter + IdModeToPermText(bits);
    }

    if (const std::string_view* unique = Fact(facts, "UNIQUE"))
        item.UniqueID = *unique;
    if (const std::string_view* ea = Fact(facts, "WIN32.EA")) {
        // The number is read as hexadecimal after the "x": "0x00000020" gives 32. Text without an
        // "x", or with something unreadable after it, gives 0.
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
