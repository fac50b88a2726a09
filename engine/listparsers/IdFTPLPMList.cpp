#include "IdFTPLPMList.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <utility>
#include <vector>

namespace {

using Facts = std::vector<std::pair<std::string, std::string>>;

Facts SplitFacts(const std::string& text)
{
    Facts facts;
    std::string rest = text;
    while (!rest.empty()) {
        std::string entry = IdFetchTo(rest, ";");
        if (entry.empty())
            continue;
        std::string value = entry;
        std::string name = IdFetchTo(value, "=");
        facts.emplace_back(IdUpperCase(name), value);
    }
    return facts;
}

// The first fact of that name (compared without letter case); null when missing.
const std::string* Fact(const Facts& facts, const char* upperName)
{
    for (const auto& f : facts)
        if (f.first == upperName)
            return &f.second;
    return nullptr;
}

// The line reached us one byte per character (stored as UTF-8). Map it back to those
// bytes; a text with characters beyond 255 was decoded already and stays as it is.
bool ToOctets(const std::string& text, std::string& bytes)
{
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (s.toUtf8() != QByteArray(text.data(), static_cast<qsizetype>(text.size()))) {
        bytes = text; // not UTF-8: these are the raw bytes already
        return true;
    }
    bytes.clear();
    for (QChar c : s) {
        if (c.unicode() > 255)
            return false;
        bytes.push_back(static_cast<char>(c.unicode()));
    }
    return true;
}

std::string DecodeName(const std::string& raw, const std::string& charset)
{
    std::string bytes;
    if (!ToOctets(raw, bytes))
        return raw;
    QStringDecoder decoder(charset.c_str(), QStringConverter::Flag::Stateless);
    if (decoder.isValid()) {
        const QString text = decoder.decode(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
        if (!decoder.hasError())
            return text.toStdString();
    }
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

int PartOf(const std::string& value, size_t from, size_t count)
{
    if (from >= value.size())
        return 0;
    return static_cast<int>(IdNumberOr(value.substr(from, count), 0));
}

} // namespace

TDateTime IdFTPMLSToGMTDateTime(const std::string& value)
{
    std::string digits = value;
    std::string fraction;
    const size_t dot = value.find('.');
    if (dot != std::string::npos) {
        digits = value.substr(0, dot);
        fraction = value.substr(dot + 1);
    }
    // More than three fraction digits are a finer fraction of a second: keep the
    // milliseconds instead of failing the whole listing.
    if (fraction.size() > 3 && IdIsNumber(fraction))
        fraction.resize(3);
    const int msec = static_cast<int>(IdNumberOr(fraction, 0));
    return IdEncodeDate(PartOf(digits, 0, 4), PartOf(digits, 4, 2), PartOf(digits, 6, 2)) +
           IdEncodeTime(PartOf(digits, 8, 2), PartOf(digits, 10, 2), PartOf(digits, 12, 2), msec);
}

TIdFTPListItem& TIdFTPLPMList::MakeNewItem(TIdFTPListItems& items)
{
    return items.AddItem<TIdMLSTFTPListItem>();
}

bool TIdFTPLPMList::ParseLine(TIdFTPListItem& baseItem, const std::string&)
{
    auto* mlst = dynamic_cast<TIdMLSTFTPListItem*>(&baseItem);
    TIdMLSTFTPListItem scratch; // a foreign item class still gets the common fields
    TIdMLSTFTPListItem& item = mlst ? *mlst : scratch;
    if (!mlst)
        scratch.Data = baseItem.Data;

    std::string factText = item.Data;
    std::string name;
    const size_t blank = factText.find(' ');
    if (blank != std::string::npos) {
        name = factText.substr(blank + 1);
        factText.resize(blank);
    }
    const Facts facts = SplitFacts(factText);

    const std::string* charset = Fact(facts, "CHARSET");
    const std::string decoded = DecodeName(name, charset ? *charset : std::string("UTF-8"));
    item.SetFileName(decoded);
    item.SetLocalFileName(decoded);

    item.ItemType = ditFile;
    if (const std::string* type = Fact(facts, "TYPE")) {
        const std::string t = IdUpperCase(*type);
        if (t == "CDIR" || t == "PDIR" || t == "DIR") item.ItemType = ditDirectory;
        else if (t == "OS.UNIX=SLINK") item.ItemType = ditSymbolicLink;
        else if (t == "OS.UNIX=SOCKET") item.ItemType = ditSocket;
        else if (t == "OS.UNIX=BLK") item.ItemType = ditBlockDev;
        else if (t == "OS.UNIX=CHR") item.ItemType = ditCharDev;
        else if (t == "OS.UNIX=FIFO") item.ItemType = ditFIFO;
        else if (t.starts_with("OS.UNIX=SLINK:")) {
            item.ItemType = ditSymbolicLink;
            item.LinkedItemName = type->substr(type->find(':') + 1);
        } else if (t.starts_with("OS.UNIX=BLK-")) item.ItemType = ditBlockDev;
        else if (t.starts_with("OS.UNIX=CHR-")) item.ItemType = ditCharDev;
    }

    const std::string* modify = Fact(facts, "MODIFY");
    if (modify && !modify->empty()) {
        item.ModifiedDateGMT = IdFTPMLSToGMTDateTime(*modify);
        item.ModifiedDate = IdUTCToLocal(item.ModifiedDateGMT);
        item.ModifiedAvail = true;
    } else {
        item.ModifiedAvail = false;
    }
    if (const std::string* create = Fact(facts, "CREATE"); create && !create->empty()) {
        item.CreationDateGMT = IdFTPMLSToGMTDateTime(*create);
        item.CreationDate = IdUTCToLocal(item.CreationDateGMT);
    }
    if (const std::string* access = Fact(facts, "WINDOWS.LASTACCESSTIME"); access && !access->empty()) {
        item.LastAccessDateGMT = IdFTPMLSToGMTDateTime(*access);
        item.LastAccessDate = IdUTCToLocal(item.LastAccessDateGMT);
    }

    item.SizeAvail = false;
    const std::string* size = Fact(facts, "SIZE");
    if (size && !size->empty()) {
        item.Size = IdNumberOr(*size, 0);
        item.SizeAvail = true;
    }
    if (!item.SizeAvail && item.ItemType == ditDirectory) {
        const std::string* sizd = Fact(facts, "SIZD");
        if (sizd && !sizd->empty()) {
            item.Size = IdNumberOr(*sizd, 0);
            item.SizeAvail = true;
        }
    }

    const std::string* perm = Fact(facts, "PERM");
    if (perm && !perm->empty()) {
        item.MLSTPermissions = *perm;
        item.PermissionDisplay = *perm;
    } else if (const std::string* mode = Fact(facts, "UNIX.MODE");
               mode && !mode->empty() && mode->find_first_not_of("0123456789") == std::string::npos) {
        uint32_t bits = 0;
        const size_t n = mode->size();
        for (size_t i = 0; i < n && i < 4; ++i) // units, tens, hundreds, thousands
            bits |= static_cast<uint32_t>(((*mode)[n - 1 - i] - '0') & 7) << (3 * i);
        char letter = '-';
        switch (item.ItemType) {
        case ditDirectory: letter = 'd'; break;
        case ditSymbolicLink: case ditSymbolicLinkDir: letter = 'l'; break;
        case ditBlockDev: letter = 'b'; break;
        case ditCharDev: letter = 'c'; break;
        case ditFIFO: letter = 'p'; break;
        case ditSocket: letter = 's'; break;
        default: break;
        }
        item.PermissionDisplay = letter + IdModeToPermText(bits);
    }

    if (const std::string* unique = Fact(facts, "UNIQUE"))
        item.UniqueID = *unique;
    if (const std::string* ea = Fact(facts, "WIN32.EA")) {
        const size_t x = ea->find('x');
        uint32_t value = 0;
        if (x != std::string::npos) {
            bool ok = false;
            value = QString::fromStdString(ea->substr(x + 1)).toUInt(&ok, 16);
            if (!ok)
                value = 0;
        }
        item.WinAttribs.Value = value;
    }
    if (!mlst)
        baseItem.Assign(scratch);
    return true;
}
